/*
 * Builds an instrument window for a model from three sources: the model's registry profile, a row
 * of windows-layer data kept here per model, and the model's hooks. windowTraits copies that row's
 * closing and line-watch flags together with the profile and its window profile. storedProperties
 * turns the row's screen kind into the protocol control's stored properties.
 * createInstrumentWindow registers the family hooks once, before the first window is built, then
 * constructs the window and attaches its model hooks; the string overload looks the model up
 * first.
 */
#include "windows/framework/windowfactory.h"

#include "windows/familyhooks.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/profile/windowprofile.h"

namespace talvex::windows {

namespace {

using app::ModelId;

// Selects the protocol control's stored properties in storedProperties: none, a 4-row by 20-column
// text screen, or the graphic screen's UpdateType of 1.
enum class ScreenProps { Defaults, SmallText, Graphic };

// The windows layer's data of each model, in the registry's order.
struct WindowModel {
    ModelId id;
    ScreenProps screen;
    bool statusToFoundItem; // closing marks the item found by key, not its own item
    bool reportsLineDrops;  // a dropped line is listed (the others re-open it themselves)
};

// windowModel indexes this array directly by ModelId, so row i must describe model i; the
// static_assert below enforces that at compile time, and any missing trailing row would be
// zero-filled and fail it too.
constexpr WindowModel kWindowModels[app::ModelCount] = {
    {ModelId::Model5125, ScreenProps::Defaults, false, true},
    {ModelId::Model5120FRM, ScreenProps::Defaults, false, true},
    {ModelId::Model3310, ScreenProps::SmallText, true, false},
    {ModelId::Model3315, ScreenProps::SmallText, true, false},
    {ModelId::Model6630, ScreenProps::Defaults, false, true},
    {ModelId::Model5130, ScreenProps::Defaults, false, true},
    {ModelId::Model6650, ScreenProps::Graphic, false, true},
    {ModelId::Model5110, ScreenProps::Defaults, false, true},
    {ModelId::Model6610, ScreenProps::Graphic, false, true},
    {ModelId::Model3350, ScreenProps::SmallText, true, true},
    {ModelId::Model5120D, ScreenProps::Defaults, false, true},
    {ModelId::Model5120HUB, ScreenProps::Defaults, false, true},
};

constexpr bool rowsInRegistryOrder() {
    for (int i = 0; i < app::ModelCount; ++i)
        if (static_cast<int>(kWindowModels[i].id) != i)
            return false;
    return true;
}
static_assert(rowsInRegistryOrder(), "one row per model, in ModelId order");

// Precondition: profile.id is a valid ModelId below ModelCount; there is no bounds check.
const WindowModel& windowModel(const app::ModelProfile& profile) {
    return kWindowModels[static_cast<int>(profile.id)];
}

} // namespace

WindowTraits windowTraits(const app::ModelProfile& profile) {
    const WindowModel& data = windowModel(profile);
    WindowTraits traits;
    traits.model = profile.model;
    traits.profile = &profile;
    traits.layout = &windowProfile(profile);
    traits.statusToFoundItem = data.statusToFoundItem;
    traits.reportsLineDrops = data.reportsLineDrops;
    return traits;
}

sondex::PropertyBag storedProperties(const app::ModelProfile& profile) {
    switch (windowModel(profile).screen) {
    case ScreenProps::SmallText:
        return sondex::PropertyBag{{QStringLiteral("Rows"), 4}, {QStringLiteral("Cols"), 20}};
    case ScreenProps::Graphic:
        return sondex::PropertyBag{{QStringLiteral("UpdateType"), 1}};
    case ScreenProps::Defaults:
        break;
    }
    return sondex::PropertyBag();
}

InstrumentWindow* createInstrumentWindow(const app::ModelProfile& profile, QWidget* parent) {
    // The comma expression in a function-local static runs registerFamilyHooks exactly once, on
    // the first call, and before modelHooks is consulted below; C++ makes concurrent first calls
    // wait for that initialisation.
    static const bool familyHooksRegistered = (registerFamilyHooks(), true);
    Q_UNUSED(familyHooksRegistered);
    auto* window = new InstrumentWindow(windowTraits(profile), storedProperties(profile), parent);
    // Hooks are attached after construction, so the constructor runs without them.
    window->setHooks(modelHooks(profile.id));
    return window;
}

InstrumentWindow* createInstrumentWindow(const QString& model, QWidget* parent) {
    const app::ModelProfile* profile = app::findModelProfile(model);
    return profile ? createInstrumentWindow(*profile, parent) : nullptr;
}

} // namespace talvex::windows
