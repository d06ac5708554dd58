// The settings database engine over a table shaped like the connection groups: a group of
// N rows stored through a cursor in one transaction, read back by a walk, edited row by
// row and cleared row by row. Each should cost a step per row, whatever the group's size.
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace talvex::platform;

namespace {

const QString kGroup = QStringLiteral("bench group");

struct GroupFile {
    QTemporaryDir dir;
    Database db;

    GroupFile() {
        db = CreateDatabase(QDir(dir.path()).filePath("groups.mdb"));
        TableDef t = db.CreateTableDef("Group");
        for (const char* name : {"GroupName", "Text", "Key", "SubItem1", "SubItem2"})
            t.AppendField(t.CreateField(name, FieldType::Text, true));
        for (const char* name : {"Icon", "SmallIcon"})
            t.AppendField(t.CreateField(name, FieldType::Integer));
        db.AppendTableDef(t);
    }

    // Replaces the group by `rows` rows, as a group save does.
    void store(Recordset& cursor, int rows) {
        Transaction transaction(db);
        db.Execute(R"(DELETE FROM "Group" WHERE "GroupName" = ?)", {kGroup});
        for (int i = 0; i < rows; ++i) {
            cursor.AddNew();
            cursor.setValue("GroupName", kGroup);
            cursor.setValue("Text", QString("Station %1").arg(i));
            cursor.setValue("Key", QString("K%1").arg(i));
            cursor.setValue("Icon", i % 7);
            cursor.setValue("SmallIcon", i % 5);
            cursor.setValue("SubItem1", "COM1");
            cursor.setValue("SubItem2", "9600,n,8,1");
            cursor.Update();
        }
        transaction.commit();
    }

    void store(int rows) {
        auto cursor = db.OpenRecordset("Group");
        store(*cursor, rows);
    }
};

void loadGroup(benchmark::State& state) {
    GroupFile file;
    auto cursor = file.db.OpenRecordset("Group");
    const int rows = int(state.range(0));
    for (auto _ : state)
        file.store(*cursor, rows);
    state.SetComplexityN(state.range(0));
}

// Opens the group and reads every row's columns, as the group list is filled.
void walkGroup(benchmark::State& state) {
    GroupFile file;
    file.store(int(state.range(0)));
    for (auto _ : state) {
        auto rows = file.db.OpenRecordset("Group", "GroupName", kGroup, RecordsetAccess::ReadOnly);
        qint64 sum = 0;
        if (rows->RecordCount() > 0) {
            for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
                sum += rows->value("Text").toString().size() + rows->value("Key").toString().size();
                sum += rows->value("Icon").toInt() + rows->value("SmallIcon").toInt();
                sum += rows->value("SubItem1").toString().size() + rows->value("SubItem2").toString().size();
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetComplexityN(state.range(0));
}

// Edits one column of every row while walking.
void editGroup(benchmark::State& state) {
    GroupFile file;
    file.store(int(state.range(0)));
    auto rows = file.db.OpenRecordset("Group");
    int round = 0;
    for (auto _ : state) {
        Transaction transaction(file.db);
        ++round;
        for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
            rows->Edit();
            rows->setValue("Icon", round % 100);
            rows->Update();
        }
        transaction.commit();
    }
    state.SetComplexityN(state.range(0));
}

// The clearing loop: delete the current row, move on, until the end.
void clearGroup(benchmark::State& state) {
    GroupFile file;
    for (auto _ : state) {
        state.PauseTiming();
        file.store(int(state.range(0)));
        auto rows = file.db.OpenRecordset("Group");
        state.ResumeTiming();
        Transaction transaction(file.db);
        while (!rows->Eof()) {
            rows->Delete();
            rows->MoveNext();
        }
        transaction.commit();
    }
    state.SetComplexityN(state.range(0));
}

void groupSizes(benchmark::internal::Benchmark* b) {
    b->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

} // namespace

BENCHMARK(loadGroup)->Apply(groupSizes);
BENCHMARK(walkGroup)->Apply(groupSizes);
BENCHMARK(editGroup)->Apply(groupSizes);
BENCHMARK(clearGroup)->Apply(groupSizes);
