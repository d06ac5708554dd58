/*
 * Checks each sample PRC file of the simulator against the scenario JSON of its model. Every case
 * copies the sample into the program folder and reads it with ReadModelPrcFile into a MemoryList
 * and MemoryGrid. It then compares the register names and, kind by kind, the header columns with
 * what registerNames and storeHeader take from the scenario.
 */
#include "prcfixture.h"

#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/prcreader.h"
#include "app/programstate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace talvex::app;
using namespace talvex::testing;

// The simulator's sample PRC files describe the simulated instruments: the register list is
// the scenario's register map in number order, and each record section names as many
// columns as the scenario's store of that kind has fields.
namespace {

// Samples and scenarios are read from the source tree named by the build's TALVEX_SOURCE_DIR
// definition.
const QString kSourceDir = QStringLiteral(TALVEX_SOURCE_DIR);

QJsonObject scenario(const QString& model) {
    QFile file(kSourceDir + "/tools/aksim/scenarios/" + model + ".json");
    // A failed open is recorded but not fatal; reading the unopened file yields no data, which
    // parses to an empty object, so the later comparisons fail as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << model.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList registerNames(const QJsonObject& scenario) {
    const QJsonObject registers = scenario["registers"].toObject();
    QStringList names;
    // Walks the numbers 1 to the entry count rather than the JSON keys, which keeps the list in
    // number order; a number with no object entry gives an empty name in its place.
    for (int n = 1; n <= registers.size(); ++n) {
        const QJsonValue entry = registers[QString::number(n)];
        names << (entry.isObject() ? entry.toObject()["name"].toString() : QString());
    }
    return names;
}

QStringList storeHeader(const QJsonObject& scenario, const QString& store) {
    // The first store with the name wins, and its header is one comma-separated string split into
    // column names.
    for (const QJsonValue& entry : scenario["stores"].toArray())
        if (entry.toObject()["name"].toString() == store)
            return entry.toObject()["header"].toString().split(',');
    ADD_FAILURE() << "no store " << store.toStdString();
    return {};
}

QString installSample(const QString& name) {
    // Removed first because QFile::copy does not overwrite an existing file.
    QFile::remove(talvex::platform::programFile(name));
    EXPECT_TRUE(QFile::copy(kSourceDir + "/tools/aksim/prc/" + name, talvex::platform::programFile(name)))
        << name.toStdString();
    return talvex::platform::programFile(name);
}

} // namespace

TEST(PrcSamples, MatchTheSimulatorScenarios) {
    struct Case {
        QString model;
        QString file;
        QStringList stores; // the scenario's store read into kind 0, 1, ... ("" = not read)
        // Set only for the second 5125 case, which reads the same file but expects the Dichot
        // Filter Data store in kind 0.
        bool dichotomous = false;
    };
    const Case cases[] = {
        {"3310", "VQ33101.200", {}},
        {"3315", "VQ33151.234", {}},
        {"3350", "VQ335010.020", {}},
        {"5120FRM", "VQ5120FRM1.300", {"Filter Data", "Interval Data"}},
        {"5120D", "VQ5120D1.300", {"Filter Data", "Interval Data"}},
        {"5120HUB", "VQ5120HUB1.300", {"Filter Data", "Interval Data"}},
        {"5110", "VQ51101.040", {"Filter Data 1.040", "Input Data 1.040"}},
        {"5110", "VQ51101.060", {"Filter Data", "Input Data"}},
        {"5125", "VQ51251.110", {"Filter Data", "Interval Data", "Input Data"}},
        {"5125", "VQ51251.110", {"Dichot Filter Data", "Interval Data", "Input Data"}, true},
        {"5130", "VQ51301.020", {"Filter Data", "Interval Data", "Input Data"}},
        {"6630", "VQ66301.050", {"Set Point", "Carbon Concentration", "Calibration Audit"}},
        {"6610", "VQ66101.100", {"Cycle Data", "Data Logger", "", "System Log", ""}},
        {"6650",
         "VQ6650N1.200",
         {"Cycle Data", "Data Logger", "Flash Data", "Analyzer Audit", "Aqueous Standards"}},
        {"6650",
         "VQ6650S1.200",
         {"Cycle Data", "Data Logger", "Flash Data", "Analyzer Audit", "Aqueous Standards"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        const QJsonObject sim = scenario(c.model);
        const QString path = installSample(c.file);
        const PrcModel* model = findPrcModel(c.model);
        ASSERT_NE(model, nullptr);
        MemoryList list;
        MemoryGrid grid;
        // Models read by path have five header kinds, the others three.
        PrcHeaderTable headers(model->readsByPath ? 5 : 3);
        // The counts are program-wide, so each case starts them at zero rather than inheriting the
        // previous case's.
        PrcSectionCounts.fill(0);
        const ModelProfile* profile = findModelProfile(c.model);
        ASSERT_NE(profile, nullptr);
        // The models read by path are given the file; the others its version.
        const QString versionOrPath = model->readsByPath ? path : c.file.mid(model->prefix.size());
        const PrcResult result =
            ReadModelPrcFile(*profile, list, grid, versionOrPath, headers, c.dichotomous);
        ASSERT_TRUE(result.ok) << result.error.toStdString();

        EXPECT_EQ(list.items, registerNames(sim));
        for (int kind = 0; kind < c.stores.size(); ++kind) {
            const QStringList expected =
                c.stores[kind].isEmpty() ? QStringList() : storeHeader(sim, c.stores[kind]);
            QStringList names;
            // One column past the expected headers is read and must be empty, so extra headers
            // fail the case; a kind marked "" expects only that empty column 0.
            for (int col = 0; col <= expected.size(); ++col)
                names << headers.at(kind, col);
            EXPECT_EQ(names, expected + QStringList{""}) << "kind " << kind;
            // Section counts are compared only for the 6650 files.
            if (c.model == "6650") {
                EXPECT_EQ(PrcSectionCounts[static_cast<size_t>(kind)], expected.size());
            }
        }
    }
}
