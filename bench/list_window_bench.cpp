// The main window's programme list at a newsroom's size, offscreen: from the filter click to the painted list with
// 5,000 programmes of one date (goal: under 100 ms). Three ways in: a radio button of "Показывать" (from
// "Расписание" back to "Все программы"), a change of the date in ComboBox1 (from a small date back to the large
// one) and "Обновить список" (F5) with a current row and 50 marked rows, which come back. The store is what one
// synchronisation from the stand-in brings (by default 4,996 table programmes of 300 items and four others, all of
// 14.12.2026), made once and cached like the newsroom benchmark's; each run opens a copy of it with ten programmes
// of 13.12.2026 added.
//
// Prints the median and the fastest fill in ms (wall, the figures to hold against the goal), the rows shown, the
// paints of the list per fill and the process's peak memory so far.
//
//   ORLAMO_LIST_STORE="channels days items" (default "4996 1 300")  list_window_bench [--benchmark_filter=...]
#include "app/main_window.h"
#include "list/program_list.h"
#include "newsroom_store.h"
#include "store/database.h"
#include "store/engine_environment.h"
#include "store/programme_status.h"
#include "ui/application_setup.h"
#include "ui/messages.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTableView>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

using namespace orlamo;
using namespace orlamo::bench;
using Clock = std::chrono::steady_clock;

constexpr int kSmallDateProgrammes = 10;
constexpr int kMarkedRows = 50;

fs::path ListStore() {
    return CachedStore(ShapeFromEnvironment("ORLAMO_LIST_STORE", StoreShape{4996, 1, 300}));
}

// Counts the paint events of the list's viewport.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// With ORLAMO_LIST_STALE=N, the first N programmes of the large date glued, each with a newer version of its
// channel-day (variant 'P', its items with one retitled), so that the list marks N changed programmes.
void AddNewerVersions(store::Transaction& tx) {
    const char* stale = std::getenv("ORLAMO_LIST_STALE");
    const int count = stale ? std::atoi(stale) : 0;
    if (count <= 0) return;
    std::int64_t next = store::Query(tx, "select max(DATEKEY) from PROGRAM").at(0)[0].AsInt();
    const auto keys = store::Query(tx, "select first " + std::to_string(count) +
                                           " DATEKEY from PROGRAM where DATEPROG = '14.12.2026' and TYPES = 'TAB' "
                                           "order by DATEKEY");
    for (const store::Row& r : keys) {
        const std::int64_t key = r[0].AsInt(), newer = ++next;
        store::WriteStatus(tx, key, store::ProgrammeStatus::Glued);
        store::Exec(tx,
                    "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES, NUM, STATUS) select ?, "
                    "DATEPROG, CHENELID, 'P', TYPES, NUM, ? from PROGRAM where DATEKEY = ?",
                    {newer, store::Value(store::kStatusNewDownload), key});
        store::Exec(tx,
                    "insert into P (DATEKEY, DATEPROG, EFIRTIME, TEXT, TYPES, NAME, ANONS) select ?, DATEPROG, "
                    "EFIRTIME, TEXT, TYPES, NAME, ANONS from P where DATEKEY = ? order by ID",
                    {newer, key});
        store::Exec(tx, "update P set TEXT = 'retitled' where ID = (select min(ID) from P where DATEKEY = ?)", {newer});
    }
}

// A program folder with a copy of the cached store (ten programmes of the day before added) and the main window
// shown over it, with private user settings.
struct Desk {
    StoreCopy copy{ListStore()};
    std::unique_ptr<TForm1> form;
    PaintCounter counter;

    Desk() {
        setenv("XDG_CONFIG_HOME", (copy.dir / "config").c_str(), 1);
        {
            store::Database db =
                store::Database::Attach(copy.db.string(), store::kStoreUser, store::kDefaultStorePassword);
            store::Transaction tx(db);
            tx.Start();
            for (int i = 1; i <= kSmallDateProgrammes; ++i)
                store::Exec(tx,
                            "insert into PROGRAM (DATEKEY, DATEPROG, CHENELID, VARIANT, TYPES) values (?, "
                            "'13.12.2026', ?, 'R', 'TXT')",
                            {store::Value(i), store::Value("Small " + std::to_string(i))});
            AddNewerVersions(tx);
            tx.Commit();
            db.Detach();
        }
        form = std::make_unique<TForm1>(copy.dir.string() + "/");
        form->show(); // the list is filled as the window is shown
        QApplication::processEvents();
        form->DBGrid1->viewport()->installEventFilter(&counter);
    }
    ~Desk() {
        form->close();
        form.reset();
    }

