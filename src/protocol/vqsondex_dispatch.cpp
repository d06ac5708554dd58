// The automation surface: every member reached by name or by dispatch identifier with
// variant arguments, as a host that knows only the interface calls it.
#include "protocol/vqsondex.h"

#include "protocol/akconvert.h"

#include <QFont>

namespace sondex {

namespace {

// A Get member is read-only. A GetLet member also accepts a by-value put. A GetLetSet member also
// accepts a by-reference put, and in kMembers only Font is of that kind. Invoke checks a put
// against this kind before it touches any argument.
enum class MemberKind { Method, Get, GetLet, GetLetSet };

// One row of the automation table. The dispid is the only key that Invoke's switches use, so every
// row needs a case label with the same number. EREG's id is 0 and Font's is -512, so neither 0 nor
// a negative number means "no member".
struct Member {
    const char* name;
    int dispid;
    MemberKind kind;
};

// Interface order.
constexpr Member kMembers[] = {
    {"ParseResponse", 0x60030021, MemberKind::Method},
    {"CommControl", 0x60030022, MemberKind::Method},
    {"SendData", 0x60030023, MemberKind::Method},
    {"ConnectionType", 0x68030020, MemberKind::Get},
    {"AREG", 0x60030028, MemberKind::Method},
    {"Complete", 0x6803001f, MemberKind::Get},
    {"StationNumber", 0x6803001e, MemberKind::GetLet},
    {"Channel1", 0x6803001d, MemberKind::GetLet},
    {"Channel2", 0x6803001c, MemberKind::GetLet},
    {"response", 0x6803001b, MemberKind::Get},
    {"EREG", 0, MemberKind::Method},
    {"SFXX", 0x6003002c, MemberKind::Method},
    {"End1", 0x6803001a, MemberKind::GetLet},
    {"End2", 0x68030019, MemberKind::GetLet},
    {"End3", 0x68030018, MemberKind::GetLet},
    {"ASTO", 0x6003002d, MemberKind::Method},
    {"SSTO", 0x6003002e, MemberKind::Method},
    {"SCUP", 0x6003002f, MemberKind::Method},
    {"ScreenControl", 0x60030030, MemberKind::Method},
    {"SCRF", 0x60030031, MemberKind::Method},
    {"PRCListControl", 0x60030032, MemberKind::Method},
    {"LPRC", 0x60030033, MemberKind::Method},
    {"KEYB", 0x60030034, MemberKind::Method},
    {"TimeOut", 0x68030017, MemberKind::GetLet},
    {"ResponseTime", 0x68030016, MemberKind::Get},
    {"AKID", 0x60030035, MemberKind::Method},
    {"InstrumentType", 0x68030015, MemberKind::Get},
    {"SoftwareVersion", 0x68030014, MemberKind::Get},
    {"Text", 0x68030013, MemberKind::GetLet},
    {"Rows", 0x68030012, MemberKind::GetLet},
    {"Cols", 0x68030011, MemberKind::GetLet},
    {"ScreenType", 0x68030010, MemberKind::GetLet},
    {"GraphicCompression", 0x6803000f, MemberKind::GetLet},
    {"CRSR", 0x60030036, MemberKind::Method},
    {"CursorOn", 0x6803000e, MemberKind::Get},
    {"CursorEdit", 0x6803000d, MemberKind::Get},
    {"CursorCX", 0x6803000c, MemberKind::Get},
    {"CursorCY", 0x6803000b, MemberKind::Get},
    {"LCFG", 0x60030037, MemberKind::Method},
    {"InstrumentConfiguration", 0x6803000a, MemberKind::Get},
    {"PRCList", 0x68030009, MemberKind::Get},
    {"LSAV", 0x60030038, MemberKind::Method},
    {"SAVPrcList", 0x68030008, MemberKind::Get},
    {"LDAT", 0x60030039, MemberKind::Method},
    {"LDHD", 0x6003003a, MemberKind::Method},
    {"Headers", 0x68030007, MemberKind::Get},
    {"PRCValue", 0x68030006, MemberKind::Get},
    {"Records", 0x68030005, MemberKind::Get},
    {"PRC", 0x68030004, MemberKind::Get},
    {"TextScreen", 0x68030003, MemberKind::Get},
    {"RawOutput", 0x6003003b, MemberKind::Method},
    {"RecordCount", 0x68030002, MemberKind::Get},
    {"StoragePRC", 0x68030001, MemberKind::GetLet},
    {"StorageDefs", 0x68030000, MemberKind::Get},
    {"Font", -512, MemberKind::GetLetSet},
};

// Help strings of the interface, exactly as object browsers show them.
struct Help {
    const char* name;
    const char* text;
};
// Only the members listed here have help text. memberHelp returns an empty string for any other
// name.
constexpr Help kHelp[] = {
    {"Complete", "Set to true when the last AREG is complete"},
    {"StationNumber", "The 1 digit station number of the instrument. Default = 4."},
    {"Channel1", "The ASCII code of the first digit of the two digit Channel Number. Default = 75."},
    {"Channel2", "The ASCII code of the second digit of the two digit Channel Number. Default = 48."},
    {"End1", "The ASCII Code of the first character in the response ending. Default = 13."},
    {"End2", "The ASCII Code of the second character in the response ending. Default = 10."},
    {"End3", "The ASCII Code of the third character in the response ending. Default = -1."},
    {"TimeOut", "Time in milliseconds to wait for a response from the instrument. Default = 3000."},
    {"Text", "The text to display on the text screen  when the control is in design mode or before the first "
             "screen update or refresh."},
    {"Rows", "The number of rows the instrument supports in text format."},
    {"Cols", "The number of text columns the instrument displays. "},
    {"ScreenType", "The type of screen. Graphic or Text."},
    {"GraphicCompression", "The type of graphic compression expected from the instrument."},
};

// Members that property browsers leave out.
constexpr const char* kHidden[] = {"ConnectionType",          "Complete", "ResponseTime", "InstrumentType",
                                   "SoftwareVersion",         "CursorOn", "CursorEdit",   "CursorCX",
                                   "InstrumentConfiguration", "PRCValue", "Records",      "PRC"};

// This is a linear search in interface order, and the first row with a matching id is returned. An
// unknown id gives nullptr, which Invoke reports as errNoSuchMember. Because EREG uses 0, a zero
// id is a real member and not a lookup failure.
const Member* memberById(int dispid) {
    for (const Member& member : kMembers)
        if (member.dispid == dispid)
            return &member;
    return nullptr;
}

// The arguments of one call, positional. A missing or empty argument takes the default of
// an optional parameter; a parameter that is not optional must be given.
class Arguments {
public:
    // The object keeps references to the caller's list and table row, not copies. It is only valid
    // while Invoke is running with those arguments.
    Arguments(const QVariantList& values, const Member& member) : m_values(values), m_member(member) {}

