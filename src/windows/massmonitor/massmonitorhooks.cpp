#include "windows/massmonitor/massmonitorhooks.h"

#include "app/models/modelprofile.h"
#include "platform/grid/checklist.h"
#include "platform/messagebox.h"
#include "platform/text.h"
#include "windows/framework/identify/display.h"
#include "windows/framework/identify/prcchoice.h"
#include "windows/framework/modelhooks.h"
#include "windows/framework/profile/windowprofile.h"
#include "windows/framework/screen/keypadscreen.h"
#include "windows/framework/windowcontext.h"
#include "windows/massmonitor/identify3315.h"
#include "windows/massmonitor/keypad.h"

#include <QLabel>
#include <QStatusBar>

namespace talvex::windows {

namespace {

using namespace massmonitor;

class MassMonitorHooks : public ModelHooks {
public:
    void queueKey(WindowContext& window, int button) override {
        // The mode is kept in the layout's label Label2 and nowhere else.
        QLabel* label = window.controls().keypadModeLabel;
        const KeyPress press = pressKeypadButton(label ? label->text() : QString(), button);
        // The mode ends with the press, also when the operator cancels.
        if (label)
            label->setText(press.captionAfter);
        if (press.code < 0)
            return;
        if (press.confirmFirst &&
            platform::messageBox(kRs232Warning, platform::MsgButtons::OKCancel, platform::MsgIcon::None,
                                 window.Caption(), &window.widget()) != platform::MsgResult::OK)
            return;
        // The screen poll sends the queue with its next tick.
        window.keypadScreen().appendKey(press.code);
    }
};

class Mass3315Hooks : public MassMonitorHooks {
public:
    Task<Identification> identifyInstrument(WindowContext& window) override {
        const WindowProfile* profile = window.profile();
        const app::ModelProfile* model = window.traits().profile;
        if (!profile || !model)
            co_return co_await ModelHooks::identifyInstrument(window);
        const QString prefix = model->prc.prefix.toString();

        // The files found only prove that the model has one; the instrument names the version.
        const QStringList found = listPrcFilesIntoList1(window, prefix);
        if (found.isEmpty()) {
            failDisplay(window, DisplayFailure::NoValidPrc);
            co_return Identification::Failed;
        }

        const Identity3315 identity = co_await identify3315(window.requests(), window.results(), *profile);
        WindowState& state = window.state();
        state.PrcVersion = identity.version;
        state.FirmwareVersion = identity.version;
        state.InstrumentSerial = identity.serial;
        if (!identity.answered) {
            // Deliberately mild: the window stays usable, List1 keeps the PRC files found,
            // and only the status tells.
            mainWindowLink().setStatusText(kNotAnswered3315);
            co_return Identification::Unanswered;
        }
        if (QStatusBar* status = window.controls().StatusBar1)
            status->showMessage(prefix + identity.version);
        window.setCaption(caption3315(window.connectionCaption(), identity));
        mainWindowLink().setStatusText(QStringLiteral("Connected"));
        co_return Identification::Identified;
    }
};

} // namespace

void registerMassMonitorHooks() {
    auto keypad = std::make_shared<MassMonitorHooks>();
    setModelHooks(app::ModelId::Model3310, keypad);
    setModelHooks(app::ModelId::Model3350, keypad);
    setModelHooks(app::ModelId::Model3315, std::make_shared<Mass3315Hooks>());
}

} // namespace talvex::windows
