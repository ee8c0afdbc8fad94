// TChangesForm: a read-only text of the report.
#include "list/changes_window.h"

#include "ui/text_codec.h"
#include "ui/widgets.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orlamo {

// Shows a report in one reusable, non-modal window: the constructor builds a read-only text with a
// close button, and each report replaces the one before.
TChangesForm::TChangesForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ChangesForm"));
    resize(640, 400);
    auto* layout = new QVBoxLayout(this);
    ChangesText = ui::Named(new QPlainTextEdit(this), "ChangesText");
    ChangesText->setReadOnly(true);
    // Without wrapping, each change stays on one line; long ones scroll sideways.
    ChangesText->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    layout->addWidget(ChangesText);
    layout->addWidget(buttons);
    // The Close button has the reject role, so it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

void TChangesForm::ShowReport(const std::string& what, const std::vector<std::string>& lines) {
    setWindowTitle(QStringLiteral("Что изменилось: ") + ui::FromCp1251(what));
    QStringList text;
    for (const std::string& line : lines)
        text << ui::FromCp1251(line);
    ChangesText->setPlainText(text.join('\n'));
    // Raising and activating also bring forward a window already open.
    show();
    raise();
    activateWindow();
}

} // namespace orlamo