    // Fewer values than count is allowed, because missing ones fall to required() or a default.
    // More values than count throws errWrongArgumentCount. For example, two values passed to
    // SendData, which calls atMost(1), throw.
    void atMost(qsizetype count) const {
        if (m_values.size() > count)
            throw SondexError(
                errWrongArgumentCount,
                QStringLiteral("Wrong number of arguments for %1").arg(QLatin1String(m_member.name)));
    }
    // An index past the end and an invalid QVariant both count as absent. A host that passes an
    // empty variant for an optional parameter therefore gets the same default as one that leaves
    // the parameter out.
    bool given(qsizetype i) const { return i < m_values.size() && m_values[i].isValid(); }
    // An absent value throws errArgumentNotOptional with the member's name, so a method never sees
    // a null value for a parameter it needs.
    const QVariant& required(qsizetype i) const {
        if (!given(i))
            throw SondexError(errArgumentNotOptional,
                              QStringLiteral("Argument not optional: %1").arg(QLatin1String(m_member.name)));
        return m_values[i];
    }
    // An absent value gives an invalid QVariant, and the called member decides what that means.
    // EREG's second parameter is passed this way.
    QVariant value(qsizetype i) const { return given(i) ? m_values[i] : QVariant(); }
    // text, int16 and boolean all go through required(), so an absent value throws before any
    // conversion. int32 alone falls back to a default.
    QString text(qsizetype i) const { return convert::variantToText(required(i)); }
    // For example, PRCList called with no arguments reaches here with fallback vqDelimited and
    // passes that value on.
    int int32(qsizetype i, int fallback) const {
        return given(i) ? convert::variantToInt32(m_values[i]) : fallback;
    }
    qint16 int16(qsizetype i) const { return convert::variantToInt16(required(i)); }
    bool boolean(qsizetype i) const { return convert::variantToBool(required(i)); }
    // An absent value is not an error and yields nullptr. A present value must be a QObject
    // pointer type, which the meta-type flag shows. A string or a number throws errTypeMismatch.
    QObject* object(qsizetype i) const {
        if (!given(i))
            return nullptr;
        const QVariant& v = m_values[i];
        if (!(v.metaType().flags() & QMetaType::PointerToQObject))
            throw SondexError(
                errTypeMismatch,
                QStringLiteral("Type mismatch: %1 takes an object").arg(QLatin1String(m_member.name)));
        return v.value<QObject*>();
    }
    // The font is required, and only a variant whose meta-type is QFont is accepted. Any other
    // type, even one that could be converted to a font, throws errTypeMismatch.
    QFont font(qsizetype i) const {
        const QVariant& v = required(i);
        if (v.metaType().id() != QMetaType::QFont)
            throw SondexError(errTypeMismatch, QStringLiteral("Type mismatch: Font takes a font"));
        return v.value<QFont>();
    }

private:
    const QVariantList& m_values;
    const Member& m_member;
};

// The value is wrapped as qint16 so the variant keeps the 16-bit type and is not widened to int.
// Rows, Cols, CursorCX, CursorCY and RecordCount return their values through this.
QVariant int16Value(qint16 value) {
    return QVariant::fromValue(value);
}

} // namespace

// The names come out in kMembers order, which is the interface order.
QStringList VQSondex::memberNames() {
    QStringList names;
    for (const Member& member : kMembers)
        names.append(QLatin1String(member.name));
    return names;
}

// The name comparison ignores case, so "timeout" and "TimeOut" resolve to the same id. An unknown
// name gives nullopt.
std::optional<int> VQSondex::dispatchId(const QString& name) {
    for (const Member& member : kMembers)
        if (name.compare(QLatin1String(member.name), Qt::CaseInsensitive) == 0)
            return member.dispid;
    return std::nullopt;
}

// The name is matched without regard to case against kHelp only. A real member without an entry,
// such as SendData, gives an empty string.
QString VQSondex::memberHelp(const QString& name) {
    for (const Help& help : kHelp)
        if (name.compare(QLatin1String(help.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(help.text);
    return {};
}

// The name is matched without regard to case against kHidden. Any name not listed, including one
// that is not a member at all, reports false.
bool VQSondex::memberHidden(const QString& name) {
    for (const char* hidden : kHidden)
        if (name.compare(QLatin1String(hidden), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// An unknown name throws errNoSuchMember with the name in the message. A known name goes on to the
// id overload, so both entry points share the same checks.
QVariant VQSondex::Invoke(const QString& name, DispatchKind kind, const QVariantList& args) {
    const auto dispid = dispatchId(name);
    if (!dispid)
        throw SondexError(errNoSuchMember,
                          QStringLiteral("Object doesn't support this property or method: %1").arg(name));
    return Invoke(*dispid, kind, args);
}

// An unknown id throws before any arguments are read. A put is then handled and returns on its
// own. Every other kind falls through to the get/method switch below.
QVariant VQSondex::Invoke(int dispid, DispatchKind kind, const QVariantList& args) {
    const Member* member = memberById(dispid);
    if (!member)
        throw SondexError(errNoSuchMember,
                          QStringLiteral("Object doesn't support this property or method: %1").arg(dispid));
    // PropertyPut and PropertyPutRef both take this path. Any other DispatchKind is treated alike
    // as a read or a call.
    const bool put = kind == DispatchKind::PropertyPut || kind == DispatchKind::PropertyPutRef;
    if (put) {
        const bool settable = member->kind == MemberKind::GetLet || member->kind == MemberKind::GetLetSet;
        const bool byReference = kind == DispatchKind::PropertyPutRef;
        // For example, a by-value put on TimeOut (GetLet) passes, and a by-reference put on it
        // throws errReadOnly. Any put on ResponseTime (Get) also throws errReadOnly. A
        // by-reference put is accepted only for Font.
        if (!settable || (byReference && member->kind != MemberKind::GetLetSet))
            throw SondexError(errReadOnly,
                              QStringLiteral("Property is read-only: %1").arg(QLatin1String(member->name)));
        const Arguments a(args, *member);
        // A put takes exactly one value. Two values fail the count check, and none fails
        // required(0).
        a.atMost(1);
        const QVariant& value = a.required(0);
        // Each GetLet and GetLetSet row of kMembers has a case here, so a put that passed the
        // check above always reaches a setter.
        switch (dispid) {
        case 0x6803001e:
            setStationNumber(convert::variantToInt32(value));
            break;
        case 0x6803001d:
            setChannel1(convert::variantToInt32(value));
            break;
        case 0x6803001c:
            setChannel2(convert::variantToInt32(value));
            break;
        case 0x6803001a:
            setEnd1(convert::variantToInt32(value));
            break;
        case 0x68030019:
            setEnd2(convert::variantToInt32(value));
            break;
        case 0x68030018:
            setEnd3(convert::variantToInt32(value));
            break;
        case 0x68030017:
            setTimeOut(convert::variantToInt32(value));
            break;
        case 0x68030013:
            // Text, Rows and Cols go through the Arguments converters rather than variantToInt32.
            // Rows and Cols take a 16-bit value, and their setters ignore any value below 1.
            setText(a.text(0));
            break;
        case 0x68030012:
            setRows(a.int16(0));
            break;
        case 0x68030011:
            setCols(a.int16(0));
            break;
        case 0x68030010:
            setScreenType(convert::variantToInt32(value));
            break;
        case 0x6803000f:
            setGraphicCompression(convert::variantToInt32(value));
            break;
        case 0x68030001:
            // StoragePRC takes the variant as it arrives, with no conversion.
            setStoragePRC(value);
            break;
        // A by-reference put replaces the whole font through setFontObject. A by-value put goes
        // through letFont, which copies only the family names onto the control's current font, so
        // size and style are kept.
        case -512:
            if (byReference)
                setFontObject(a.font(0));
            else
                letFont(a.font(0));
            break;
        }
        // A put returns an empty variant whether or not the setter changed anything.
        return {};
    }

    // Methods and property reads share this switch, and the dispatch kind is not checked again. A
    // Get property can therefore also be reached as a method call.
    const Arguments a(args, *member);
    switch (dispid) {
    case 0x60030021:
        a.atMost(1);
        // The argument may be left out, in which case an empty string is passed.
        ParseResponse(a.given(0) ? a.text(0) : QString());
        return {};
    case 0x60030022:
        a.atMost(1);
        // CommControl accepts an absent object and then receives nullptr.
        return CommControl(a.object(0));
    case 0x60030023:
        a.atMost(1);
        SendData(a.text(0));
        return {};
    case 0x68030020:
        a.atMost(0);
        // ConnectionType is cast to int before being wrapped, so the host gets a plain integer
        // variant.
        return int(ConnectionType());
    case 0x60030028:
        a.atMost(1);
        return AREG(a.required(0));
    case 0x6803001f:
        a.atMost(0);
        return Complete();
    case 0x6803001e:
        a.atMost(0);
        return StationNumber();
    case 0x6803001d:
        a.atMost(0);
        return Channel1();
    case 0x6803001c:
        a.atMost(0);
        return Channel2();
    case 0x6803001b:
        a.atMost(0);
        return response();
    // Id 0 is EREG. The first argument is required. The second is optional and, when absent,
    // arrives as an invalid variant.
    case 0:
        a.atMost(2);
        return EREG(a.required(0), a.value(1));
    case 0x6003002c:
        a.atMost(1);
        return SFXX(a.required(0));
    case 0x6803001a:
        a.atMost(0);
        return End1();
    case 0x68030019:
        a.atMost(0);
        return End2();
    case 0x68030018:
        a.atMost(0);
        return End3();
    case 0x6003002d:
        a.atMost(2);
        // When the second argument is absent or empty, ASTO gets vqStart.
        return ASTO(a.required(0), a.int32(1, vqStart));
    case 0x6003002e:
        a.atMost(1);
        return SSTO(a.required(0));
    case 0x6003002f:
        a.atMost(0);
        return SCUP();
    case 0x60030030:
        a.atMost(1);
        ScreenControl(a.object(0));
        return {};
    case 0x60030031:
        a.atMost(0);
        return SCRF();
    case 0x60030032:
        a.atMost(1);
        PRCListControl(a.object(0));
        return {};
    case 0x60030033:
        a.atMost(0);
        return LPRC();
    case 0x60030034:
        a.atMost(1);
        return KEYB(a.text(0));
    case 0x68030017:
        a.atMost(0);
        return TimeOut();
    case 0x68030016:
        a.atMost(0);
        return ResponseTime();
    case 0x60030035:
        a.atMost(0);
        return AKID();
    case 0x68030015:
        a.atMost(0);
        return InstrumentType();
    case 0x68030014:
        a.atMost(0);
        return SoftwareVersion();
    case 0x68030013:
        a.atMost(0);
        return Text();
    case 0x68030012:
        a.atMost(0);
        return int16Value(Rows());
    case 0x68030011:
        a.atMost(0);
        return int16Value(Cols());
    case 0x68030010:
        a.atMost(0);
        return ScreenType();
    case 0x6803000f:
        a.atMost(0);
        return GraphicCompression();
    case 0x60030036:
        a.atMost(0);
        return CRSR();
    case 0x6803000e:
        a.atMost(0);
        return CursorOn();
    case 0x6803000d:
        a.atMost(0);
        return CursorEdit();
    case 0x6803000c:
        a.atMost(0);
        return int16Value(CursorCX());
    case 0x6803000b:
        a.atMost(0);
        return int16Value(CursorCY());
    case 0x60030037:
        a.atMost(0);
        return LCFG();
    case 0x6803000a:
        a.atMost(0);
        return InstrumentConfiguration();
    case 0x68030009:
        a.atMost(1);
        // PRCList, SAVPrcList, Records and StorageDefs default their list type to vqDelimited.
        // Headers and TextScreen do the same for the argument in that position.
        return PRCList(a.int32(0, vqDelimited));
    case 0x60030038:
        a.atMost(0);
        return LSAV();
    case 0x68030008:
        a.atMost(1);
        return SAVPrcList(a.int32(0, vqDelimited));
    case 0x60030039:
        a.atMost(0);
        return LDAT();
    case 0x6003003a:
        a.atMost(1);
        return LDHD(a.int16(0));
    case 0x68030007:
        a.atMost(2);
        // The header number is required and 16-bit. Only the list type may be omitted.
        return Headers(a.int16(0), a.int32(1, vqDelimited));
    case 0x68030006:
        a.atMost(0);
        return PRCValue();
    case 0x68030005:
        a.atMost(1);
        return Records(a.int32(0, vqDelimited));
    case 0x68030004:
        a.atMost(0);
        return PRC();
    case 0x68030003:
        a.atMost(2);
        // When no delimiter is given, lines are joined with "\n". A given delimiter is passed
        // through as a variant and turned into text only when the list type is vqDelimited.
        return TextScreen(a.int32(0, vqDelimited), a.given(1) ? a.value(1) : QVariant(QStringLiteral("\n")));
    case 0x6003003b:
        a.atMost(2);
        // Both RawOutput arguments are required, so omitting the boolean throws
        // errArgumentNotOptional.
        return RawOutput(a.text(0), a.boolean(1));
    case 0x68030002:
        a.atMost(0);
        return int16Value(RecordCount());
    case 0x68030001:
        a.atMost(0);
        return StoragePRC();
    case 0x68030000:
        a.atMost(1);
        return StorageDefs(a.int32(0, vqDelimited));
    case -512:
        a.atMost(0);
        return Font();
    }
    // Every id in kMembers has a case above. This line is reached only if a table row is added
    // without a matching case, and it reports that as errNoSuchMember.
    throw SondexError(errNoSuchMember,
                      QStringLiteral("Object doesn't support this property or method: %1").arg(dispid));
}

} // namespace sondex
