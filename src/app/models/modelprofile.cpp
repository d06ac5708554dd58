/*
 * Defines the constant registry of the twelve models, the section and schedule tables its rows
 * point into, and the lookups over it. The rows stand in ModelId order, which a static_assert
 * checks, so modelProfile indexes directly while findModelProfile searches by model string.
 * modelChoiceButtons builds, once, a 13-entry array that places each row's dialog button at its
 * row, plus one hidden button, for the model choice dialog.
 */
#include "app/models/modelprofile.h"

#include <algorithm>

namespace talvex::app {

namespace {

// --- record sections of the PRC files ----------------------------------------------------

constexpr PrcSection kFilterInterval[] = {{u"Filter Data", 0}, {u"Interval Data", 1}};
constexpr PrcSection kFilterInput[] = {{u"Filter Data", 0}, {u"Input Data", 1}};
constexpr PrcSection kSingleFilter[] = {
    {u"Single Filter Data", 0}, {u"Interval Data", 1}, {u"Input Data", 2}};
constexpr PrcSection kDichotFilter[] = {
    {u"Dichot Filter Data", 0}, {u"Interval Data", 1}, {u"Input Data", 2}};
constexpr PrcSection kFilterIntervalInput[] = {
    {u"Filter Data", 0}, {u"Interval Data", 1}, {u"Input Data", 2}};
constexpr PrcSection kCarbonSections[] = {
    {u"Set Point Data Screen", 0}, {u"Data Screen", 1}, {u"Calibration Screen", 2}};
constexpr PrcSection kContinuousSections6610[] = {
    {u"Cycle Data", 0}, {u"Data Logger", 1}, {u"System Log", 3}};
constexpr PrcSection kContinuousSections6650[] = {{u"Cycle Data", 0},
                                                  {u"Data Logger", 1},
                                                  {u"Flash Data", 2},
                                                  {u"Analyzer Audit Data", 3},
                                                  {u"Aqueous Standards Data", 4}};

// --- what an unattended run does -----------------------------------------------------------

constexpr int kNoTabs[] = {0};
constexpr int kTabs01[] = {0, 1};
constexpr int kTabs012[] = {0, 1, 2};

// A zero-length view of kNoTabs: a 3310 run clears no sub-tab, while kMass below takes the whole
// array and clears sub-tab 0. Both have no kind captions, so all six boxes are hidden.
constexpr ScheduleProfile kMass3310{{}, true, std::span(kNoTabs, 0), {}};
constexpr ScheduleProfile kMass{{}, true, std::span(kNoTabs), {}};
// Two captions fill Complete1 and Complete2 and the other four stay null, which hides them; the
// kind tools match the captions by position.
constexpr ScheduleProfile kSampler5120{
    {"Filter Data", "Interval Data"}, false, kTabs01, {"ID_FilterData", "ID_IntervalData"}};
constexpr ScheduleProfile kSampler5110{
    {"Filter Data", "Input Data"}, false, kTabs01, {"ID_FilterData", "ID_InputData"}};
constexpr ScheduleProfile kSequential{{"Filter Data", "Interval Data", "Input Data"},
                                      false,
                                      kTabs012,
                                      {"ID_FilterData", "ID_IntervalData", "ID_InputData"}};
constexpr ScheduleProfile kCarbon{{"Set Point Data", "Carbon Conc", "Cal/Audit Data"},
                                  false,
                                  kTabs012,
                                  {"ID_SetPoint", "ID_DataScreen", "ID_Calibration"}};
// The System Log kind lies on sub-tab 3, which a run does not clear.
constexpr ScheduleProfile kContinuous6610{{"Cycle Data", "Data Logger", "System Log"},
                                          false,
                                          kTabs01,
                                          {"ID_CycleData", "ID_DataLogger", "ID_SystemLog"}};
// Five kinds, and sub-tabs 0, 1 and 2 are cleared.
constexpr ScheduleProfile kContinuous6650{
    {"Cycle Data", "Data Logger", "Flash Data", "Audit Data", "Aqueous Data"},
    false,
    kTabs012,
    {"ID_CycleData", "ID_DataLogger", "ID_FlashData", "ID_AuditData", "ID_AqueousData"}};

// --- the registry ------------------------------------------------------------------------

// PRC naming: prefix, second prefix, any length before the point, read by path, keeps the
// section counts, sections, dichotomous sections.
constexpr ModelProfile kProfiles[ModelCount] = {
    {ModelId::Model5125,
     QLatin1String("5125"),
     {5, 5, "5125"},
     {u"VQ5125", {}, false, false, false, kSingleFilter, kDichotFilter},
     1,
     kSequential,
     "FirmwareVersionMismatch_5125",
     nullptr},
    {ModelId::Model5120FRM,
     QLatin1String("5120FRM"),
     {0, 2, "5120 FRM"},
     {u"VQ5120FRM", {}, false, false, false, kFilterInterval, {}},
     0,
     kSampler5120,
     "FirmwareVersionMismatch_5120FRM",
     nullptr},
    {ModelId::Model3310,
     QLatin1String("3310"),
     {3, 0, "3310"},
     {u"VQ3310", {}, false, false, false, {}, {}},
     0,
     kMass3310,
     "FirmwareVersionMismatch_3310",
     nullptr},
    {ModelId::Model3315,
     QLatin1String("3315"),
     {12, 1, "3315"},
     {u"VQ3315", {}, false, false, false, {}, {}},
     2,
     kMass,
     nullptr,
     nullptr},
    {ModelId::Model6630,
     QLatin1String("6630"),
     {6, 9, "6630"},
     {u"VQ6630", {}, false, false, false, kCarbonSections, {}},
     5,
     kCarbon,
     "FirmwareVersionMismatch_6630",
     nullptr},
    {ModelId::Model5130,
     QLatin1String("5130"),
     {7, 7, "5130"},
     {u"VQ5130", {}, false, false, false, kFilterIntervalInput, {}},
     4,
     kSequential,
     "FirmwareVersionMismatch_5130",
     nullptr},
    {ModelId::Model6650,
     QLatin1String("6650"),
     {8, 10, "6650"},
     {u"VQ6650N", u"VQ6650S", false, true, true, kContinuousSections6650, {}},
     6,
     kContinuous6650,
     "FirmwareVersionMismatch_6650",
     nullptr},
    {ModelId::Model5110,
     QLatin1String("5110"),
     {1, 6, "5110"},
     {u"VQ5110", {}, false, false, false, kFilterInput, {}},
     7,
     kSampler5110,
     nullptr,
     nullptr},
    {ModelId::Model6610,
     QLatin1String("6610"),
     {9, 8, "6610"},
     {u"VQ6610", {}, false, true, false, kContinuousSections6610, {}},
     6,
     kContinuous6610,
     "FirmwareVersionMismatch_6610",
     "19200,n,8,1"},
    {ModelId::Model3350,
     QLatin1String("3350"),
     {4, 11, "3350"},
     {u"VQ3350", {}, true, false, false, {}, {}},
     2,
     kMass,
     "FirmwareVersionMismatch_3350",
     nullptr},
    {ModelId::Model5120D,
     QLatin1String("5120D"),
     {10, 3, "5120-D"},
     {u"VQ5120D", {}, false, false, false, kFilterInterval, {}},
     3,
     kSampler5120,
     "FirmwareVersionMismatch_5120D",
     nullptr},
    {ModelId::Model5120HUB,
     QLatin1String("5120HUB"),
     {11, 4, "5120 HUB"},
     {u"VQ5120HUB", {}, false, false, false, kFilterInterval, {}},
     0,
     kSampler5120,
     "FirmwareVersionMismatch_5120HUB",
     nullptr},
};

// Rows are indexed by their id, so that modelProfile(id) needs no search.
constexpr bool idsInOrder() {
    // Compares each row's id with its position; swapping the first two rows would put Model5120FRM
    // (1) at position 0 and fail the check.
    for (int i = 0; i < ModelCount; ++i)
        if (static_cast<int>(kProfiles[i].id) != i)
            return false;
    return true;
}
// Evaluated at compile time, so a misordered row stops the build.
static_assert(idsInOrder(), "registry rows must stand in ModelId order");

// A button of the model choice dialog that names no model of the registry: it exists, but
// is hidden and cannot be chosen.
constexpr ModelChoice kHiddenChoice{2, 12, "3245"};

} // namespace

QString ModelProfile::windowType() const {
    // For example, model "5120FRM" gives "fControl5120FRM".
    return QStringLiteral("fControl") + model;
}

std::span<const ModelProfile, ModelCount> modelProfiles() {
    // The fixed extent lets callers rely on exactly twelve entries.
    return std::span<const ModelProfile, ModelCount>(kProfiles);
}

const ModelProfile& modelProfile(ModelId id) {
    // Indexes by the id's integer value, which the static_assert ties to the row's position.
    return kProfiles[static_cast<int>(id)];
}

const ModelProfile* findModelProfile(QStringView model) {
    // An exact, case-sensitive match: "5120frm" gives null.
    for (const ModelProfile& profile : kProfiles)
        if (model == profile.model)
            return &profile;
    return nullptr;
}

std::span<const ModelChoiceButton> modelChoiceButtons() {
    // The lambda runs only on the first call, and the array is reused afterwards.
    static const std::array<ModelChoiceButton, ModelCount + 1> buttons = [] {
        std::array<ModelChoiceButton, ModelCount + 1> all{};
        auto place = [&all](const ModelChoice& choice, QLatin1String model, bool hidden) {
            // The slot is chosen by the row, not by the option. The registry uses rows 0 to 11
            // (3310 at row 0 is the top button) and the hidden button takes row 12, so each slot
            // is filled once.
            all[static_cast<size_t>(choice.row)] = {choice.option, choice.caption, model, hidden};
        };
        for (const ModelProfile& profile : kProfiles)
            place(profile.choice, profile.model, false);
        // The hidden button's model string is its caption, "3245".
        place(kHiddenChoice, QLatin1String(kHiddenChoice.caption), true);
        return all;
    }();
    return buttons;
}

int defaultModelChoice() {
    // Returns 5, the 5125 row's option index.
    return modelProfile(ModelId::Model5125).choice.option;
}

} // namespace talvex::app
