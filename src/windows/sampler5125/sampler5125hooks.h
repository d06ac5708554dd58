#pragma once

#include "windows/framework/modelhooks.h"

#include <QString>

#include <optional>

namespace talvex::windows {

// How Display judges the filter exchange setting (register 128).
struct ExchangeSetting {
    bool valid = false;
    std::optional<bool> dichotomous; // nullopt: the window keeps what it had
};
ExchangeSetting judgeExchangeSetting(const QString& reply, const QString& value);

// The sequential sampler's steps: the filter exchange setting after identification, its
// filter grid after Display and the four filter-list actions on it.
class Sampler5125Hooks : public ModelHooks {
public:
    Task<bool> checkModelSettings(WindowContext& window) override;
    Task<void> finishModelView(WindowContext& window) override;
    void filterListAction(WindowContext& window, int action) override;
};

// The speciation sampler's grid after Display: its layout registers, 5 or 13 rows and the
// headings; the four filter-list actions on its channels.
class Sampler5130Hooks : public ModelHooks {
public:
    Task<void> finishModelView(WindowContext& window) override;
    void filterListAction(WindowContext& window, int action) override;
};

// The group of channel `channel` (1 to 12) by the group size register's value `groupSize`;
// nullopt for a size outside 1 to 4, which leaves the Group column as it is.
std::optional<int> filterGroup(int groupSize, int channel);

// Registers the hooks of the samplers' family.
void registerSampler5125Hooks();

} // namespace talvex::windows
