#pragma once

#include <QLatin1StringView>

// The words a request ends with, as the control returns them and hosts compare them. A full
// screen that was shown ends with its byte count instead of "OK".
namespace sondex::replywords {

inline constexpr QLatin1StringView Ok{"OK"};
// The instrument's syntax-error reply.
inline constexpr QLatin1StringView SyntaxError{"SE"};
// The reply could not be read (LastError says why), or the request was refused.
inline constexpr QLatin1StringView Error{"Error"};
// No reply completed the request before its wait ended.
inline constexpr QLatin1StringView TimeOut{"Time Out"};

} // namespace sondex::replywords
