#pragma once

#include "app/models/modelprofile.h"
#include "windows/framework/requests/task.h"

#include <memory>

namespace talvex::platform {
class Tool;
}

// The named steps a model family may fill in the shared window behaviour. The framework
// carries the defaults; a family registers its own hooks for its models, and a model with
// none registered runs the defaults.
namespace talvex::windows {

class WindowContext;

// How Display's identification ended.
enum class Identification {
    Identified, // the register views are prepared and the model's view finished
    Failed,     // the identification reported its failure (DisplayFailed); if it did not, the
                // no-contact failure is reported for it
    Unanswered, // Display ends here, the window usable: what the identification left
                // (caption, register list) stays, and no failure is reported
};

class ModelHooks {
public:
    virtual ~ModelHooks() = default;

    // The three steps of Display run inside its job on the window's request queue and await
    // their requests there; a close meanwhile ends them at their next await.
    //
    // Display's identification. The default searches the PRC files, reads the firmware
    // register as the contact test, chooses the PRC file, reads the serial, captions the
    // window and shows "Connected"; it reports its own failure (identifyByDefault).
    virtual Task<Identification> identifyInstrument(WindowContext& window);
    // Runs after a successful identification; false ends Display as failed. Default: true.
    virtual Task<bool> checkModelSettings(WindowContext& window);
    // The last step of a successful Display. Default: nothing.
    virtual Task<void> finishModelView(WindowContext& window);
    // The four filter tools' work: 0 read, 1 write, 2 save, 3 load. Default: nothing.
    virtual void filterListAction(WindowContext& window, int action);
    // Queues the key codes of one keypad button press. Default: the code of the model's
    // keypad table, with its beep.
    virtual void queueKey(WindowContext& window, int button);
    // A tool the window's command table does not hold; true when the hook handled it.
    // Default: false.
    virtual bool extraTool(WindowContext& window, platform::Tool& tool);
    // The screen's refresh button. Default: nothing.
    virtual void refreshScreen(WindowContext& window);
};

// The hooks of a model: those registered for it, else the framework's defaults.
std::shared_ptr<ModelHooks> modelHooks(app::ModelId model);
// Registers `hooks` for `model`; null goes back to the defaults. Windows made afterwards
// use them.
void setModelHooks(app::ModelId model, std::shared_ptr<ModelHooks> hooks);

} // namespace talvex::windows
