// The editor's text tools on the real window: the auto-replace run on either view with its undo, the question per
// row of find and replace, the abbreviated variant and its text, the gathering of repeats, and the category and
// rule caches reloaded after their editors close.
#include "editor/replace_form.h"
#include "editor_test_fixture.h"
#include "keyboard_support.h"
#include "text/tsv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace orlamo;
using namespace orlamo::testing;

namespace {

// Each test writes rows to a real store, shows the window so that it loads them, calls a tool's
// handler and reads the outcome back from the table, the text view or the controls. Pairs and
// rules must be in the store before the window loads or re-reads its lists. Questions and dialogs
// block the handler, so answers and button clicks are queued before it is called. Showing a
// programme or the gluing sets a context without the replace dialog, so tests of find and replace
// set their own context afterwards.
const store::Date kMon{2015, 12, 21};

class EditorToolsTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        replaceForm = std::make_unique<TReplaceForm>();
    }
    void TearDown() override {
        // The editor may still hold the raw pointer given by ToolContext, so no tool may run
        // between this line and the base's TearDown, which destroys the editor.
        replaceForm.reset();
        EditorFixture::TearDown();
    }
    void AddPair(const char* category, int num, const char* find, const char* replacement) {
        store::Exec(*tx, "insert into REPL (NAME, NUM, TEXT, REPL) values (?, ?, ?, ?)",
                    {B(category), num, B(find), B(replacement)});
    }
    // A table programme of the given items (time, full title, type, short title) on one day.
    void ShowItems(std::initializer_list<ItemRow> items) {
        // The items passed in must carry key 10 as well, since that is the programme shown below.
        Add(ProgrammeRow{10, kMon, "Первый", "R", "TAB", 1});
        for (const ItemRow& i : items)
            Add(i);
        // This sets the plain Context(), where replaceForm is not filled in; a test that opens the
        // dialog calls SetContext(ToolContext()) after ShowItems, not before.
        ShowProgramme({10, "TAB", "", B("Первый"), 0});
    }
    // Table rows count from 1 here, because row 0 is the header; IndexOf turns them into the
    // view's index.
    void SetCurrent(int tableRow, int column) { Grid()->setCurrentIndex(editor->Table().IndexOf(tableRow, column)); }
    // Converts the stored Windows-1251 bytes to UTF-8, so the result compares directly with the
    // literals in the tests.
    std::string Cell(int row, int column) const {
        return ui::FromCp1251(editor->Table().Table().Cell(row, column)).toStdString();
    }
    // Runs find and replace, the dialog answered with `button` once it is open.
    void FindAndReplace(const char* find, const char* replacement, QPushButton* TReplaceForm::*button) {
        replaceForm->Edit1->setText(QString::fromUtf8(find));
        replaceForm->Edit2->setText(QString::fromUtf8(replacement));
        // Queued before the handler, because SpeedButton1Click does not return until the dialog
        // closes; the zero timer fires inside the dialog's own event loop and presses the button
        // chosen by the member pointer.
        QTimer::singleShot(0, replaceForm.get(), [this, button] { (replaceForm.get()->*button)->click(); });
        editor->SpeedButton1Click();
    }
    // The pointer is borrowed: the fixture keeps ownership of the dialog, which has to outlive any
    // use of the tool.
    EditorContext ToolContext() {
        EditorContext c = Context();
        c.replaceForm = replaceForm.get();
        return c;
    }

    std::unique_ptr<TReplaceForm> replaceForm;
};

TEST_F(EditorToolsTest, EveryButtonOfFindAndReplaceHasItsOwnMnemonic) {
    // The marked letters are З, в and р. Two buttons sharing one would make Alt with that letter
    // ambiguous.
    ExpectMnemonics(replaceForm.get(),
                    {{"BitBtn1", "&Заменить"}, {"BitBtn3", "Заменить &все"}, {"BitBtn2", "Зак&рыть"}});
}

