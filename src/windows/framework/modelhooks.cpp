#include "windows/framework/modelhooks.h"

#include "windows/framework/display.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/screen/keypadscreen.h"

#include <array>

namespace talvex::windows {

namespace {

std::array<std::shared_ptr<ModelHooks>, app::ModelCount>& registered() {
    static std::array<std::shared_ptr<ModelHooks>, app::ModelCount> hooks;
    return hooks;
}

} // namespace

Task<Identification> ModelHooks::identifyInstrument(InstrumentWindow& window) {
    const bool identified = co_await identifyByDefault(window);
    co_return identified ? Identification::Identified : Identification::Failed;
}

Task<bool> ModelHooks::checkModelSettings(InstrumentWindow&) {
    co_return true;
}

Task<void> ModelHooks::finishModelView(InstrumentWindow&) {
    co_return;
}

void ModelHooks::filterListAction(InstrumentWindow&, int) {}

void ModelHooks::queueKey(InstrumentWindow& window, int button) {
    window.keypadScreen().QueueKey(button);
}

bool ModelHooks::extraTool(InstrumentWindow&, platform::Tool&) {
    return false;
}

void ModelHooks::refreshScreen(InstrumentWindow&) {}

std::shared_ptr<ModelHooks> modelHooks(app::ModelId model) {
    static const auto defaults = std::make_shared<ModelHooks>();
    const std::shared_ptr<ModelHooks>& own = registered()[static_cast<size_t>(model)];
    return own ? own : defaults;
}

void setModelHooks(app::ModelId model, std::shared_ptr<ModelHooks> hooks) {
    registered()[static_cast<size_t>(model)] = std::move(hooks);
}

} // namespace talvex::windows
