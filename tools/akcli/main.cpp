// akcli --port DEVICE [--settings 9600,n,8,1] [--station N] [--channel1 C --channel2 C]
//       [--timeout MS] COMMAND [ARG...]
//
// Opens the line, runs one protocol command and prints the reply word on the first line,
// then one Name=value line per result the command fills (lists joined with "|"). Exits 0
// when the reply word is "OK" (or, for SCRF, the byte count; for RawOutput, anything but
// "SE" or "Error"), 1 otherwise.
#include "platform/line/modemhangup.h"
#include "platform/line/serialline.h"
#include "protocol/akconvert.h"
#include "protocol/replywords.h"
#include "protocol/vqsondex.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>

using sondex::VQSondex;
using talvex::platform::ModemHangUp;
using talvex::platform::SerialLine;

namespace {

// Runs one AK protocol command from the command line and prints what came back. A static table
// maps each command word to its counts of required and optional arguments, a function that sends
// it through a VQSondex and returns the reply word, and an optional function that prints its
// results. The order in main is: check the options, open the line with openLine, create the
// control with station, channels and time-out, attach the line with CommControl, and only then run
// the command. Output holds the stdout and stderr streams that all printing shares. The control is
// destroyed before the line is released, and a modem hang-up is awaited in an event loop.
struct Output {
    QTextStream out{stdout};
    QTextStream err{stderr};
    void line(const QString& name, const QVariant& value) {
        QString text;
        if (value.metaType().id() == QMetaType::QStringList)
            text = value.toStringList().join(QLatin1Char('|'));
        else
            text = value.toString();
        // A string list is joined with '|', so {"A","B"} prints "Records=A|B"; any other value
        // goes through QVariant::toString.
        out << name << '=' << text << '\n';
    }
};

// A list result as an array, without the empty text after a final record ending.
QStringList records(const VQSondex& control) {
    QStringList list = control.Records(sondex::vqStringArray).toStringList();
    // Only one trailing empty entry is dropped: {"a","b",""} becomes {"a","b"}, while {"a","",""}
    // keeps one empty entry.
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list;
}

// A channel character given as the character itself ("K") or as its code ("75").
bool channelCode(const QString& text, int* code) {
    // A single character is taken as its own code, so "K" gives 75 and "7" gives 55 rather than 7;
    // a code below 10 can't be given this way.
    if (text.size() == 1) {
        *code = text.at(0).unicode();
        return *code <= 255;
    }
    bool ok = false;
    *code = text.toInt(&ok);
    // Longer text must be a decimal number from 0 to 255, so "75" gives 75, while "-1", "256" and
    // "7a" are rejected.
    return ok && *code >= 0 && *code <= 255;
}

// run returns the reply word; results may be empty, and then nothing follows the reply except the
// error and time lines that main adds.
struct Command {
    int arguments; // required
    int optional;
    std::function<QString(VQSondex&, const QStringList&)> run;
    std::function<void(const VQSondex&, const QStringList&, Output&)> results;
};

// Built once on the first call. The keys are upper case and main upper-cases the typed word, so
// "keyb" and "RawOutput" both match.
const std::map<QString, Command>& commands() {
    using sondex::vqStringArray;
    static const std::map<QString, Command> table{
        {"AKID",
         {0, 0, [](VQSondex& c, const QStringList&) { return c.AKID(); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("InstrumentType", c.InstrumentType());
              o.line("SoftwareVersion", c.SoftwareVersion());
          }}},
        {"AREG",
         {1, 0, [](VQSondex& c, const QStringList& a) { return c.AREG(a[0]); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("PRC", c.PRC());
              o.line("PRCValue", c.PRCValue());
          }}},
        {"EREG",
         {2, 0, [](VQSondex& c, const QStringList& a) { return c.EREG(a[0], a[1]); },
          [](const VQSondex& c, const QStringList&, Output& o) { o.line("PRC", c.PRC()); }}},
        {"SFXX", {1, 0, [](VQSondex& c, const QStringList& a) { return c.SFXX(a[0]); }, {}}},
        {"ASTO",
         {1, 1,
          [](VQSondex& c, const QStringList& a) {
              // A non-numeric second argument becomes 0 through toInt; without one, vqStart is
              // used.
              return c.ASTO(a[0], a.size() > 1 ? a[1].toInt() : sondex::vqStart);
          },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("RecordCount", c.RecordCount());
              o.line("Records", records(c));
          }}},
        {"SSTO", {1, 0, [](VQSondex& c, const QStringList& a) { return c.SSTO(a[0]); }, {}}},
        {"KEYB", {1, 0, [](VQSondex& c, const QStringList& a) { return c.KEYB(a[0]); }, {}}},
        {"SCUP",
         {0, 0, [](VQSondex& c, const QStringList&) { return c.SCUP(); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("TextScreen", c.TextScreen(vqStringArray));
          }}},
        {"SCRF",
         {0, 0, [](VQSondex& c, const QStringList&) { return c.SCRF(); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("TextScreen", c.TextScreen(vqStringArray));
          }}},
        {"CRSR",
         {0, 0, [](VQSondex& c, const QStringList&) { return c.CRSR(); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("CursorOn", c.CursorOn());
              o.line("CursorEdit", c.CursorEdit());
              o.line("CursorCX", c.CursorCX());
              o.line("CursorCY", c.CursorCY());
          }}},
        {"LCFG",
         {0, 0, [](VQSondex& c, const QStringList&) { return c.LCFG(); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("InstrumentConfiguration", c.InstrumentConfiguration());
          }}},
        {"LSAV",
         {0, 0, [](VQSondex& c, const QStringList&) { return c.LSAV(); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("SAVPrcList", c.SAVPrcList(vqStringArray));
          }}},
        {"LDAT",
         {0, 0, [](VQSondex& c, const QStringList&) { return c.LDAT(); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("StoragePRC", c.StoragePRC());
              o.line("StorageDefs", c.StorageDefs(vqStringArray));
          }}},
        {"LDHD",
         {1, 0, [](VQSondex& c, const QStringList& a) { return c.LDHD(a[0].toShort()); },
          [](const VQSondex& c, const QStringList& a, Output& o) {
              // The index is parsed again from the arguments, and headers are printed only for 0
              // to 10; other indexes print just the reply.
              const qint16 index = a[0].toShort();
              if (index >= 0 && index <= 10)
                  o.line("Headers", c.Headers(index, vqStringArray));
          }}},
        {"LPRC",
         {0, 0, [](VQSondex& c, const QStringList&) { return c.LPRC(); },
          [](const VQSondex& c, const QStringList&, Output& o) {
              o.line("PRCList", c.PRCList(vqStringArray));
          }}},
        // Unframed text, as a host sends a modem or connection command; without WAIT (or
        // WAIT 0) it returns at once.
        {"RAWOUTPUT",
         {1,
          1,
          [](VQSondex& c, const QStringList& a) {
              // Without a second argument the call does not wait.
              const bool wait = a.size() > 1 && sondex::convert::variantToBool(a[1]);
              return c.RawOutput(a[0], wait).toString();
          },
          {}}},
    };
    return table;
}

