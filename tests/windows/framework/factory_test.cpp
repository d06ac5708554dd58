#include "windows/framework/windowfactory.h"

#include "app/models/modelprofile.h"
#include "protocol/vqsondex.h"
#include "windows/framework/modelhooks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <memory>

using namespace talvex;
using namespace talvex::windows;

namespace {

QJsonObject scenarioScreen(const QString& model) {
    QFile file(QStringLiteral(TALVEX_SOURCE_DIR) + "/tools/aksim/scenarios/" + model + ".json");
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << model.toStdString();
    return QJsonDocument::fromJson(file.readAll()).object()["screen"].toObject();
}

} // namespace

// Each model's window is built from its profile: its type name, and a protocol control whose
// screen is that of the simulated instrument of the model.
TEST(WindowFactory, EveryModelsWindowHasItsTypeAndTheScreenOfItsInstrument) {
    for (const app::ModelProfile& profile : app::modelProfiles()) {
        const QString model = profile.model;
        SCOPED_TRACE(model.toStdString());
        std::unique_ptr<InstrumentWindow> window(createInstrumentWindow(model));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->objectName(), profile.windowType());
        EXPECT_EQ(window->model(), model);
        EXPECT_EQ(window->traits().profile, &profile);
        EXPECT_FALSE(window->isVisible());

        const QJsonObject screen = scenarioScreen(model);
        const sondex::VQSondex& control = *window->VQSondex1();
        if (screen["type"].toString() == "graphic") {
            EXPECT_EQ(control.ScreenType(), 1);
        } else {
            EXPECT_EQ(control.ScreenType(), 0);
            EXPECT_EQ(control.Rows(), screen["rows"].toInt());
            EXPECT_EQ(control.Cols(), screen["cols"].toInt());
        }
        // The mass monitors mark the item found by key on close and re-open a dropped line
        // themselves, except the 3350, which lists the drop.
        const bool massMonitor = control.Rows() == 4;
        EXPECT_EQ(window->traits().statusToFoundItem, massMonitor);
        EXPECT_EQ(window->traits().reportsLineDrops, !massMonitor || model == "3350");
    }
    for (const char* none : {"3245", "", "fControl5125", "5125 "})
        EXPECT_EQ(createInstrumentWindow(QString::fromLatin1(none)), nullptr) << none;
}

TEST(WindowFactory, WindowsTakeTheHooksRegisteredForTheirModel) {
    struct Marked : ModelHooks {};
    auto own = std::make_shared<Marked>();
    setModelHooks(app::ModelId::Model6630, own);
    std::unique_ptr<InstrumentWindow> carbon(createInstrumentWindow(QStringLiteral("6630")));
    std::unique_ptr<InstrumentWindow> other(createInstrumentWindow(QStringLiteral("6610")));
    setModelHooks(app::ModelId::Model6630, nullptr);
    std::unique_ptr<InstrumentWindow> after(createInstrumentWindow(QStringLiteral("6630")));

    EXPECT_EQ(&carbon->hooks(), own.get());
    EXPECT_EQ(dynamic_cast<Marked*>(&other->hooks()), nullptr);
    EXPECT_EQ(dynamic_cast<Marked*>(&after->hooks()), nullptr);
    // Back to what the program registers for the model, or the framework's defaults.
    EXPECT_EQ(&after->hooks(), modelHooks(app::ModelId::Model6630).get());
}
