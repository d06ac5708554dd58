#pragma once

// The hooks of the mass monitor windows (3310, 3315, 3350): their keypad, and the 3315's
// own identification.
namespace talvex::windows {

// Registers the hooks for the three models; windows made afterwards use them.
void registerMassMonitorHooks();

} // namespace talvex::windows
