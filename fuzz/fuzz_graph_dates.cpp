// The date and time cells of a record row as the download graph reads them, on arbitrary
// text: read or refused, never a crash; a date is whole days, a time of day a fraction
// below one.
#include "fuzzcheck.h"
#include "platform/text.h"
#include "windows/framework/graphs/graphdates.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvex;
    const QString text =
        platform::fromAnsi(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    if (const std::optional<double> date = windows::readGraphDate(text))
        fuzzCheck(*date == std::floor(*date));
    if (const std::optional<double> time = windows::readGraphTime(text))
        fuzzCheck(*time >= 0 && *time < 1);
    if (const std::optional<double> x = windows::readGraphXText(text))
        fuzzCheck(std::isfinite(*x));
    const qsizetype third = text.size() / 3;
    for (windows::GraphDateRule rule :
         {windows::GraphDateRule::DateTime, windows::GraphDateRule::InnerDateTime,
          windows::GraphDateRule::Column2DateTime})
        windows::graphRowDateTime(rule, text.left(third), text.mid(third, third), text.mid(2 * third));
    return 0;
}
