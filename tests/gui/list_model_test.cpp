// The programme list's model and grid: checked by QAbstractItemModelTester through opening, refreshing and
// editing; the titles and widths; the status colours, kept in a marked row, and bold when selected; in-place
// editing that stores only "Пояс" (other cells refuse input); no rows inserted through the grid; the marks.
#include "gui_fixture.h"
#include "list/core/list_query.h"
#include "list/program_list.h"
#include "platform/w1251_literal.h"
#include "store/database.h"
#include "store/schema.h"
#include "store/script_runner.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QInputDevice>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <optional>

using namespace orlamo;
using namespace orlamo::testing;
using namespace orlamo::list;

namespace {

constexpr std::string_view kFill =
    "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS, TYPES, SHIFTTIME, "
    "TEXT) VALUES (300, '05.01.2024', 'Red', 'R', 'Новая загрузка!', 'TXT', 0, 'one');\n"
    "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS, TYPES) VALUES "
    "(200, '05.01.2024', 'Green', 'P', 'Выгружен в файл.', 'TXT');\n"
    "INSERT INTO PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, STATUS, TYPES) VALUES "
    "(100, '05.01.2024', 'Plain', 'A', 'Просмотрен.', 'TXT');\n"_w1251;

class ListModelTest : public GuiStoreTest {
protected:
    void SetUp() override {
        GuiStoreTest::SetUp();
        store::ScriptRunner(db, *tx).Run(kFill);
        model.emplace();
        model->SetTransaction(&*tx);
        tester.emplace(&*model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->Open(ListQuery(DateCondition("05.01.2024"), ""));
    }
    void TearDown() override {
        tester.reset();
        model.reset();
        GuiStoreTest::TearDown();
    }
    std::optional<int> StoredShift(std::int64_t key) { return ReadRow(*tx, key)->shiftTime; }

    std::optional<ProgramListModel> model;
    std::optional<QAbstractItemModelTester> tester;
};

QColor PixelAt(QTableView& grid, int row, int column) {
    const QRect cell = grid.visualRect(grid.model()->index(row, column));
    const QImage image = grid.viewport()->grab().toImage();
    return image.pixelColor(cell.right() - 3, cell.center().y()); // past the short texts of these cells
}

} // namespace

TEST_F(ListModelTest, ColumnsTitlesAndCells) {
    ASSERT_EQ(model->rowCount(), 3);
    ASSERT_EQ(model->columnCount(), 8);
    const QString titles[] = {"Дата сохранения", "Последнее действие", "Канал", "Вариант", "Тип", "Для", "Пояс",
                              "Вложенный файл"};
    const int widths[] = {113, 0, 265, 0, 0, 160, 33, 136};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(model->headerData(c, Qt::Horizontal).toString(), titles[c]);
        EXPECT_EQ(ColumnWidth(c), widths[c]);
    }
    EXPECT_EQ(model->index(0, kColChenel).data().toString(), "Red"); // newest key first
    EXPECT_EQ(model->index(0, kColStatus).data().toString(), "Новая загрузка!");
    EXPECT_EQ(model->index(0, kColShiftTime).data().toString(), "0");
    EXPECT_EQ(model->index(1, kColShiftTime).data().toString(), ""); // null
    EXPECT_EQ(model->index(0, kColDate).data().toString().size(), 20);

