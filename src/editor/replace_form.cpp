// TReplaceForm: the find-and-replace dialog of the editor.
#include "editor/replace_form.h"

#include "ui/widgets.h"

#include "ui/text_codec.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orlamo {
using ui::Named;

// Builds a fixed-size modal dialog with two text fields and three buttons, and turns the way it
// closes into a number for the caller. Choose blocks in exec, whose show event resets ReplaceMode
// through FormShow; a button handler then stores its result and ends the dialog, and Choose
// returns what was stored. The dialog replaces nothing itself: the caller reads both texts from
// the fields, which outlive the closing.
TReplaceForm::TReplaceForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("ReplaceForm"));
    setWindowTitle(QStringLiteral("Найти и заменить"));
    setFixedSize(346, 144);

    GroupBox1 = Named(new QGroupBox(QStringLiteral("Найти и заменить"), this), "GroupBox1");
    Label1 = Named(new QLabel(QStringLiteral("Найти:"), GroupBox1), "Label1");
    Edit1 = Named(new QLineEdit(GroupBox1), "Edit1");
    Label2 = Named(new QLabel(QStringLiteral("Заменить на:"), GroupBox1), "Label2");
    Edit2 = Named(new QLineEdit(GroupBox1), "Edit2");
    Label1->setBuddy(Edit1);
    Label2->setBuddy(Edit2);
    auto* fields = new QGridLayout(GroupBox1);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(Edit1, 0, 1);
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Edit2, 1, 1);

    BitBtn1 = Named(new QPushButton(QStringLiteral("&Заменить"), this), "BitBtn1");
    BitBtn3 = Named(new QPushButton(QStringLiteral("Заменить &все"), this), "BitBtn3");
    BitBtn2 = Named(new QPushButton(QStringLiteral("Зак&рыть"), this), "BitBtn2");
    BitBtn1->setDefault(true); // Enter
    // Created without a parent because addLayout below hands it to the dialog's main layout, which
    // then owns it.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);

    ui::SetTabOrder({Edit1, Edit2, BitBtn1, BitBtn3, BitBtn2});

    connect(BitBtn1, &QPushButton::clicked, this, &TReplaceForm::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TReplaceForm::BitBtn3Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TReplaceForm::BitBtn2Click);
    // Esc and the close box reject the dialog; ReplaceMode keeps the -1 of FormShow.
}

int TReplaceForm::Choose() {
    exec();
    return ReplaceMode;
}

void TReplaceForm::SetScope(const QString& where) {
    // Rebuilds the whole title from the fixed prefix, so repeated calls replace the former scope
    // instead of adding to it.
    GroupBox1->setTitle(QStringLiteral("Найти и заменить: ") + where);
}

std::string TReplaceForm::FindText() const {
    return ui::ToCp1251(Edit1->text());
}
std::string TReplaceForm::ReplacementText() const {
    return ui::ToCp1251(Edit2->text());
}

void TReplaceForm::FormShow() {
    // Needed because the object is reused: after a run that ended with 1, closing the next one
    // with Esc would otherwise return 1 again.
    ReplaceMode = -1;
}

void TReplaceForm::BitBtn1Click() {
    ReplaceMode = 0;
    accept();
}

void TReplaceForm::BitBtn3Click() {
    ReplaceMode = 1;
    accept();
}

void TReplaceForm::BitBtn2Click() {
    ReplaceMode = -1;
    reject();
}

void TReplaceForm::showEvent(QShowEvent* event) {
    // Runs inside exec, before any click can be handled, so the reset cannot wipe out a choice.
    FormShow();
    QDialog::showEvent(event);
}

} // namespace orlamo
