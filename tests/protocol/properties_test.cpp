// The control's stored properties, simple properties, sizing and automation surface.
#include "protocol/vqsondex.h"
#include "protocolprobe.h"

#include <QFontMetricsF>
#include <QListWidget>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

using namespace sondex;

namespace {

// Builds a control through create from the given bag; an empty bag yields the defaults.
std::unique_ptr<VQSondex> loaded(const PropertyBag& bag = {}) {
    return std::unique_ptr<VQSondex>(VQSondex::create(bag));
}

// Returns the number of the SondexError the call throws, or 0 if it returns normally; other
// exception types pass through.
int errorNumber(const std::function<void()>& call) {
    try {
        call();
    } catch (const SondexError& error) {
        return error.number();
    }
    return 0;
}

TEST(SondexStoredProperties, LoadedWithoutSavedValuesHasTheDefaults) {
    auto control = loaded();
    EXPECT_EQ(control->StationNumber(), 4);
    EXPECT_EQ(control->Channel1(), 75);
    EXPECT_EQ(control->Channel2(), 48);
    EXPECT_EQ(control->End1(), 13);
    EXPECT_EQ(control->End2(), 10);
    EXPECT_EQ(control->End3(), -1);
    // The ending is built from End1 13 and End2 10, with End3 at -1 left out.
    EXPECT_EQ(control->ReplyEnding(), QStringLiteral("\r\n"));
    EXPECT_EQ(control->TimeOut(), 3000);
    EXPECT_EQ(control->Rows(), 8);
    EXPECT_EQ(control->Cols(), 40);
    EXPECT_EQ(control->ScreenType(), vqText);
    EXPECT_EQ(control->GraphicCompression(), gtNone);
    EXPECT_EQ(control->StoragePRC().toInt(), -1);
    EXPECT_EQ(control->ConnectionType(), ctNone);
    EXPECT_EQ(control->CurrentCommand(), AKNone);
    EXPECT_FALSE(control->Complete());
    EXPECT_FALSE(control->response().isValid());
    EXPECT_EQ(control->ResponseTime(), 0);
    // The text screen starts with one empty line per row, 8 by default.
    EXPECT_EQ(ProtocolProbe(*control).textLines(), QStringList(8, QString()));
}

TEST(SondexStoredProperties, NewControlHasNoReplyEndingUntilSavedOrLoaded) {
    // Built directly rather than through create, so no ending is built until SaveProperties runs.
    VQSondex control;
    EXPECT_EQ(control.ReplyEnding(), QString());
    EXPECT_EQ(control.TimeOut(), 3000);
    EXPECT_EQ(control.StationNumber(), 4);
    PropertyBag bag;
    control.SaveProperties(bag);
    EXPECT_EQ(control.ReplyEnding(), QStringLiteral("\r\n"));
}

TEST(SondexStoredProperties, ReplyEndingIsBuiltFromTheCodesThatAreNotMinusOne) {
    struct Case {
        int end1, end2, end3;
        QString ending;
    };
    const Case cases[] = {
        {13, 10, -1, QStringLiteral("\r\n")},
        {-1, 10, -1, QStringLiteral("\n")},
        {-1, -1, -1, QString()},
        {65, -1, 66, QStringLiteral("AB")},
        {3, 0, 255, QString(QChar(3)) + QChar(0) + QChar(0xFF)},
    };
    // Codes of -1 are skipped and any other code adds one character, 0 included; 65, -1, 66 gives
    // "AB".
    for (const Case& c : cases) {
        auto control = loaded({{"End1", c.end1}, {"End2", c.end2}, {"End3", c.end3}});
        EXPECT_EQ(control->ReplyEnding(), c.ending) << c.end1 << " " << c.end2 << " " << c.end3;
    }
}

TEST(SondexStoredProperties, AssigningAnEndingCodeTakesEffectAtTheNextSave) {
    auto control = loaded();
    // The setter stores the code only; the ending stays "\r\n" until the save rebuilds it as
    // "\r\r".
    control->setEnd2(13);
    EXPECT_EQ(control->ReplyEnding(), QStringLiteral("\r\n"));
    PropertyBag bag;
    control->SaveProperties(bag);
    EXPECT_EQ(control->ReplyEnding(), QStringLiteral("\r\r"));
    EXPECT_EQ(bag.read("End2").toInt(), 13);
}

TEST(SondexStoredProperties, AnEndingCodeOutsideACharacterFailsWhenTheEndingIsBuilt) {
    auto control = loaded();
    control->setEnd1(300); // the let checks nothing
    PropertyBag bag;
    // The out-of-range code fails only when the save builds the ending.
    EXPECT_EQ(errorNumber([&] { control->SaveProperties(bag); }), errInvalidArgument);
    // Loading fails the same way: 256 is no character, 70000 does not fit the 16-bit Rows, and
    // "four" is no number.
    EXPECT_EQ(errorNumber([] { loaded({{"End3", 256}}); }), errInvalidArgument);
    EXPECT_EQ(errorNumber([] { loaded({{"Rows", 70000}}); }), errOverflow);
    EXPECT_EQ(errorNumber([] { loaded({{"StationNumber", QStringLiteral("four")}}); }), errTypeMismatch);
}

TEST(SondexStoredProperties, TimeOutLetKeepsTheRangeButTheSavedValueIsTakenAsSaved) {
    auto control = loaded();
    // Values outside 1000 to 10000 are ignored and the previous value kept; both bounds are
    // accepted.
    control->setTimeOut(999);
    EXPECT_EQ(control->TimeOut(), 3000);
    control->setTimeOut(10001);
    EXPECT_EQ(control->TimeOut(), 3000);
    control->setTimeOut(1000);
    EXPECT_EQ(control->TimeOut(), 1000);
    control->setTimeOut(10000);
    EXPECT_EQ(control->TimeOut(), 10000);
    // A loaded value skips the setter's range check, so 500 is kept.
    EXPECT_EQ(loaded({{"g_Timeout", 500}})->TimeOut(), 500);
}

TEST(SondexStoredProperties, SaveWritesTheElevenKeysOnlyWhereTheyDifferFromTheDefaults) {
    auto control = loaded();
    PropertyBag unchanged;
    control->SaveProperties(unchanged);
    // A control still at its defaults writes no keys.
    EXPECT_TRUE(unchanged.values().isEmpty());

    control->setStationNumber(7);
    control->setChannel1(65);
    control->setChannel2(66);
    control->setEnd1(-1);
    control->setEnd2(10);
    control->setEnd3(3);
    control->setTimeOut(5000);
    control->setRows(4);
    control->setCols(20);
    control->setScreenType(vqGraphic);
    control->setGraphicCompression(gtLine);
    PropertyBag bag;
    // End2 is set to its default of 10, so it is the one key left out of the bag.
    control->SaveProperties(bag);
    // ScreenType is saved under "UpdateType" and TimeOut under "g_Timeout", each enum as its
    // number.
    const QVariantMap expected{{"StationNumber", 7}, {"Channel1", 65},         {"Channel2", 66}, {"End1", -1},
                               {"End3", 3},          {"g_Timeout", 5000},      {"Rows", 4},      {"Cols", 20},
                               {"UpdateType", 1},    {"GraphicCompression", 2}};
    EXPECT_EQ(bag.values(), expected);

    auto again = loaded(bag);
    EXPECT_EQ(again->StationNumber(), 7);
    // End1 -1 is skipped, End2 10 comes from the default, and End3 adds the character 3.
    EXPECT_EQ(again->ReplyEnding(), QString(QChar(10)) + QChar(3));
    EXPECT_EQ(again->TimeOut(), 5000);
    EXPECT_EQ(again->Rows(), 4);
    EXPECT_EQ(again->Cols(), 20);
    EXPECT_EQ(again->ScreenType(), vqGraphic);
    EXPECT_EQ(again->GraphicCompression(), gtLine);
}

TEST(SondexSizing, TextScreenIsItsCharacterGridPlusHalfACharacter) {
    auto control = loaded({{"Rows", 4}, {"Cols", 20}});
    const QFontMetricsF metrics(control->font());
    // Width is measured by the advance of "W", so the expected width is 20.5 of them.
    const double w = metrics.horizontalAdvance(QLatin1Char('W'));
    // Every row fits, in the whole pixels the text box lays its lines in.
    const int h = QFontMetrics(control->font()).lineSpacing();
    EXPECT_EQ(control->height(), 4 * h);
    EXPECT_NEAR(control->width(), 20.5 * w, 1.0);
    const QSize grid = control->size();

    // Whatever size the host gives a text screen, it keeps its grid.
    control->resize(500, 500);
    EXPECT_EQ(control->size(), grid);
    // The screen box fills the control.
    EXPECT_EQ(control->findChild<QTextEdit*>("Screen1")->geometry(), control->rect());

    // A larger font makes a larger grid.
    QFont big = control->Font();
    big.setPointSize(big.pointSize() * 2);
    // Changing the font recomputes the grid from the new metrics.
    control->setFontObject(big);
    EXPECT_GT(control->width(), grid.width());
}

TEST(SondexSizing, GraphicScreenKeepsTheSizeTheHostGives) {
    auto control = loaded({{"UpdateType", 1}});
    control->resize(320, 240);
    // A graphic screen does not resize to a grid, so the host's size stands.
    EXPECT_EQ(control->size(), QSize(320, 240));
}

TEST(SondexScreenSurface, RowsAndScreenTypeLets) {
    auto control = loaded();
    control->setText(QStringLiteral("earlier"));
    // Zero and negative row counts are ignored, leaving 8.
    control->setRows(0);
    control->setRows(-3);
    EXPECT_EQ(control->Rows(), 8);
    control->setRows(4);
    EXPECT_EQ(control->Rows(), 4);
    // Setting 4 rows rebuilds the screen as 4 empty lines, while Text keeps its earlier value.
    EXPECT_EQ(ProtocolProbe(*control).textLines(), QStringList(4, QString()));
    EXPECT_EQ(control->Text(), QStringLiteral("earlier"));
    // The lines are joined with "\n", so 4 empty lines give three newlines.
    EXPECT_EQ(control->TextScreen().toString(), QStringLiteral("\n\n\n"));
    EXPECT_EQ(control->TextScreen(vqStringArray).toStringList().size(), 4);

    auto* screen = control->findChild<QTextEdit*>("Screen1");
    // The text box is hidden for a graphic screen and shown again for text, with Text unchanged.
    control->setScreenType(vqGraphic);
    EXPECT_TRUE(screen->isHidden());
    control->setScreenType(vqText);
    EXPECT_FALSE(screen->isHidden());
    EXPECT_EQ(control->Text(), QStringLiteral("earlier"));
}

TEST(SondexResultMembers, ListIndexAndStoragePrcConversions) {
    auto control = loaded();
    // Header indexes run from 0 to 10; 11 and -1 fail, while an unused valid index reads as empty.
    EXPECT_EQ(errorNumber([&] { control->Headers(11); }), errSubscriptOutOfRange);
    EXPECT_EQ(errorNumber([&] { control->Headers(-1); }), errSubscriptOutOfRange);
    EXPECT_EQ(control->Headers(10).toString(), QString());
    EXPECT_TRUE(control->Headers(0, vqStringArray).toStringList().isEmpty());
    EXPECT_TRUE(control->Records(vqStringArray).toStringList().isEmpty());

    control->setStoragePRC(QStringLiteral("31"));
    EXPECT_EQ(control->StoragePRC().toInt(), 31);
    // The value is rounded to an integer before it is stored.
    control->setStoragePRC(2.5); // half to even
    EXPECT_EQ(control->StoragePRC().toInt(), 2);
    EXPECT_EQ(errorNumber([&] { control->setStoragePRC(QStringLiteral("abc")); }), errTypeMismatch);
    EXPECT_EQ(errorNumber([&] { control->setStoragePRC(40000); }), errOverflow);
    // The failed assignments left the stored value at 2.
    EXPECT_EQ(control->StoragePRC().toInt(), 2);
}

TEST(SondexResultMembers, ControlReferencesAcceptOnlyTheirKind) {
    auto control = loaded();
    QListWidget list;
    QTextEdit box;
    QObject other;
    // A list widget is accepted for the PRC list, any other object is refused.
    control->PRCListControl(&list);
    EXPECT_EQ(errorNumber([&] { control->PRCListControl(&other); }), errTypeMismatch);
    // A screen control of the wrong kind is ignored without an error; a text box is taken, and its
    // font becomes the control's font.
    control->ScreenControl(&other); // ignored
    box.setFont(QFont(QStringLiteral("Monospace"), 14));
    control->ScreenControl(&box);
    EXPECT_EQ(control->Font().pointSize(), 14);
    // A wrong comm control is refused and the connection type stays ctNone.
    EXPECT_EQ(errorNumber([&] { control->CommControl(&other); }), errTypeMismatch);
    EXPECT_EQ(control->ConnectionType(), ctNone);
}

TEST(SondexAutomationSurface, MembersInInterfaceOrderWithTheirDispatchIdentifiers) {
    const QStringList names = VQSondex::memberNames();
    ASSERT_EQ(names.size(), 55);
    EXPECT_EQ(names.first(), QStringLiteral("ParseResponse"));
    EXPECT_EQ(names[10], QStringLiteral("EREG"));
    EXPECT_EQ(names.last(), QStringLiteral("Font"));
    EXPECT_EQ(VQSondex::dispatchId("EREG"), 0);
    // Name lookup ignores case; an unknown name gives no identifier.
    EXPECT_EQ(VQSondex::dispatchId("font"), -512);
    EXPECT_EQ(VQSondex::dispatchId("AREG"), 0x60030028);
    EXPECT_EQ(VQSondex::dispatchId("StorageDefs"), 0x68030000);
    EXPECT_EQ(VQSondex::dispatchId("Nothing"), std::nullopt);
    EXPECT_EQ(VQSondex::memberHelp("TimeOut"),
              "Time in milliseconds to wait for a response from the instrument. Default = 3000.");
    // Help text is returned exactly as stored, double blank and trailing blank included; AREG has
    // none.
    EXPECT_TRUE(VQSondex::memberHelp("Text").contains("text screen  when"));
    EXPECT_TRUE(VQSondex::memberHelp("Cols").endsWith("displays. "));
    EXPECT_EQ(VQSondex::memberHelp("AREG"), QString());
    EXPECT_TRUE(VQSondex::memberHidden("PRCValue"));
    EXPECT_FALSE(VQSondex::memberHidden("CursorCY"));
    // Every identifier is unique.
    QSet<int> ids;
    // All 55 names must resolve, and no two may share an identifier.
    for (const QString& name : names)
        ids.insert(*VQSondex::dispatchId(name));
    EXPECT_EQ(ids.size(), 55);
}

TEST(SondexAutomationSurface, PropertiesAndMethodsByNameAndIdentifier) {
    auto control = loaded();
    // The text "5000" is converted to the property's number.
    control->Invoke("TimeOut", DispatchKind::PropertyPut, {QStringLiteral("5000")});
    EXPECT_EQ(control->TimeOut(), 5000);
    EXPECT_EQ(control->Invoke(0x68030017, DispatchKind::PropertyGet).toInt(), 5000);
    control->Invoke(0x6803001e, DispatchKind::PropertyPut, {9});
    // A put by identifier is read back by name, and a property can also be called as a method,
    // name case ignored.
    EXPECT_EQ(control->Invoke("stationnumber", DispatchKind::Method).toInt(), 9);
    control->Invoke("Rows", DispatchKind::PropertyPut, {4});
    // Rows comes back as a 16-bit value.
    EXPECT_EQ(control->Invoke("Rows", DispatchKind::PropertyGet).value<qint16>(), 4);

    QFont font = control->Font();
    font.setFamily(QStringLiteral("Serif"));
    font.setPointSize(30);
    control->Invoke("Font", DispatchKind::PropertyPut, {font}); // the let copies the name only
    EXPECT_EQ(control->Font().family(), QStringLiteral("Serif"));
    EXPECT_NE(control->Font().pointSize(), 30);
    // A put by reference takes the whole font, point size included.
    control->Invoke("Font", DispatchKind::PropertyPutRef, {font});
    EXPECT_EQ(control->Font().pointSize(), 30);

    // Result getters with optional list types.
    auto* c = control.get();
    ProtocolProbe probe(*c);
    probe.setCurrentCommand(akLSAV);
    // Station 9 replies are taken because the put by identifier above set the station to 9.
    probe.receive(QChar(2) + QStringLiteral("9LSAV 0 1,2,3") + QChar(3) + QStringLiteral("\r\n"));
    EXPECT_EQ(control->Invoke("SAVPrcList", DispatchKind::PropertyGet).toString(), QStringLiteral("1,2,3"));
    // An optional list-type argument of 1 returns the items as a list instead of one comma-joined
    // string.
    EXPECT_EQ(control->Invoke("SAVPrcList", DispatchKind::PropertyGet, {1}).toStringList(),
              QStringList({"1", "2", "3"}));
    EXPECT_EQ(control->Invoke("response", DispatchKind::PropertyGet).toString(), QStringLiteral("OK"));

    struct Failure {
        QString name;
        DispatchKind kind;
        QVariantList args;
        int error;
    };
    // Each row names a call that must fail and the error number it must fail with.
    const Failure failures[] = {
        {"Complete", DispatchKind::PropertyPut, {true}, errReadOnly},
        {"AREG", DispatchKind::PropertyPut, {1}, errReadOnly},
        {"TimeOut", DispatchKind::PropertyPutRef, {1000}, errReadOnly},
        {"Nothing", DispatchKind::Method, {}, errNoSuchMember},
        {"AREG", DispatchKind::Method, {}, errArgumentNotOptional},
        {"EREG", DispatchKind::Method, {12}, errArgumentNotOptional},
        {"Complete", DispatchKind::PropertyGet, {1}, errWrongArgumentCount},
        {"Headers", DispatchKind::PropertyGet, {11}, errSubscriptOutOfRange},
        {"CommControl", DispatchKind::Method, {42}, errTypeMismatch},
        {"Rows", DispatchKind::PropertyPut, {QStringLiteral("many")}, errTypeMismatch},
    };
    for (const Failure& f : failures)
        EXPECT_EQ(errorNumber([&] { control->Invoke(f.name, f.kind, f.args); }), f.error)
            << f.name.toStdString();
    // An identifier that no member has fails like an unknown name.
    EXPECT_EQ(errorNumber([&] { control->Invoke(0x12345, DispatchKind::Method); }), errNoSuchMember);
}

} // namespace
