#include "platform/grid/recordgrid.h"

#include <QApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

using talvex::platform::RecordGrid;

namespace {

// A downloaded record of 20 fields, as the windows hand it to the grid.
QString recordText(int n) {
    QStringList fields;
    fields << QString("12/%1/2026").arg(n % 28 + 1) << QString("%1:%2:00").arg(n % 24).arg(n % 60);
    for (int f = 2; f < 20; ++f)
        fields << QString::number(n * 0.37 + f, 'f', 3);
    return fields.join('\t');
}

// Appends `rows` records to a shown grid, then lets it repaint.
void appendRecords(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    QStringList texts;
    for (int i = 0; i < 97; ++i)
        texts << recordText(i);
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<RecordGrid>();
        grid->resize(800, 600);
        grid->setFixedCols(static_cast<int>(state.range(1)));
        grid->setCols(20);
        grid->setRows(1);
        grid->show();
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i)
            grid->AddItem(texts[i % texts.size()]);
        grid->Refresh();
        QApplication::processEvents();
        benchmark::DoNotOptimize(grid->Rows());
        state.PauseTiming();
        grid.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(rows);
}

// The same with the event loop run and the grid repainted every 1000 rows.
void appendRecordsPumped(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const QString text = recordText(7);
    for (auto _ : state) {
        state.PauseTiming();
        auto grid = std::make_unique<RecordGrid>();
        grid->resize(800, 600);
        grid->setCols(20);
        grid->setRows(1);
        grid->show();
        QApplication::processEvents();
        state.ResumeTiming();
        for (int i = 0; i < rows; ++i) {
            grid->AddItem(text);
            if (i % 1000 == 999) {
                grid->Refresh();
                QApplication::processEvents();
            }
        }
        state.PauseTiming();
        grid.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetComplexityN(rows);
}

} // namespace

// Second argument: fixed columns (0: every field a cell; 1: the first field is the row heading).
BENCHMARK(appendRecords)
    ->Args({25000, 0})
    ->Args({50000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(appendRecordsPumped)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
