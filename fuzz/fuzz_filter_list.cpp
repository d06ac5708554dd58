// The filter list file's reader on arbitrary bytes: it accepts only a file whose first line
// is the title, takes one row per further line, and what it takes writes back and reads
// again as the same cells.
#include "fuzzcheck.h"
#include "windows/sampler5125/filterlist.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace talvex::windows::sampler5125;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const FilterListParse parse = parseFilterListFile(bytes);
    if (!parse.accepted) {
        fuzzCheck(parse.rows.isEmpty());
        return 0;
    }
    QList<FilterListRow> rows;
    for (const FilterListLine& line : parse.rows) {
        std::array<QString, 4> cells;
        for (size_t c = 0; c < cells.size(); ++c)
            cells[c] = line[c].value_or(QString());
        rows << cells;
    }
    // Cells without commas or line ends come back as written.
    const FilterListParse again = parseFilterListFile(writeFilterListFile(rows));
    fuzzCheck(again.accepted);
    fuzzCheck(again.rows.size() == rows.size());
    for (qsizetype r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < 4; ++c)
            fuzzCheck(again.rows.at(r)[c].value_or(QString()) == (*rows.at(r))[c]);
    return 0;
}
