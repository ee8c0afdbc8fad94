// The program's icon on every window and message box: the application's icon, every rendered size present.
#include "app/account_dialog.h"
#include "app/main_window.h"
#include "editor/editor_window.h"
#include "editor/replace_form.h"
#include "gui_fixture.h"
#include "rules/auto_replace_window.h"
#include "rules/sokr_table_window.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <algorithm>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

class WindowIconTest : public GuiTest {};

// Pixels of the icon drawn at `side` that are not transparent.
int PaintedPixels(const QIcon& icon, int side) {
    const QImage image = icon.pixmap(side, side).toImage();
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return painted;
}

} // namespace

TEST_F(WindowIconTest, EveryWindowAndMessageBoxShowsTheProgramsIcon) {
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    QList<QSize> sizes;
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256})
        sizes.append(QSize(side, side));
    QList<QSize> available = icon.availableSizes();
    std::sort(available.begin(), available.end(), [](QSize a, QSize b) { return a.width() < b.width(); });
    EXPECT_EQ(available, sizes);
    // Drawn, not an empty square: most of the small size is the emblem.
    EXPECT_GT(PaintedPixels(icon, 16), 16 * 16 / 2);

    TForm1 form(ExeDir());
    form.Timer1->stop();
    TChenelTab chenelTab;
    TAutoReplace autoReplace;
    TReplaceForm replaceForm;
    TSokrTable sokrTable;
    TProgInstall progInstall;
    QMessageBox box(QMessageBox::Information, QStringLiteral("Orlamo"), QStringLiteral("..."));
    const std::pair<const char*, QWidget*> windows[] = {
        {"Form1", &form},
        {"ChenelTab", &chenelTab},
        {"AutoReplace", &autoReplace},
        {"ReplaceForm", &replaceForm},
        {"SokrTable", &sokrTable},
        {"ProgInstall", &progInstall},
        {"message box", &box},
    };
    for (const auto& [name, window] : windows)
        EXPECT_EQ(window->windowIcon().cacheKey(), icon.cacheKey()) << name;
}
