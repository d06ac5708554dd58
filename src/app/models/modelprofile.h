#pragma once

#include "app/prcfile.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <span>

// The one registry of the twelve instrument models. Everything the program knows about a
// model by its model string stands in one row here: the model choice dialog's button, how its
// PRC files are named and read, its window type, its picture in the connection list, what the
// scheduler does in its window, and its PRC-mismatch flag. Every per-model table elsewhere is
// derived from these rows.
//
// Layers above the application core keep their own per-model data (the windows' screens,
// layouts and hooks) in tables indexed by ModelId, so this file need not know about them.
namespace talvex::app {

// A model's place in the registry: the key of the per-model tables of the other layers.
enum class ModelId : int {
    Model5125,
    Model5120FRM,
    Model3310,
    Model3315,
    Model6630,
    Model5130,
    Model6650,
    Model5110,
    Model6610,
    Model3350,
    Model5120D,
    Model5120HUB,
};
inline constexpr int ModelCount = 12;

// The model's option button in the model choice dialog.
struct ModelChoice {
    int option; // the button's index (Option1(index))
    int row;    // its place from the top, 0 first
    const char* caption;
};

// What scheduling differs in from one model to the next: the record-kind boxes of the
// schedule dialog, and what an unattended run clears and presses in the model's window.
struct ScheduleProfile {
    // The six record-kind boxes of the schedule dialog (Complete1 .. Complete6): a caption
    // shows the box with that text, an empty one hides it.
    std::array<const char*, 6> kindCaptions{};
    // The single-store models have no kind to choose: their one box is ticked and hidden.
    bool singleStore = false;
    // Sub-tabs on which a run presses ID_Clear, in order.
    std::span<const int> clearTabs;
    // The kind tool a run presses for Complete1 .. Complete5; empty: none.
    std::array<const char*, 5> kindTools{};
};

struct ModelProfile {
    ModelId id;
    QLatin1String model; // the model string stored with a connection, "5120FRM"
    ModelChoice choice;
    PrcModel prc;
    // The connection list's picture (1 to 7); 0: the item keeps the picture it has.
    int icon;
    ScheduleProfile schedule;
    // The main window's flag that limits the PRC-mismatch warning to one per model and run,
    // by its design name; null for the models without one.
    const char* mismatchFlag;
    // The port settings the connection properties force on this model's line, null: the
    // stored ones.
    const char* portSettings;

    // The window type: "fControl" followed by the model string.
    QString windowType() const;
};

// The twelve profiles in registry order (the order the model string was tested in when
// the windows were created).
std::span<const ModelProfile, ModelCount> modelProfiles();
const ModelProfile& modelProfile(ModelId id);
// The profile of a model string, compared exactly; null for anything else.
const ModelProfile* findModelProfile(QStringView model);

// One option button of the model choice dialog: the twelve models and the model that exists
// in the dialog but cannot be chosen (hidden and disabled).
struct ModelChoiceButton {
    int option;
    const char* caption;
    QLatin1String model;
    bool hidden;
};
// The dialog's buttons from top to bottom.
std::span<const ModelChoiceButton> modelChoiceButtons();
// The option chosen when the dialog opens.
int defaultModelChoice();

} // namespace talvex::app
