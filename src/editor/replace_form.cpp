// TReplaceForm: the find-and-replace dialog of the editor.
#include "editor/replace_form.h"

namespace orlamo {

TReplaceForm::TReplaceForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReplaceForm"));
}

} // namespace orlamo