    // Lets the window handle what the click left for it (the grid's layout, the paint that follows); paints the
    // list when nothing else did. Gives the paints of the list.
    int UntilPainted() {
        counter.paints = 0;
        QApplication::processEvents();
        if (counter.paints == 0) form->DBGrid1->viewport()->repaint();
        return counter.paints;
    }
};

// The fills of one benchmark: each fill's time, the paints of the list, the rows shown.
struct Fills {
    std::vector<double> seconds;
    int paints = 0;
    int rows = 0;

    void Add(benchmark::State& state, Clock::time_point start, int paintsOfFill, int rowsShown) {
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(s);
        seconds.push_back(s);
        paints += paintsOfFill;
        rows = rowsShown;
    }
    // The median and the fastest fill in ms, rows, paints per fill and the process's peak memory so far.
    void Report(benchmark::State& state) {
        if (seconds.empty()) return;
        std::vector<double> sorted = seconds;
        std::sort(sorted.begin(), sorted.end());
        state.counters["ms_median"] = sorted[sorted.size() / 2] * 1e3;
        state.counters["ms_min"] = sorted.front() * 1e3;
        state.counters["rows"] = rows;
        state.counters["paints_per_fill"] = static_cast<double>(paints) / static_cast<double>(seconds.size());
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        state.counters["peak_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    }
};

void BM_RadioButtonToAll(benchmark::State& state) {
    Desk desk;
    TForm1& form = *desk.form;
    Fills fills;
    for (auto _ : state) {
        form.RadioGroup1Items->button(1)->click(); // "Расписание", not timed
        desk.UntilPainted();
        const auto start = Clock::now();
        form.RadioGroup1Items->button(0)->click(); // "Все программы"
        const int paints = desk.UntilPainted();
        fills.Add(state, start, paints, form.IBDataSet1->RowCount());
    }
    fills.Report(state);
}
BENCHMARK(BM_RadioButtonToAll)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void PressKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void BM_DateChangeToLargeDate(benchmark::State& state) {
    Desk desk;
    TForm1& form = *desk.form;
    Fills fills;
    for (auto _ : state) {
        PressKey(form.ComboBox1, Qt::Key_Down); // to the small date, not timed
        desk.UntilPainted();
        if (form.IBDataSet1->RowCount() != kSmallDateProgrammes) state.SkipWithError("the small date was not shown");
        const auto start = Clock::now();
        PressKey(form.ComboBox1, Qt::Key_Up);
        const int paints = desk.UntilPainted();
        fills.Add(state, start, paints, form.IBDataSet1->RowCount());
    }
    fills.Report(state);
}
BENCHMARK(BM_DateChangeToLargeDate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RefreshListWithMarks(benchmark::State& state) {
    Desk desk;
    TForm1& form = *desk.form;
    Fills fills;
    const int rows = form.IBDataSet1->RowCount();
    const int current = rows / 2;
    for (auto _ : state) {
        QItemSelection marks;
        for (int i = 0; i < kMarkedRows; ++i) {
            const int row = i * rows / kMarkedRows;
            marks.select(form.IBDataSet1->index(row, 0), form.IBDataSet1->index(row, list::kListColumnCount - 1));
        }
        form.DBGrid1->selectionModel()->select(marks, QItemSelectionModel::ClearAndSelect);
        list::GoToRecNo(form.DBGrid1, current + 1);
        const std::int64_t currentKey = form.IBDataSet1->Row(current).dateKey;
        desk.UntilPainted();
        const auto start = Clock::now();
        form.RefreshList1->trigger(); // F5
        const int paints = desk.UntilPainted();
        fills.Add(state, start, paints, form.IBDataSet1->RowCount());
        if (form.MarkedRows().size() != kMarkedRows || form.RecNo() == 0 ||
            form.IBDataSet1->Row(form.RecNo() - 1).dateKey != currentKey)
            state.SkipWithError("the current and the marked rows did not come back");
    }
    fills.Report(state);
}
BENCHMARK(BM_RefreshListWithMarks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    store::PrepareEngineLockFolder();
    ui::Messages::SetHookMode(true);
    // The store is made before the application object exists: its maker runs in a child process.
    ListStore();
    QApplication app(argc, argv);
    ui::PrepareApplication(); // the window as the user meets it
    benchmark::Initialize(&argc, argv);
    PrintLoad("before");
    benchmark::RunSpecifiedBenchmarks();
    PrintLoad("after");
    benchmark::Shutdown();
    return 0;
}
