/*
 * Supplies the default behaviour of every model and a registry of per-model overrides. Each
 * ModelId has one slot in registered(), empty until setModelHooks fills it. modelHooks returns
 * that slot's hooks or one shared default ModelHooks. The defaults identify through
 * identifyByDefault, accept every setting, add nothing to the view or tools, and pass keys to the
 * keypad screen.
 */
#include "windows/framework/modelhooks.h"

#include "windows/framework/identify/display.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/windowcontext.h"

#include <array>

namespace talvex::windows {

namespace {

std::array<std::shared_ptr<ModelHooks>, app::ModelCount>& registered() {
    static std::array<std::shared_ptr<ModelHooks>, app::ModelCount> hooks;
    return hooks;
}

} // namespace

Task<Identification> ModelHooks::identifyInstrument(WindowContext& window) {
    const bool identified = co_await identifyByDefault(window);
    // The default identification has only two outcomes: a false result from identifyByDefault
    // becomes Failed.
    co_return identified ? Identification::Identified : Identification::Failed;
}

Task<bool> ModelHooks::checkModelSettings(WindowContext&) {
    co_return true;
}

Task<void> ModelHooks::finishModelView(WindowContext&) {
    co_return;
}

void ModelHooks::filterListAction(WindowContext&, int) {}

void ModelHooks::queueKey(WindowContext& window, int button) {
    window.keypadScreen().QueueKey(button);
}

bool ModelHooks::extraTool(WindowContext&, platform::Tool&) {
    return false;
}

void ModelHooks::refreshScreen(WindowContext&) {}

std::shared_ptr<ModelHooks> modelHooks(app::ModelId model) {
    static const auto defaults = std::make_shared<ModelHooks>();
    // The model's value is the array index, so it must be below app::ModelCount.
    const std::shared_ptr<ModelHooks>& own = registered()[static_cast<size_t>(model)];
    return own ? own : defaults;
}

void setModelHooks(app::ModelId model, std::shared_ptr<ModelHooks> hooks) {
    // Passing null empties the slot, and modelHooks falls back to the shared defaults for that
    // model.
    registered()[static_cast<size_t>(model)] = std::move(hooks);
}

} // namespace talvex::windows