    // Refresh and shown-only changes keep the model consistent (the tester watches).
    model->SetRowStatus(2, std::string("x"));
    EXPECT_EQ(model->index(2, kColStatus).data().toString(), "x");
    model->RefreshRow(2);
    EXPECT_EQ(model->index(2, kColStatus).data().toString(), "Просмотрен.");
    model->Open(ListQuery(DateCondition(""), ""));
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(ListModelTest, StatusColoursStayInAMarkedRowAndBoldShowsTheSelection) {
    QTableView grid;
    SetUpProgramGrid(&grid, &*model);
    grid.resize(900, 200);
    EXPECT_EQ(grid.columnWidth(kColChenel), 265);
    EXPECT_GE(grid.columnWidth(kColShiftTime), 33); // the designed width, or wider where its title needs more

    grid.selectionModel()->select(model->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows); // mark the green row
    grid.selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(PixelAt(grid, 0, kColStatus), QColor(255, 0, 0));
    EXPECT_EQ(PixelAt(grid, 1, kColStatus), QColor(0, 128, 0));            // green although marked
    EXPECT_EQ(PixelAt(grid, 2, kColStatus), PixelAt(grid, 2, kColChenel)); // another status: the ordinary look
    EXPECT_NE(PixelAt(grid, 2, kColChenel), PixelAt(grid, 0, kColChenel)); // ... unlike an unmarked row

    struct Probe : StatusDelegate {
        using StatusDelegate::initStyleOption;
    } probe;
    for (bool selected : {false, true}) {
        QStyleOptionViewItem option;
        option.state = selected ? QStyle::State_Selected : QStyle::State_None;
        probe.initStyleOption(&option, model->index(1, kColStatus));
        EXPECT_EQ(option.font.bold(), selected);
    }
}

TEST_F(ListModelTest, OnlyTheTimeZoneCellIsWrittenBack) {
    QTableView grid;
    SetUpProgramGrid(&grid, &*model);
    grid.resize(900, 200);
    struct Case {
        int column;
        const char* typed;
        std::optional<int> stored; // SHIFTTIME of key 300 afterwards
        QString shown;
    } cases[] = {
        {kColShiftTime, "5", 5, "5"},
        {kColShiftTime, "-3", -3, "-3"},
        {kColShiftTime, "abc", -3, "-3"}, // not a number: refused
        {kColChenel, "Typed", -3, "Red"}, // not written back: input refused
        {kColStatus, "Typed", -3, "Новая загрузка!"},
        {kColShiftTime, "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        const QModelIndex cell = model->index(0, c.column);
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        EXPECT_EQ(editor != nullptr, c.column == kColShiftTime) << c.typed; // other cells open no editor
        if (editor) { // typed and confirmed: the delegate hands the text to the model as Return would
            editor->setText(QString::fromUtf8(c.typed));
            QAbstractItemDelegate* delegate = grid.itemDelegateForIndex(cell);
            emit delegate->commitData(editor);
            emit delegate->closeEditor(editor, QAbstractItemDelegate::SubmitModelCache);
        }
        QCoreApplication::processEvents(); // the editor commits and closes through queued calls
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(StoredShift(300), c.stored) << c.typed;
        EXPECT_EQ(cell.data().toString(), c.shown) << c.typed;
    }
    EXPECT_EQ(ReadRow(*tx, 300)->chenelId, "Red");
    EXPECT_EQ(ReadRow(*tx, 300)->text, "one"); // TEXT is written back unchanged
    EXPECT_FALSE(model->setData(model->index(0, kColChenel), "x"));
    EXPECT_EQ(model->flags(model->index(0, kColShiftTime)) & Qt::ItemIsEditable, Qt::ItemIsEditable);
    EXPECT_EQ(model->flags(model->index(0, kColChenel)) & Qt::ItemIsEditable, Qt::NoItemFlags);

    // A store error while writing back is shown, not thrown through the event loop; the cell keeps its value.
    tx->Commit();
    db.Detach();
    EXPECT_FALSE(model->setData(model->index(0, kColShiftTime), "7"));
    EXPECT_EQ(model->index(0, kColShiftTime).data().toString(), "");
    EXPECT_EQ(ui::Messages::Shown().size(), 1u);
}

TEST_F(ListModelTest, NoRowIsInsertedAndMarksAreTheSelectedRows) {
    QTableView grid;
    SetUpProgramGrid(&grid, &*model);
    grid.show();
    grid.setCurrentIndex(model->index(2, 0));
    EXPECT_FALSE(model->insertRows(0, 1));
    EXPECT_FALSE(model->insertRows(3, 1)); // below the last row
    EXPECT_EQ(model->rowCount(), 3);

    grid.clearSelection();
    EXPECT_TRUE(MarkedRows(&grid).empty());
    grid.selectionModel()->select(model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    grid.selectionModel()->select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(MarkedRows(&grid), (std::vector<int>{0, 2}));
    // A row is marked once however many selections hold it, and only when all of it is selected.
    QItemSelectionModel& selection = *grid.selectionModel();
    selection.select(QItemSelection(model->index(1, 0), model->index(2, kListColumnCount - 1)),
                     QItemSelectionModel::Select);
    EXPECT_EQ(MarkedRows(&grid), (std::vector<int>{0, 1, 2}));
    selection.select(model->index(1, kColStatus), QItemSelectionModel::ClearAndSelect);
    EXPECT_TRUE(MarkedRows(&grid).empty());
    selection.select(QItemSelection(model->index(2, 0), model->index(2, kColStatus)), QItemSelectionModel::Select);
    selection.select(QItemSelection(model->index(2, kColChenel), model->index(2, kListColumnCount - 1)),
                     QItemSelectionModel::Select);
    EXPECT_EQ(MarkedRows(&grid), (std::vector<int>{2})); // whole in two pieces; row 1 still a cell only
    selection.select(model->index(2, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection.select(model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(MarkedRows(&grid), (std::vector<int>{0, 2}));

    // The position goes back by record number without touching the marks; past the end it stops at the last.
    GoToRecNo(&grid, 2);
    EXPECT_EQ(CurrentRecNo(&grid), 2);
    GoToRecNo(&grid, 9);
    EXPECT_EQ(CurrentRecNo(&grid), 3);
    GoToRecNo(&grid, 0);
    EXPECT_EQ(CurrentRecNo(&grid), 1);
    EXPECT_EQ(MarkedRows(&grid), (std::vector<int>{0, 2}));
}