TEST_F(EditorToolsTest, AutoReplaceCleansTheTextViewAndUndoRestoresIt) {
    Add(ProgrammeRow{11, kMon, "НТВ", "R", "TXT", 1, std::nullopt, "Новая загрузка!", std::nullopt, "",
                     "07:30 Новости\r\nx\r\n\r\n08:00 Погода"});
    // The same text is given in the store row and in the current programme, so the outcome does
    // not depend on which of them the editor reads.
    ShowProgramme({11, "TXT", B("07:30 Новости\r\nx\r\n\r\n08:00 Погода"), B("НТВ"), 0});

    editor->SpeedButton2Click(); // no category yet: told, nothing changes
    ASSERT_EQ(ShownTexts().size(), 1u);
    // Shown texts have the form "caption|text"; endsWith checks the message and leaves the caption
    // open.
    EXPECT_TRUE(ShownTexts()[0].endsWith("|Сначала создайте хотябы одну категорию в редакторе автозамены слов!"));
    EXPECT_EQ(MemoText(), "07:30 Новости\nx\n\n08:00 Погода");

    AddPair("Вести", 1, "Новости", "Вести");
    // ToolContext sets no editCategories, so N15Click below has nothing to run first and only
    // refreshes the list with the pair just added.
    editor->SetContext(ToolContext());
    editor->N15Click(); // no editor to show here; the list is read again
    ASSERT_EQ(Find<QComboBox>("ComboBox1")->count(), 1);
    editor->SpeedButton2Click();
    // Short lines gone, times rewritten, the pair applied; every line ends with a line break.
    EXPECT_EQ(MemoText(), "7.30 Вести\n8.00 Погода\n");
    editor->SpeedButton9Click();
    // One undo reverts the whole run: the dropped lines, the times and the replaced word come back
    // together.
    EXPECT_EQ(MemoText(), "07:30 Новости\nx\n\n08:00 Погода");
}

