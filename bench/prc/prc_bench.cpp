/*
 * Times reading a large 6650 PRC file into a register list and a record grid, as a window's
 * Display does. The file is written once per run, outside the timed loop, and each iteration reads
 * it again through the CheckListRegisters and RecordGridRegisters adapters into the same list and
 * grid; the register count, 500 to 2000, is fitted as linear.
 */
#include "app/models/modelprofile.h"
#include "app/prcreader.h"
#include "platform/grid/checklist.h"
#include "platform/grid/recordgrid.h"
#include "platform/programfolder.h"
#include "platform/text.h"

#include <QApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

using namespace talvex::app;
using talvex::platform::CheckList;
using talvex::platform::RecordGrid;

namespace {

// A 6650 PRC file of `registers` register names and five full record sections.
QString writeLargePrc(int registers) {
    QStringList lines{"[PRC List]"};
    for (int i = 1; i <= registers; ++i)
        lines << QString("Register %1 %2").arg(i).arg(QString(i % 23, u'x'));
    lines << "[End PRC List]";
    for (const char* name :
         {"Cycle Data", "Data Logger", "Flash Data", "Analyzer Audit Data", "Aqueous Standards Data"}) {
        lines << QString("[%1]").arg(name);
        for (int c = 0; c < 101; ++c)
            lines << QString("%1 column %2").arg(name).arg(c);
        lines << QString("[End %1]").arg(name);
    }
    const QString path = talvex::platform::programFile("VQ6650N9.999");
    talvex::platform::safeWriteFile(path, talvex::platform::joinAnsiLines(lines));
    return path;
}

// Reads the file into a window's register list and grid, as its Display does.
void readLargePrc(benchmark::State& state) {
    const QString path = writeLargePrc(static_cast<int>(state.range(0)));
    CheckList list;
    RecordGrid grid;
    grid.setRows(500);
    grid.setCols(3);
    list.show();
    grid.show();
    QApplication::processEvents();
    CheckListRegisters registers(list);
    RecordGridRegisters cells(grid);
    PrcHeaderTable headers(5);
    for (auto _ : state) {
        const PrcResult result =
            ReadModelPrcFile(modelProfile(ModelId::Model6650), registers, cells, path, headers);
        if (!result.ok)
            state.SkipWithError(result.error.toUtf8().constData());
        QApplication::processEvents();
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(readLargePrc)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
