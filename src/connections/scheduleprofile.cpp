#include "connections/scheduleprofile.h"

#include <QHash>

namespace talvex::connections {

namespace {

const ScheduleProfile kMass3310{{}, true, {}, {}};
const ScheduleProfile kMass{{}, true, {0}, {}};
const ScheduleProfile kSampler5120{
    {"Filter Data", "Interval Data"}, false, {0, 1}, {"ID_FilterData", "ID_IntervalData"}};
const ScheduleProfile kSampler5110{
    {"Filter Data", "Input Data"}, false, {0, 1}, {"ID_FilterData", "ID_InputData"}};
const ScheduleProfile kSequential{{"Filter Data", "Interval Data", "Input Data"},
                                  false,
                                  {0, 1, 2},
                                  {"ID_FilterData", "ID_IntervalData", "ID_InputData"}};
const ScheduleProfile kCarbon{{"Set Point Data", "Carbon Conc", "Cal/Audit Data"},
                              false,
                              {0, 1, 2},
                              {"ID_SetPoint", "ID_DataScreen", "ID_Calibration"}};
// The System Log kind lies on sub-tab 3, which a run does not clear.
const ScheduleProfile kContinuous6610{{"Cycle Data", "Data Logger", "System Log"},
                                      false,
                                      {0, 1},
                                      {"ID_CycleData", "ID_DataLogger", "ID_SystemLog"}};
const ScheduleProfile kContinuous6650{
    {"Cycle Data", "Data Logger", "Flash Data", "Audit Data", "Aqueous Data"},
    false,
    {0, 1, 2},
    {"ID_CycleData", "ID_DataLogger", "ID_FlashData", "ID_AuditData", "ID_AqueousData"}};

const QHash<QString, const ScheduleProfile*>& profiles() {
    static const QHash<QString, const ScheduleProfile*> table{
        {QStringLiteral("3310"), &kMass3310},       {QStringLiteral("3315"), &kMass},
        {QStringLiteral("3350"), &kMass},           {QStringLiteral("5120FRM"), &kSampler5120},
        {QStringLiteral("5120D"), &kSampler5120},   {QStringLiteral("5120HUB"), &kSampler5120},
        {QStringLiteral("5110"), &kSampler5110},    {QStringLiteral("5125"), &kSequential},
        {QStringLiteral("5130"), &kSequential},     {QStringLiteral("6630"), &kCarbon},
        {QStringLiteral("6610"), &kContinuous6610}, {QStringLiteral("6650"), &kContinuous6650},
    };
    return table;
}

} // namespace

const ScheduleProfile* scheduleProfile(const QString& model) {
    return profiles().value(model, nullptr);
}

} // namespace talvex::connections
