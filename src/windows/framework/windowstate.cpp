/*
 * Creates a new window's state. The two PRC header tables are sized from the profile's state
 * members; an unlisted table keeps no kinds or columns, so its reads are empty and its writes are
 * ignored.
 */
#include "windows/framework/windowstate.h"

#include "windows/framework/profile/windowprofile.h"

namespace talvex::windows {

WindowState initialWindowState(const WindowProfile& profile) {
    WindowState state;
    if (const StateMember* headers = findStateMember(profile, QStringLiteral("PrcHeaders")))
        state.PrcHeaders = HeaderTable(headers->tableKinds, headers->tableColumns);
    if (const StateMember* headers = findStateMember(profile, QStringLiteral("PrcHeaders1060")))
        state.PrcHeaders1060 = HeaderTable(headers->tableKinds, headers->tableColumns);
    return state;
}

} // namespace talvex::windows
