// The editor window as the user meets it, offscreen: from the click that opens a table programme of 2,000 items to
// the filled and painted table (goal: under 150 ms), and from "Показать" with 40 channels x 7 days x 40 items
// checked to the glued table painted (goal: under 1 s). The statuses the gluing writes are rolled back after each
// run; the store is the one the core benchmark reads.
#include "editor/core/day_gluing.h"
#include "editor/editor_window.h"
#include "editor_bench_store.h"
#include "platform/civil_date.h"
#include "store/engine_environment.h"
#include "ui/editor_table_model.h"
#include "ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <benchmark/benchmark.h>

namespace {

using namespace orlamo;
using namespace orlamo::bench;

struct Window {
    store::Transaction tx{Store().db};
    std::string layout;
    TChenelTab editor;
    editor::CurrentProgramme current{kProgrammeKey, "TAB", "", "NTV", 3};

    explicit Window(bool adapt) {
        EditorContext c;
        c.tx = &tx;
        c.currentProgramme = [this] { return current; };
        c.listDateText = [] { return std::string(kDateText); };
        c.shiftTime = [adapt] { return adapt; };
        c.dayName = platform::DefaultDayNames();
        c.monthName = platform::DefaultMonthNames();
        c.fileFormat = [] { return 0; };
        c.keyboardLayout = &layout;
        c.refreshListRow = [] {};
        editor.SetContext(std::move(c));
        editor.resize(928, 563);
    }
};

void BM_OpenTableProgramme(benchmark::State& state) {
    Window w(state.range(0) != 0);
    w.tx.Start();
    for (auto _ : state) {
        w.editor.Prepare(false, "(R) NTV");
        w.editor.show(); // the load runs as the window is shown
        QApplication::processEvents();
        state.PauseTiming();
        if (w.editor.Table().Table().RowCount() != kProgrammeItems + 2) state.SkipWithError("wrong number of rows");
        w.editor.hide();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    w.tx.Commit();
}
BENCHMARK(BM_OpenTableProgramme)->ArgName("adapt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlueWeekInTheWindow(benchmark::State& state) {
    Window w(state.range(0) != 0);
    constexpr int kRows = kDays * (2 + kChannels * (2 + kItemsPerDay)) + 2;
    for (auto _ : state) {
        state.PauseTiming();
        w.tx.Start();
        w.editor.OpenGluing("Склейка");
        QApplication::processEvents();
        w.editor.findChild<QCheckBox*>("CheckBox3")->setChecked(true);
        w.editor.CheckBox3Click();
        state.ResumeTiming();
        w.editor.SpeedButton3Click();
        QApplication::processEvents();
        state.PauseTiming();
        if (w.editor.Table().Table().RowCount() != kRows) state.SkipWithError("wrong number of rows");
        w.editor.hide();
        QApplication::processEvents();
        w.tx.Rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlueWeekInTheWindow)->ArgName("adapt")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    store::PrepareEngineLockFolder();
    ui::Messages::SetHookMode(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
