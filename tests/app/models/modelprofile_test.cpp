#include "app/modelchoicedialog.h"
#include "app/models/modelprofile.h"
#include "app/prcfile.h"
#include "app/prcreader.h"
#include "platform/programfolder.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>

#include <vector>

using namespace talvex::app;

// Every profile of the registry against the simulator's scenario of its model and the sample
// PRC files: the registry and the simulator are written apart, so a row that drifts from
// the instrument it describes shows here.
namespace {

const QString kSourceDir = QStringLiteral(TALVEX_SOURCE_DIR);

QJsonObject scenario(const QString& model) {
    QFile file(kSourceDir + "/tools/aksim/scenarios/" + model + ".json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

QStringList registerNames(const QJsonObject& scenario) {
    const QJsonObject registers = scenario["registers"].toObject();
    QStringList names;
    for (int n = 1; n <= registers.size(); ++n)
        names << registers[QString::number(n)].toObject()["name"].toString();
    return names;
}

// The register list as the reader fills it; the grid is not looked at here.
struct ListOnly : PrcRegisterList {
    QStringList items;
    void clear() override { items.clear(); }
    void addItem(const QString& text) override { items << text; }
    int count() const override { return int(items.size()); }
    QString itemText(int index) const override { return items.value(index); }
};
struct ThreeColumnGrid : PrcRegisterGrid {
    int rowCount = 1;
    int rows() const override { return rowCount; }
    int cols() const override { return 3; }
    void setRows(int rows) override { rowCount = rows; }
    QString textMatrix(int, int) const override { return {}; }
    void setTextMatrix(int, int, const QString&) override {}
    void setRowHeight(int, int) override {}
    int colWidth(int) const override { return 0; }
    void setColWidth(int, int) override {}
    int textWidth(const QString& text) const override { return int(text.size()); }
};

// The sample files whose names the profile's prefixes and pattern match.
QStringList samplesOf(const PrcModel& prc) {
    const QDir samples(kSourceDir + "/tools/aksim/prc");
    QStringList names;
    for (QStringView prefix : {prc.prefix, prc.altPrefix})
        if (!prefix.isEmpty())
            names += samples.entryList({prcNamePattern(prefix.toString(), prc.anyLengthBeforePoint)},
                                       QDir::Files, QDir::Name | QDir::IgnoreCase);
    return names;
}

} // namespace

TEST(ModelRegistry, EveryProfileMatchesItsSimulatedInstrumentAndSamplePrcFiles) {
    QSet<QString> models;
    int index = 0;
    for (const ModelProfile& profile : modelProfiles()) {
        const QString model = profile.model;
        SCOPED_TRACE(model.toStdString());
        EXPECT_EQ(static_cast<int>(profile.id), index++);
        EXPECT_FALSE(models.contains(model));
        models.insert(model);
        EXPECT_EQ(findModelProfile(model), &profile);
        EXPECT_EQ(&modelProfile(profile.id), &profile);
        EXPECT_EQ(profile.windowType(), "fControl" + model);

        const QJsonObject sim = scenario(model);
        ASSERT_FALSE(sim.isEmpty()) << "no scenario";
        EXPECT_EQ(sim["model"].toString(), model);
        // The stores the scenario keeps for tests only are no kind of the model.
        QJsonArray stores;
        for (const QJsonValue store : sim["stores"].toArray())
            if (!store["_testVariant"].toBool())
                stores.append(store);

        // One PRC record section per stored kind; the single-store models name their columns
        // from the download instead, and have no kind to choose when scheduled.
        const ScheduleProfile& schedule = profile.schedule;
        if (stores.size() == 1) {
            EXPECT_TRUE(profile.prc.sections.empty());
            EXPECT_TRUE(schedule.singleStore);
            EXPECT_EQ(sim["storeRegister"].toInt(), -1);
        } else {
            EXPECT_EQ(qsizetype(profile.prc.sections.size()), stores.size());
            EXPECT_FALSE(schedule.singleStore);
        }
        int kindTools = 0, kindCaptions = 0;
        for (const char* tool : schedule.kindTools)
            kindTools += tool != nullptr;
        for (const char* caption : schedule.kindCaptions)
            kindCaptions += caption != nullptr;
        EXPECT_EQ(kindTools, schedule.singleStore ? 0 : stores.size());
        EXPECT_EQ(kindCaptions, kindTools);
        for (int tab : schedule.clearTabs)
            EXPECT_TRUE(tab >= 0 && tab < std::max<qsizetype>(1, stores.size())) << tab;

        if (profile.mismatchFlag) {
            EXPECT_EQ(QString::fromLatin1(profile.mismatchFlag), "FirmwareVersionMismatch_" + model);
        }
        EXPECT_TRUE(profile.icon >= 0 && profile.icon <= 7);

        // Each sample file of the model is found by the profile's naming and read by its
        // reader into the simulated instrument's register list.
        const QStringList samples = samplesOf(profile.prc);
        EXPECT_FALSE(samples.isEmpty()) << "no sample PRC file";
        for (const QString& name : samples) {
            SCOPED_TRACE(name.toStdString());
            const QString path = talvex::platform::programFile(name);
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(kSourceDir + "/tools/aksim/prc/" + name, path));
            QStringView prefix =
                name.startsWith(profile.prc.prefix) ? profile.prc.prefix : profile.prc.altPrefix;
            const QString versionOrPath = profile.prc.readsByPath ? path : name.mid(prefix.size());
            ListOnly list;
            ThreeColumnGrid grid;
            PrcHeaderTable headers(profile.prc.readsByPath ? 5 : 3);
            const PrcResult result = ReadModelPrcFile(profile, list, grid, versionOrPath, headers);
            ASSERT_TRUE(result.ok) << result.error.toStdString();
            EXPECT_EQ(list.items, registerNames(sim));
            for (const PrcSection& section : profile.prc.sections)
                EXPECT_FALSE(headers.at(section.kind, 0).isEmpty()) << section.name.toString().toStdString();
        }
    }
    EXPECT_EQ(models.size(), ModelCount);
    EXPECT_EQ(findModelProfile(u"3245"), nullptr);
    EXPECT_EQ(findModelProfile(u"5125 "), nullptr);
    EXPECT_EQ(findModelProfile(u""), nullptr);
}

TEST(ModelRegistry, ModelChoiceButtonsCoverEveryOptionOnceAndHideOnlyTheUnknownModel) {
    const auto buttons = modelChoiceButtons();
    ASSERT_EQ(buttons.size(), size_t(ModelChoiceDialog::OptionCount));
    QSet<int> options;
    for (const ModelChoiceButton& button : buttons) {
        options.insert(button.option);
        EXPECT_EQ(ModelChoiceDialog::modelOfOption(button.option), QString(button.model));
        // A visible button names a profile; the hidden one names none.
        EXPECT_EQ(findModelProfile(QString(button.model)) == nullptr, button.hidden) << button.caption;
    }
    EXPECT_EQ(options.size(), ModelChoiceDialog::OptionCount);
    EXPECT_EQ(*std::min_element(options.begin(), options.end()), 0);
    EXPECT_EQ(*std::max_element(options.begin(), options.end()), ModelChoiceDialog::OptionCount - 1);
    EXPECT_EQ(ModelChoiceDialog::modelOfOption(defaultModelChoice()), "5125");
}
