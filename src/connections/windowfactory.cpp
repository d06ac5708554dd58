#include "connections/windowfactory.h"

#include "connections/instrumentwindows.h"
#include "connections/mainwindow/flist.h"
#include "protocol/propertybag.h"
#include "windows/framework/instrumentwindow.h"

#include <array>

namespace talvex::connections {

namespace {

enum class ScreenProps { Defaults, SmallText, Graphic };

// The models with a window type, in the order the model string is tested, with what
// their windows differ in where every window is alike.
struct WindowModel {
    const char* model;
    ScreenProps screen;
    bool statusToFoundItem; // closing marks the item found by key, not its own item
    bool reportsLineDrops;  // a dropped line is listed (the others re-open it themselves)
};

constexpr std::array<WindowModel, 12> kModels = {{
    {"5125", ScreenProps::Defaults, false, true},
    {"5120FRM", ScreenProps::Defaults, false, true},
    {"3310", ScreenProps::SmallText, true, false},
    {"3315", ScreenProps::SmallText, true, false},
    {"6630", ScreenProps::Defaults, false, true},
    {"5130", ScreenProps::Defaults, false, true},
    {"6650", ScreenProps::Graphic, false, true},
    {"5110", ScreenProps::Defaults, false, true},
    {"6610", ScreenProps::Graphic, false, true},
    {"3350", ScreenProps::SmallText, true, true},
    {"5120D", ScreenProps::Defaults, false, true},
    {"5120HUB", ScreenProps::Defaults, false, true},
}};

const WindowModel* findModel(const QString& model) {
    for (const WindowModel& entry : kModels)
        if (model == QLatin1String(entry.model))
            return &entry;
    return nullptr;
}

// The protocol control's stored properties of a model's window.
sondex::PropertyBag storedProperties(ScreenProps screen) {
    switch (screen) {
    case ScreenProps::SmallText:
        return sondex::PropertyBag{{QStringLiteral("Rows"), 4}, {QStringLiteral("Cols"), 20}};
    case ScreenProps::Graphic:
        return sondex::PropertyBag{{QStringLiteral("UpdateType"), 1}};
    case ScreenProps::Defaults:
        break;
    }
    return sondex::PropertyBag();
}

} // namespace

QString windowTypeForModel(const QString& model) {
    const WindowModel* entry = findModel(model);
    return entry ? QStringLiteral("fControl") + QLatin1String(entry->model) : QString();
}

QStringList windowModels() {
    QStringList models;
    for (const WindowModel& entry : kModels)
        models << QLatin1String(entry.model);
    return models;
}

windows::InstrumentWindow* createInstrumentWindow(const QString& model, QWidget* parent) {
    const WindowModel* entry = findModel(model);
    if (!entry)
        return nullptr;
    windows::setMainWindowLink(&mainWindowLinkForWindows());
    windows::WindowTraits traits;
    traits.model = QLatin1String(entry->model);
    traits.statusToFoundItem = entry->statusToFoundItem;
    traits.reportsLineDrops = entry->reportsLineDrops;
    auto* window = new windows::InstrumentWindow(traits, storedProperties(entry->screen), parent);
    registerLoadedWindow(window);
    return window;
}

} // namespace talvex::connections
