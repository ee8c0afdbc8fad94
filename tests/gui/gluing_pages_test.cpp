// The gluing panel's pages: choosing one ticks and orders its channels (the missing named in the status log), the
// gluing follows that order, and the ticked channels are saved as a page of the name typed.
#include "editor_test_fixture.h"
#include "list/core/pages.h"
#include "ui/messages.h"

#include <QComboBox>
#include <QListWidget>
#include <QToolButton>
#include <QtTest/QTest>
#include <cstdlib>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

// The date of every programme row here; it has to agree with the text Show() types and with the
// "Понедельник, 21 декабря" heading the gluing is checked against.
const store::Date kMon{2015, 12, 21};

// SetUp() stores the rows and the page, then each test calls Show() itself, so it can still alter
// the store before the panel reads it. Choose() plays the user picking a page, and Lines() and
// status hold what came of it.
class GluingPages : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        Add(ProgrammeRow{20, kMon, "Первый", "R", "TAB", 1});
        Add(ProgrammeRow{21, kMon, "Россия", "S", "TAB", 2});
        Add(ProgrammeRow{22, kMon, "НТВ", "R", "TAB", 3});
        Add(ItemRow{20, kMon, "07:00", "Новости"});
        Add(ItemRow{21, kMon, "09:00", "Вести"});
        Add(ItemRow{22, kMon, "10:00", "Сегодня"});
        // The page differs from the day's rows on purpose: НТВ stands before Первый, Культура has
        // no programme on the date, and Россия is left out.
        list::SavePage(*tx, {B("Вечерняя"), {B("НТВ"), B("Культура"), B("Первый")}});
    }
    void Show() {
        dateText = "21.12.2015";
        EditorContext c = Context();
        c.statusLine = [this](std::string_view line) { status.push_back(ui::FromCp1251(std::string(line))); };
        editor->SetContext(std::move(c));
        editor->OpenGluing(B("Склейка 21.12.2015"));
    }
    // One string per channel in list order, "+" for ticked and "-" for not, so a single comparison
    // checks both ticks and order.
    QStringList Lines() const {
        QStringList out;
        auto* list = Find<QListWidget>("CheckListBox1");
        for (int i = 0; i < list->count(); ++i)
            out << (list->item(i)->checkState() == Qt::Checked ? "+" : "-") + list->item(i)->text();
        return out;
    }
    // Index 0 is the empty entry and findText() gives -1 for an unknown name, hence the check for
    // above 0. A failed ASSERT leaves only this helper, not the calling test.
    void Choose(const QString& page) {
        auto* choice = Find<QComboBox>("PageChoice");
        const int index = choice->findText(page);
        ASSERT_GT(index, 0) << page.toStdString();
        choice->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex(), so the signal is
        // sent by hand.
        emit choice->activated(index);
    }
    QStringList status;
};

TEST_F(GluingPages, ChosenPageTicksOrdersAndGluesItsChannels) {
    Show();
    auto* choice = Find<QComboBox>("PageChoice");
    EXPECT_EQ(choice->count(), 2); // none, and the page
    EXPECT_EQ(choice->currentText(), "");
    Choose("Вечерняя");
    // The page's channels come first in the page's order, then the unticked rest.
    EXPECT_EQ(Lines(), (QStringList{"+НТВ (R) ", "+Первый (R) ", "-Россия (S) "}));
    EXPECT_EQ(status, QStringList{"Полоса «Вечерняя»: нет программы на эту дату: Культура"});
    if (const char* shots = std::getenv("ORLAMO_SCREENSHOTS")) {
        editor->resize(928, 563);
        // Lets the event loop run so the resized window is laid out before the picture is taken.
        QTest::qWait(50);
        editor->grab().save(QString::fromLocal8Bit(shots) + "/page_choice.png");
    }
    Find<QToolButton>("SpeedButton3")->click();
    EXPECT_EQ(Body(),
              (std::vector<std::string>{"||||||", "|21.12.2015||Понедельник, 21 декабря|||", "||||||",
                                        "|21.12.2015||НТВ|||", "5|21.12.2015|10:00|Сегодня|||НТВ", "||||||",
                                        "|21.12.2015||Первый|||", "8|21.12.2015|07:00|Новости|||Первый", "||||||"}));
}

TEST_F(GluingPages, TickedChannelsSavedAsThePageNamed) {
    Show();
    Choose("Вечерняя");
    auto* list = Find<QListWidget>("CheckListBox1");
    list->item(2)->setCheckState(Qt::Checked); // Россия after the page's two
    // The list stands as НТВ, Первый, Россия; ticking 2 and clearing 0 leaves Первый, Россия, the
    // order expected in the saved page.
    list->item(0)->setCheckState(Qt::Unchecked);
    auto* choice = Find<QComboBox>("PageChoice");
    choice->setEditText("Утренняя");
    Find<QToolButton>("PageSave")->click();
    const auto saved = list::ReadPage(*tx, B("Утренняя"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->channels, (std::vector<std::string>{B("Первый"), B("Россия")}));
    // The empty entry, Вечерняя and the new Утренняя.
    EXPECT_EQ(choice->count(), 3);

    // Drops earlier messages, so the count of one below belongs to the refusal alone.
    ui::Messages::ClearShown();
    choice->setEditText("  ");
    Find<QToolButton>("PageSave")->click(); // no name: refused in words, nothing saved
    ASSERT_EQ(ui::Messages::Shown().size(), 1u);
    EXPECT_EQ(ui::Messages::Shown()[0].text, QStringLiteral("Полоса без названия не сохраняется."));
    EXPECT_EQ(list::ReadPages(*tx).size(), 2u);
}

TEST_F(GluingPages, RowsThatChangedSinceTheExportAreMarkedWithTheirHint) {
    // Programme 20 becomes the exported version, with the news at 07:00; programme 25 for the same
    // channel and date brings 07:30, and that difference is what gets marked.
    store::Exec(*tx, "update PROGRAM set STATUS = ? where DATEKEY = 20", {B("Выгружен в файл.")});
    Add(ProgrammeRow{25, kMon, "Первый", "P", "TAB", 1}); // a newer version: the news half an hour later
    Add(ItemRow{25, kMon, "07:30", "Новости"});
    Show();
    Choose("Вечерняя"); // НТВ and the current Первый
    Find<QToolButton>("SpeedButton3")->click();
    // Body() counts from 0 and the model's rows here are one higher: Body()[7] is row 8, the row
    // checked below.
    ASSERT_EQ(Body()[7], "8|21.12.2015|07:30|Новости|||Первый");
    const ui::EditorTableModel& model = Grid()->Model();
    EXPECT_TRUE(model.Marked(8));
    EXPECT_EQ(model.IndexOf(8, text::kColFullTitle).data(Qt::ToolTipRole).toString(),
              "время изменено: Новости — было 07:00, стало 07:30");
    EXPECT_EQ(model.IndexOf(8, text::kColNum).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));
    EXPECT_FALSE(model.Marked(5)); // НТВ never changed
    // An unmarked row gives no tooltip value at all, not an empty string.
    EXPECT_FALSE(model.IndexOf(5, text::kColFullTitle).data(Qt::ToolTipRole).isValid());

    Find<QToolButton>("SpeedButton3")->click(); // glued now: nothing changed since
    EXPECT_FALSE(Grid()->Model().Marked(8));
}

} // namespace
