// The start-up's first start: without the settings key only the account dialog runs, over the main window's
// caption and with its store closed; with the key nothing runs. Every test has its own settings and program folder.
#include "app/account_dialog.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "gui_fixture.h"
#include "net/credentials.h"
#include "platform/data_protection.h"
#include "platform/settings_store.h"
#include "store/database.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace orlamo;
using namespace orlamo::testing;
using platform::Settings;

namespace {

class StartUpTest : public GuiTest {
protected:
    std::unique_ptr<TForm1> Make() { return std::make_unique<TForm1>(ExeDir()); }
};

} // namespace

TEST_F(StartUpTest, FirstStartRunsOnlyTheAccountDialog) {
    struct Case {
        const char* name;
        bool save;
    } cases[] = {{"closed", false}, {"saved", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(Settings::KeyExists());
        QString title;
        bool wasFirstStart = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = VisibleWindow<TProgInstall>();
            if (!dialog) return QCoreApplication::quit();
            title = dialog->windowTitle();
            // Former bug: the dialog was narrower than its caption, which the title bar cut ("Телепрограммы… ").
            QFont bold = dialog->font();
            bold.setBold(true);
            EXPECT_GE(dialog->width(), QFontMetrics(bold).horizontalAdvance(title) + 100);
            wasFirstStart = dialog->FirstStart() && dialog->ExitOnClose();
            if (c.save) {
                dialog->EdtLogin->setText(QStringLiteral("tv1234"));
                dialog->EdtPassword->setText(QStringLiteral("secret"));
                dialog->BtnSave->click();
            } else {
                dialog->BtnClose->click();
            }
        });
        QTimer guard; // never hang: end the dialog's loop after a while whatever happens
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
        guard.start(20000);

        auto form = Make();
        EXPECT_TRUE(app::RunFirstStart(*form));
        EXPECT_TRUE(guard.isActive());
        EXPECT_EQ(title, QStringLiteral("Телепрограммы v. 20.0 | Регистрационные данные") + BuildMark());
        EXPECT_TRUE(wasFirstStart);
        EXPECT_FALSE(form->isVisible());
        EXPECT_FALSE(form->Timer1->isActive());
        EXPECT_FALSE(form->IBDatabase1().Attached());
        EXPECT_EQ(VisibleWindow<TProgInstall>(), nullptr);
        EXPECT_EQ(Settings::KeyExists(), c.save);
        if (c.save) {
            EXPECT_EQ(net::DecodeUserId(platform::Unprotect(*Settings::ReadText("UserID"))),
                      net::CredentialString(1234, "secret"));
            Settings::DeleteKey();
        }
    }
}

TEST_F(StartUpTest, WithTheKeyTheFirstStartRunsNothing) {
    Settings::CreateKey();
    bool dialogShown = false;
    QTimer::singleShot(0, [&] { // should the dialog run, it is closed rather than left waiting
        if (auto* dialog = VisibleWindow<TProgInstall>()) {
            dialogShown = true;
            dialog->BtnClose->click();
        }
    });
    auto form = Make();
    EXPECT_FALSE(app::RunFirstStart(*form));
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogShown);
    EXPECT_TRUE(form->IBDatabase1().Attached()); // the store stays open for the main window
    EXPECT_TRUE(form->Timer1->isActive());       // the settings were read
}

// The desktop opens the program with one file (its menu entry's "%f"); anything else names no file to open.
TEST(FileToOpen, TheOneArgumentThatIsNoOption) {
    struct Case {
        QStringList arguments;
        std::optional<QString> file;
    } cases[] = {
        {{"Orlamo.exe"}, std::nullopt},
        {{"orlamo", "/home/desk/Загрузки/неделя.xmltv"}, QStringLiteral("/home/desk/Загрузки/неделя.xmltv")},
        {{"orlamo", "неделя.xml"}, QStringLiteral("неделя.xml")},
        {{"orlamo", "file:///home/desk/%D0%BD%D0%B5%D0%B4%D0%B5%D0%BB%D1%8F.xml"},
         QStringLiteral("/home/desk/неделя.xml")},
        {{"orlamo", "--help"}, std::nullopt},
        {{"orlamo", ""}, std::nullopt},
        {{"orlamo", "a.xml", "b.xml"}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::FileToOpen(c.arguments), c.file) << c.arguments.join(' ').toStdString();
}
