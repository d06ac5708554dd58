#pragma once

#include <QList>
#include <QString>
#include <array>

// What scheduling differs in from one instrument model to the next: the record-kind boxes of
// the schedule dialog, and what an unattended run clears and presses in the model's window.
namespace talvex::connections {

struct ScheduleProfile {
    // The six record-kind boxes of the schedule dialog (Complete1 .. Complete6): a caption
    // shows the box with that text, an empty one hides it.
    std::array<const char*, 6> kindCaptions{};
    // The single-store models have no kind to choose: their one box is ticked and hidden.
    bool singleStore = false;
    // Sub-tabs on which a run presses ID_Clear, in order.
    QList<int> clearTabs;
    // The kind tool a run presses for Complete1 .. Complete5; empty: none.
    std::array<const char*, 5> kindTools{};
};

// The profile of a model string (compared exactly), or null for a text that is none of the
// twelve models.
const ScheduleProfile* scheduleProfile(const QString& model);

} // namespace talvex::connections
