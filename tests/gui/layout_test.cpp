// Nothing the user has to read is cut off: at the windows' own sizes every caption fits its control, every menu
// item fits the menu bar, the list's column titles fit their columns, and the window font has Cyrillic letters.
// With ORLAMO_SHOTS_DIR set, the windows are also saved there as PNG files for a look by eye.
#include "app/account_dialog.h"
#include "app/main_window.h"
#include "gui_fixture.h"
#include "platform/settings_store.h"
#include "platform/w1251_literal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTimer>
#include <QtTest/QTest>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

void ExpectCaptionsFit(QWidget* window) {
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        if (b->isVisible()) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        }
    }
    for (auto* l : window->findChildren<QLabel*>()) {
        if (l->isVisible()) {
            EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
        }
    }
    for (auto* g : window->findChildren<QGroupBox*>())
        EXPECT_GE(g->width(), g->fontMetrics().horizontalAdvance(g->title())) << g->title().toStdString();
    EXPECT_TRUE(QFontMetrics(window->font()).inFontUcs4(U'Ж')) << window->font().family().toStdString();
}

class LayoutTest : public GuiTest {};

} // namespace

TEST_F(LayoutTest, MainWindowShowsEveryCaptionWhole) {
    platform::Settings::CreateKey();
    TForm1 form(ExeDir());
    form.Timer1->stop();
    form.AddStatusLine("Запрос списка новых поступлений."_w1251);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ExpectCaptionsFit(&form);
    for (QAction* a : form.menuBar()->actions())
        EXPECT_LE(form.menuBar()->actionGeometry(a).right(), form.menuBar()->width()) << a->text().toStdString();
    const QHeaderView* header = form.DBGrid1->horizontalHeader();
    for (int c = 0; c < header->count(); ++c) {
        const QString title = form.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(title)) << title.toStdString();
    }
    EXPECT_TRUE(form.DBGrid1->height() > form.height() / 2); // the list takes the room
    SaveShot(&form, "main_window");

    form.N2->popup(form.mapToGlobal(QPoint(300, 20)));
    form.N3->popup(form.mapToGlobal(QPoint(600, 40)));
    QTest::qWait(50);
    SaveShot(form.N2, "main_window_settings_menu");
    SaveShot(form.N3, "main_window_format_menu");
    form.N3->close();
    form.N2->close();
    form.close();
}

TEST_F(LayoutTest, AccountDialogShowsEveryCaptionWhole) {
    TProgInstall dialog;
    dialog.setWindowTitle(QStringLiteral("Телепрограммы v. 20.0 | Регистрационные данные (неофициальная сборка)"));
    ui::KeepCaptionWhole(dialog); // as the first start shows it
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.cbProxy->click();
    dialog.EdtLogin->setText(QStringLiteral("tv1234"));
    dialog.EdtPassword->setText(QStringLiteral("пароль"));
    dialog.Edit2->setText(QStringLiteral("proxy.mycompany.ru"));
    dialog.Edit3->setText(QStringLiteral("8080"));
    dialog.Edit4->setText(QStringLiteral("иван"));
    dialog.Edit5->setText(QStringLiteral("secret"));
    ExpectCaptionsFit(&dialog);
    SaveShot(&dialog, "account_dialog_with_proxy");
    dialog.close();
}