// Waits for a modem line to connect; a serial port is open at once or not at all.
bool openLine(SerialLine& line) {
    line.setPortOpen(true);
    // The wait allows the line's dial time-out plus ten seconds, so a dial time-out of 30000 ms
    // gives 40000 ms in all.
    const QDeadlineTimer deadline(line.DialTimeOut() + 10000);
    while (!line.PortOpen() && !deadline.hasExpired()) {
        const QString status = line.PortStatus();
        // Any other status means the open has failed or finished, so the loop stops without
        // waiting for the deadline.
        if (!status.startsWith(QLatin1String("Initializing")) && !status.startsWith(QLatin1String("Dialing")))
            break;
        // Events are processed because the modem's progress comes through them; the short sleep
        // keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return line.PortOpen();
}

} // namespace

int main(int argc, char** argv) {
    // An offscreen platform lets the tool run without a display unless the caller chose a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Without a runtime folder Qt warns on every run before falling back to one of its own;
    // a private one for this run keeps the output to the reply.
    std::optional<QTemporaryDir> runtimeFolder;
    // The folder is created only when the variable is unset; the optional lives until main
    // returns, so the folder lasts the whole run.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeFolder.emplace().isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder->path()));
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("akcli"));
    Output io;

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Runs one AK protocol command and prints the reply word, then the results as Name=value lines.\n"
        "Commands: AKID, AREG PRC, EREG PRC VALUE, SFXX CODE, ASTO N [TYPE], SSTO ACTION, KEYB KEYS, "
        "SCUP, SCRF, CRSR, LCFG, LSAV, LDAT, LDHD INDEX, LPRC, RawOutput TEXT [WAIT].\n"
        "A channel is one character (K) or a character code (75)."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Serial device or modem entry."),
                                  QStringLiteral("DEVICE"));
    const QCommandLineOption settings(QStringLiteral("settings"), QStringLiteral("Line settings."),
                                      QStringLiteral("SETTINGS"), QStringLiteral("9600,n,8,1"));
    const QCommandLineOption station(QStringLiteral("station"), QStringLiteral("Station number 0-9."),
                                     QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption channel1(QStringLiteral("channel1"), QStringLiteral("First channel character."),
                                      QStringLiteral("C"), QStringLiteral("K"));
    const QCommandLineOption channel2(QStringLiteral("channel2"), QStringLiteral("Second channel character."),
                                      QStringLiteral("C"), QStringLiteral("0"));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     QStringLiteral("Allowed silence in milliseconds."), QStringLiteral("MS"),
                                     QStringLiteral("3000"));
    parser.addOptions({port, settings, station, channel1, channel2, timeout});
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("The command word."),
                                 QStringLiteral("COMMAND [ARG...]"));
    parser.process(app);

    const QStringList positional = parser.positionalArguments();
    // The port is required, as is a command word; if either is missing the help text goes to
    // stderr and the exit code is 1.
    if (!parser.isSet(port) || positional.isEmpty()) {
        io.err << parser.helpText();
        return 1;
    }
    const QString word = positional.first().toUpper();
    const QStringList arguments = positional.mid(1);
    const auto found = commands().find(word);
    // For example ASTO takes one required and one optional argument, so "ASTO 5 1 2" is rejected
    // here before any line is opened.
    if (found == commands().end() || arguments.size() < found->second.arguments ||
        arguments.size() > found->second.arguments + found->second.optional) {
        io.err << "akcli: unknown command or wrong number of arguments: " << positional.join(QLatin1Char(' '))
               << '\n';
        return 1;
    }
    bool stationOk = false;
    bool timeoutOk = false;
    const int stationNumber = parser.value(station).toInt(&stationOk);
    const int timeoutMs = parser.value(timeout).toInt(&timeoutOk);
    int code1 = 0;
    int code2 = 0;
    // The station must parse and lie in 0-9, the time-out must be a positive number, and both
    // channels must give codes from 0 to 255.
    if (!stationOk || stationNumber < 0 || stationNumber > 9 || !timeoutOk || timeoutMs <= 0 ||
        !channelCode(parser.value(channel1), &code1) || !channelCode(parser.value(channel2), &code2)) {
        io.err << "akcli: bad station, channel or time-out\n";
        return 1;
    }

    SerialLine line;
    line.setSettings(parser.value(settings));
    line.setCommport(parser.value(port));
    line.setHandShaking(0);
    line.setSThreshold(0);
    line.setRThreshold(1);
    // On failure the line's last status is printed to explain why.
    if (!openLine(line)) {
        io.err << "akcli: cannot open " << parser.value(port) << ": " << line.PortStatus() << '\n';
        return 1;
    }

    // The station, both channel codes and the silence time-out reach the control only through this
    // property bag.
    std::unique_ptr<VQSondex> control(VQSondex::create(sondex::PropertyBag{{"StationNumber", stationNumber},
                                                                           {"Channel1", code1},
                                                                           {"Channel2", code2},
                                                                           {"g_Timeout", timeoutMs}}));
    // The line must be attached before the command runs, since the control sends and receives
    // through it.
    control->CommControl(&line);
    QString reply;
    try {
        // A SondexError thrown by the command prints its description to stderr, and the tool exits
        // 1 without printing a reply.
        reply = found->second.run(*control, arguments);
    } catch (const sondex::SondexError& error) {
        io.err << "akcli: " << error.description() << '\n';
        return 1;
    }
    // Success is the OK word; for SCRF, a reply of a space then digits, such as " 480"; for
    // RAWOUTPUT, any reply but the syntax-error or error word.
    const bool ok = reply == sondex::replywords::Ok ||
                    (word == QLatin1String("SCRF") &&
                     QRegularExpression(QStringLiteral("^ \\d+$")).match(reply).hasMatch()) ||
                    (word == QLatin1String("RAWOUTPUT") && reply != sondex::replywords::SyntaxError &&
                     reply != sondex::replywords::Error);
    io.out << reply << '\n';
    // Results are printed only when the command succeeded and the command has a results function.
    if (ok && found->second.results)
        found->second.results(*control, arguments, io);
    // Printed whenever the reply is the error word, as "number description", after any results.
    if (reply == sondex::replywords::Error)
        io.line(
            QStringLiteral("LastError"),
            QStringLiteral("%1 %2").arg(control->LastError().number).arg(control->LastError().description));
    // The response time is printed on every run that gets a reply, whether or not it succeeded.
    io.line(QStringLiteral("ResponseTime"), control->ResponseTime());
    io.out.flush();
    // The control is destroyed first so that it no longer uses the line when the line is released.
    control.reset();
    // A false return means a modem call is still ending; the loop runs until whenAllEnded reports
    // that every call has ended.
    if (!line.releaseLine()) {
        // A modem call ends through events: the tool stays until the modem has left it.
        QEventLoop hangingUp;
        ModemHangUp::whenAllEnded([&hangingUp] { hangingUp.quit(); });
        hangingUp.exec();
    }
    // The exit code follows the same success rule used for the results, and not whether the
    // hang-up went well.
    return ok ? 0 : 1;
}
