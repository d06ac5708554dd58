// What the conversion takes for a data file: a refused source gets no empty copy.
#include "app/convert.h"

#include <gtest/gtest.h>

using namespace talvex;

// Each case gives the source, the expected bytes and, for a refused source, the reason its error
// must name. An empty expected text marks refusal. In the accepted cases the header line is
// dropped, commas become semicolons, points become commas, and every line ends with CR LF.
TEST(DataText, OnlyTextOfAHeaderAndANamesLineIsADataFile) {
    const struct {
        const char* what;
        QByteArray source;
        QByteArray converted; // empty: refused
        const char* says;
    } cases[] = {
        {"records", "5125 1.040 F D\r\nTime,Temp.C\r\n12.5,-3.25\r\n", "Time;Temp,C\r\n12,5;-3,25\r\n", ""},
        {"names only (a saved empty grid)", "5125 1.040 F D\r\nA,B\r\n", "A;B\r\n", ""},
        {"last line without an ending", "h\r\nA,B\r\n1.5,2", "A;B\r\n1,5;2\r\n", ""},
        {"a lone CR ends a line", "h\rA.x\r", "A,x\r\n", ""},
        {"tab-separated cells stay", "h\r\n1.5\t2\r\n", "1,5\t2\r\n", ""},
        {"8-bit text", "h\r\n\xb5g/m\xb3,1.5\r\n", "\xb5g/m\xb3;1,5\r\n", ""},
        {"empty", "", "", "no header line"},
        {"header only", "5125 1.040 F D\r\n", "", "no column-name line"},
        {"empty header line", "\r\nA,B\r\n", "", "no header line"},
        {"lines ended by LF alone", "h\nA,B\n1.5,2\n", "", "do not end with CR LF"},
        {"binary", QByteArray("h\r\nA\0B\r\n", 8), "", "binary"},
        {"a picture", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "", "binary"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const app::ConvertedText result = app::convertDataText(c.source);
        EXPECT_EQ(result.bytes, c.converted);
        // ok() must match whether there is output, so a refused source yields no bytes at all.
        EXPECT_EQ(result.ok(), !c.converted.isEmpty());
        if (!result.ok()) {
            // Every refusal carries the common phrase as well as its own reason.
            EXPECT_TRUE(result.error.contains("not a data file")) << result.error.toStdString();
            EXPECT_TRUE(result.error.contains(c.says)) << result.error.toStdString();
        }
    }
}