TEST_F(EditorToolsTest, AutoReplaceOnTheTableChoosesTheColumnAndAddsFullStopsOnlyToFullTitles) {
    // Stored before the window is shown, so the category is already loaded when the tool runs.
    AddPair("Кино", 1, "Кино", "Фильм");
    ShowItems({{10, kMon, "07:00", "Кино", "", "Кино"},
               {10, kMon, "08:00", "Новости!", "", "Кино дня"},
               {10, kMon, "09:00", "", "", ""}});
    struct Case {
        // Column 2 is the time, and from there the run works on the full titles; from column 5 it
        // works on the short titles instead. The other column must stay as it was in each case.
        int cursorColumn;
        // Entry 0 belongs to table row 1. The three items are followed by the table's empty last
        // row, hence four entries. "Новости!" already ends in a mark and the empty titles have
        // nothing to end, so neither gets a full stop.
        std::vector<std::string> fullTitles, titles;
    } cases[] = {
        {2, {"Фильм.", "Новости!", "", ""}, {"Кино", "Кино дня", "", ""}},
        {5, {"Кино", "Новости!", "", ""}, {"Фильм", "Фильм дня", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursorColumn);
        // Loads the programme from the store again, so that each case starts from the same titles.
        ShowProgramme({10, "TAB", "", B("Первый"), 0});
        SetCurrent(2, c.cursorColumn);
        editor->SpeedButton2Click();
        for (int r = 1; r <= 4; ++r) {
            EXPECT_EQ(Cell(r, text::kColFullTitle), c.fullTitles[static_cast<std::size_t>(r - 1)]) << r;
            EXPECT_EQ(Cell(r, text::kColTitle), c.titles[static_cast<std::size_t>(r - 1)]) << r;
        }
        EXPECT_EQ(Grid()->currentIndex(), editor->Table().IndexOf(2, c.cursorColumn));
        editor->SpeedButton9Click(); // the copy taken before the run comes back
        EXPECT_EQ(Cell(1, text::kColFullTitle), "Кино");
        EXPECT_EQ(Cell(1, text::kColTitle), "Кино");
    }
}

TEST_F(EditorToolsTest, FindAndReplaceAsksPerChangedRowAndKeepsTheCurrentRow) {
    ShowItems({{10, kMon, "07:00", "a1"},
               {10, kMon, "08:00", "a2"},
               {10, kMon, "09:00", "c3"},
               {10, kMon, "10:00", "a4"},
               {10, kMon, "11:00", "a5"}});
    editor->SetContext(ToolContext());
    SetCurrent(3, text::kColFullTitle);
    // Answers are used up in the order they are queued, one per question, so their order has to
    // follow the rows that would change.
    ui::Messages::SetNextAnswer(ui::Answer::Yes);    // row 1
    ui::Messages::SetNextAnswer(ui::Answer::No);     // row 2; row 3 would not change and is not asked for
    ui::Messages::SetNextAnswer(ui::Answer::Cancel); // row 4: the walk ends
    std::vector<std::string> firstRowWhileAsked;
    // Runs while each question is open and records row 1 at that moment: "a1" at the first
    // question, "b1" at the two later ones, as the Yes has been applied by then.
    ui::Messages::SetWhileShown([&](const ui::ShownMessage&) { firstRowWhileAsked.push_back(Cell(1, 3)); });
    FindAndReplace("a", "b", &TReplaceForm::BitBtn1);
    // The callback refers to a local vector, so it is removed before that vector goes out of
    // scope.
    ui::Messages::SetWhileShown(nullptr);
    EXPECT_EQ(firstRowWhileAsked, (std::vector<std::string>{"a1", "b1", "b1"})) << "a replacement shows at once";
    EXPECT_EQ(replaceForm->GroupBox1->title(), "Найти и заменить: столбец «Полное название»");
    EXPECT_EQ(ShownTexts(), (std::vector<QString>{"Заменить ?|Подтвердите замену.", "Заменить ?|Подтвердите замену.",
                                                  "Заменить ?|Подтвердите замену."}));
    // Row 2 was refused, row 3 has no "a", Cancel left row 4 alone, and row 5 was never reached
    // although it would match. The Yes given for row 1 survives the Cancel.
    EXPECT_EQ((std::vector<std::string>{Cell(1, 3), Cell(2, 3), Cell(3, 3), Cell(4, 3), Cell(5, 3)}),
              (std::vector<std::string>{"b1", "a2", "c3", "a4", "a5"}));
    // The walk passes over other rows, yet the cursor ends on row 3, where it stood before.
    EXPECT_EQ(Grid()->currentIndex(), editor->Table().IndexOf(3, text::kColFullTitle));

    // "Заменить все" with the rest-of-line pattern: every non-empty cell becomes the replacement, empty ones stay.
    ui::Messages::ClearShown();
    // Replacing all asks nothing, so no answers are queued. Row 6 is the empty last row, which
    // shows that the pattern does not fill empty cells.
    FindAndReplace("^~", "x", &TReplaceForm::BitBtn3);
    EXPECT_TRUE(ShownTexts().empty());
    EXPECT_EQ((std::vector<std::string>{Cell(1, 3), Cell(3, 3), Cell(5, 3), Cell(6, 3)}),
              (std::vector<std::string>{"x", "x", "x", ""}));

    FindAndReplace("x", "y", &TReplaceForm::BitBtn2); // closed: nothing changes
    EXPECT_EQ(Cell(1, 3), "x");
    EXPECT_EQ(replaceForm->Edit1->text(), "x"); // the texts stay for the next use
}

TEST_F(EditorToolsTest, FindAndReplaceInTheTextViewWorksOnItsLines) {
    ShowItems({{10, kMon, "07:00", "a1"}, {10, kMon, "08:00", "a2"}, {10, kMon, "09:00", "a3"}});
    editor->SetContext(ToolContext());
    editor->N7Click(); // the text view
    ASSERT_TRUE(Grid()->isHidden());
    const QString before = MemoText();
    // All three lines contain "a", so each gets a question; the No in the middle must leave "a2"
    // while the walk goes on.
    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    ui::Messages::SetNextAnswer(ui::Answer::No);
    ui::Messages::SetNextAnswer(ui::Answer::Yes);
    QStringList whileAsked;
    ui::Messages::SetWhileShown(
        [&](const ui::ShownMessage&) { whileAsked << Find<QPlainTextEdit>("RichMemo")->textCursor().selectedText(); });
    FindAndReplace("a", "b", &TReplaceForm::BitBtn1);
    ui::Messages::SetWhileShown(nullptr);
    EXPECT_EQ(replaceForm->GroupBox1->title(), "Найти и заменить: текст");
    EXPECT_EQ(ShownTexts().size(), 3u);
    EXPECT_EQ(whileAsked, (QStringList{"07:00 a1", "08:00 a2", "09:00 a3"})) << "each line is selected when asked";
    // Built from the text as it was before the run, so everything except the two accepted lines
    // has to match exactly, line breaks included.
    QString expected = before;
    expected.replace("a1", "b1").replace("a3", "b3");
    EXPECT_EQ(MemoText(), expected);
    // A single undo takes back both accepted replacements.
    editor->SpeedButton9Click(); // undo puts the text back
    EXPECT_EQ(MemoText(), before);
}

TEST_F(EditorToolsTest, RebuildsOfTheTableKeepTheCurrentCell) {
    const char* rule = "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values (?, ?, ?, '0', '0')";
    // The rule must exist before ShowItems, because the rules are loaded with the window.
    store::Exec(*tx, rule, {B("х/ф"), B("Х/ф"), 1});
    ShowItems({{10, kMon, "7.00", "Х/ф \"А\""},
               {10, kMon, "8.00", "Х/ф \"Б\""},
               {10, kMon, "9.00", "Х/ф \"А\""},
               {10, kMon, "10.00", "Х/ф \"В\""}});
    SetCurrent(4, text::kColTitle);
    editor->SokrStartClick();
    EXPECT_EQ(Grid()->currentIndex(), editor->Table().IndexOf(4, text::kColTitle));
    editor->BtnGroupDublClick(); // two rows fewer: the cursor stays in its column on the last row
    EXPECT_EQ(Grid()->currentIndex(), editor->Table().IndexOf(editor->Table().rowCount(), text::kColTitle));
    // Moves the cursor away from its earlier place, so that the check after undo tells a kept
    // cursor from a restored one: row 2 is expected, not row 4, where it stood before the
    // rebuilds.
    SetCurrent(2, text::kColTitle);
    editor->SpeedButton9Click(); // undo
    EXPECT_EQ(Grid()->currentIndex(), editor->Table().IndexOf(2, text::kColTitle));
}

TEST_F(EditorToolsTest, AbbreviatedVariantItsTextAndGatheredRepeats) {
    const char* rule = "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values (?, ?, ?, '0', '0')";
    store::Exec(*tx, rule, {B("х/ф"), B("Х/ф"), 1});
    store::Exec(*tx, rule, {B("т/с"), B("Т/с"), 2});
    ShowItems({{10, kMon, "7.00", "Т/с \"ЛЕСНИК\" \"Серия 5\""},
               {10, kMon, "8.00", "Х/ф \"ВЕЧНЫЙ ЗОВ\" (12+)"},
               {10, kMon, "19.00", "Т/с \"ЛЕСНИК\" \"Серия 5\""}});
    ASSERT_EQ(Tools()->SokrCount, 2);
    editor->SokrStartClick();
    editor->resize(928, 563);
    // Lets the resize and its repaint be handled before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(SaveShot(editor.get(), "editor_abbreviated"));
    editor->N13Click();
    EXPECT_TRUE(Grid()->isHidden());
    // The text is made from the abbreviated columns, not the full titles: "Серия 5" is gone, while
    // "(12+)" stays as a sentence of its own.
    EXPECT_EQ(MemoText(), "7.00 Т/с \"ЛЕСНИК\".\n8.00 Х/ф \"ВЕЧНЫЙ ЗОВ\". (12+).\n19.00 Т/с \"ЛЕСНИК\".\n");

    // Back to the table view before the repeats are gathered.
    editor->N12Click();
    editor->BtnGroupDublClick();
    // Rows 1 and 3 have the same title, so they become one row at the first one's place with both
    // times, "7.00, 19.00", and the film is numbered 2. The full titles keep their original
    // wording.
    EXPECT_EQ(Body(), (std::vector<std::string>{
                          "1|21.12.2015|7.00, 19.00|Т/с \"ЛЕСНИК\" \"Серия 5\"|Т/с|\"ЛЕСНИК\".|Первый",
                          "2|21.12.2015|8.00|Х/ф \"ВЕЧНЫЙ ЗОВ\" (12+)|Х/ф|\"ВЕЧНЫЙ ЗОВ\". (12+).|Первый",
                          "||||||",
                      }));
    EXPECT_FALSE(Find<QToolButton>("BtnGroupDubl")->isEnabled());
    editor->hide();
    ShowProgramme({10, "TAB", "", B("Первый"), 0}); // a new load enables it again
    EXPECT_TRUE(Find<QToolButton>("BtnGroupDubl")->isEnabled());
}

TEST_F(EditorToolsTest, AbbreviatedVariantOfAGluedDayMatchesTheGoldenTable) {
    const char* rule = "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values (?, ?, ?, ?, ?)";
    // The four rules differ in their last two columns and one has an empty replacement type, so a
    // single table covers several kinds of rule.
    store::Exec(*tx, rule, {B("х/ф"), B("Х/ф"), 1, "0", "0"});
    store::Exec(*tx, rule, {B("т/с"), B("Т/с"), 2, "0", "0"});
    store::Exec(*tx, rule, {B("новости"), B("Новости"), 3, "N", "2"});
    store::Exec(*tx, rule, {B("\"улицы разбитых фонарей\":"), "", 4, "D", "2"});
    AddPair("SOKR", 1, "Серия", "с.");
    Add(ProgrammeRow{20, kMon, "Первый", "R", "TAB", 1});
    Add(ProgrammeRow{21, kMon, "Россия", "R", "TAB", 2});
    Add(ItemRow{20, kMon, "06:00", "Новости"});
    Add(ItemRow{20, kMon, "07:00", "Т/с \"ЛЕСНИК\" \"Серия 5\" (16+)"});
    Add(ItemRow{20, kMon, "09:00", "Х/ф \"ВЕЧНЫЙ ЗОВ\" (12+)"});
    Add(ItemRow{21, kMon, "08:00", "Т/с \"Улицы разбитых фонарей\": \"Серия\""});
    Add(ItemRow{21, kMon, "10:00", "\"Время\""});
    Add(ItemRow{21, kMon, "11:00", "Мультфильмы"});
    // Opened only after both programmes and their items are stored. The glued table must then be
    // built by SpeedButton3 before SokrStartClick has rows to work on.
    ShowGluing("21.12.2015");
    Find<QCheckBox>("CheckBox3")->click();
    Find<QToolButton>("SpeedButton3")->click();
    editor->SokrStartClick();

    const std::string actual = text::WriteTableTsv(editor->Table().Table());
    const std::string golden = ReadFile(TestDataDir() / "editor" / "abbreviated_day.tsv");
    // Goes to the temporary directory and only on a mismatch, so a failing run never overwrites
    // the expected table.
    if (actual != golden) WriteFile(::testing::TempDir() + "abbreviated_day.tsv", actual); // to compare by eye
    EXPECT_EQ(actual, golden);
}

TEST_F(EditorToolsTest, RuleAndCategoryListsAreReadAgainAfterTheirEditorsClose) {
    ShowItems({{10, kMon, "7.00", "Новости"}});
    EditorContext c = ToolContext();
    int categoryEdits = 0, ruleEdits = 0;
    // Stands in for the category editor by storing what a user would have entered. "Спорт" goes in
    // before "Кино" so that the order of the list can be told from the order of insertion.
    c.editCategories = [&] {
        ++categoryEdits;
        AddPair("Спорт", 1, "a", "b");
        AddPair("Кино", 1, "a", "b");
    };
    c.editAbbrevRules = [&] {
        ++ruleEdits;
        store::Exec(*tx, "insert into SOKR (FIND_TYPE, SP_TYPE, PRIOR, DEYSTVIE, ZONE_FIND) values ('x', 'X', 1, "
                         "'0', '2')");
    };
    // Set only once both callbacks are filled in. They refer to the test's local counters, so they
    // must not be called after the test body ends.
    editor->SetContext(c);
    // Both lists start empty, so whatever they hold later can only come from the reading that
    // follows each callback.
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->count(), 0);
    EXPECT_EQ(Tools()->SokrCount, 0);
    editor->N15Click();
    editor->N14Click();
    EXPECT_EQ(categoryEdits, 1);
    EXPECT_EQ(ruleEdits, 1);
    ASSERT_EQ(Find<QComboBox>("ComboBox1")->count(), 2);
    // "Кино" comes first although it was stored second, and the first entry becomes the selected
    // one.
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->itemText(0), "Кино");
    EXPECT_EQ(Find<QComboBox>("ComboBox1")->currentIndex(), 0);
    ASSERT_EQ(Tools()->SokrCount, 1);
    // The zone is stored as the text '2' and arrives in the cached rule as a number.
    EXPECT_EQ(Tools()->SokrRules[0].zone, 2);
}

} // namespace
