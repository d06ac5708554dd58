// A sweep of seeded random cases against the download's promise: every stored record arrives
// exactly once, or the failure is named. Each case is one instrument (any of the twelve
// models) on the simulator over a pseudo-terminal, a store of 0 to 45 records (runs of equal
// records, one-field records), a pointer where a case puts it, faults on chosen ASTO, SSTO and
// EREG requests (unanswered, never heard, late, garbled, another station's, this station's
// SE, noise, pieces with gaps, the line dropped), records stored meanwhile, and what the
// operator presses: Start; Start then Continue; Start then Continue in a new window; Continue
// in a new window; Continue after the program was started again; an Abort at some request; an
// unattended night cut off at some request as a power cut cuts it, and the next night in the
// program started again on the disk as the cut left it.
// The windows keep where the pointer stands in the program's store book, over a settings
// database of the case's own, so that a Continue in a new window or after a new start of the
// program reads on from what the earlier window learned. The control's time-out is its least
// (1000 ms).
//
//   faultsweep [--cases N] [--seconds S] [--seed X] [--jobs J] [--model M] [--details]
//   faultsweep --case "model=5125 kind=0 records=25 pointer=25 line=serial steps=start
//   faults=ASTO#2:noReply*2" [--details]
//
// The sweep runs the cases with seeds X, X+1, ... (X default: from the time), each in a
// process of its own that is handed the case's text form, J at a time (default 1), until N
// cases (default 100) have run or S seconds have passed. One line per case: its seed, what
// each step ended with, the verdict and the case in the form --case reads back (--seed X
// --cases 1 runs the case of one seed again); a case that broke the promise is followed by
// its grid rows, saved file, messages, log and the requests the instrument saw. The last
// lines count the verdicts. A finding marked "beyond-reach" is one the engine cannot keep
// (its reason is given). Exit 0 when no case broke the promise, 1 otherwise, 2 for bad
// arguments.
#include "bench/support/windowrig.h"
#include "sweepcase.h"
#include "sweeprun.h"
#include "verdict.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

using namespace talvex::faultsweep;

// A case process that runs longer than this has hung.
constexpr int kCaseBoundMs = 900000;

struct Options {
    int cases = 100;
    int seconds = 0; // 0: no bound but the count
    quint64 seed = 0;
    bool seedGiven = false;
    int jobs = 1;
    QString model;
    QString caseText; // one case in its text form, run in this process
    bool details = false;
};

void usage() {
    std::fprintf(stderr,
                 "usage: faultsweep [--cases N] [--seconds S] [--seed X] [--jobs J] [--model M] [--details]\n"
                 "       faultsweep --case TEXT [--details]\n");
}

void print(const QString& text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// One case in this process: its line, and its details where it broke the promise.
int runOne(int argc, char** argv, const Options& options) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's own warnings name every lost read: the verdict says what matters.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false;*.warning=false");
    QTemporaryDir home;
    qputenv("TALVEX_HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    talvex::platform::redirectUserSettings(QDir(home.path()).filePath(QStringLiteral("settings")));
    talvex::bench::WindowRig rig;

    QString error;
    const std::optional<SweepCase> parsed = parseCase(options.caseText, &error);
    if (!parsed) {
        std::fprintf(stderr, "faultsweep: %s\n", qPrintable(error));
        return 2;
    }
    const SweepCase& c = *parsed;
    const CaseRecord record = runCase(c);
    const Verdict verdict = judge(c, record);
    print(QStringLiteral("case seed=%1 verdict=%2 outcome=[%3] %4")
              .arg(c.seed)
              .arg(verdict.summary(), verdict.outcomes.join(QLatin1String("; ")), c.text()));
    for (const Finding& f : verdict.findings)
        print(QStringLiteral("  finding step %1 %2%3: %4")
                  .arg(f.step + 1)
                  .arg(f.code, f.beyondReach ? QStringLiteral(" (beyond reach)") : QString(), f.detail));
    if (!verdict.clean() || options.details)
        print(caseDetails(c, record));
    return verdict.brokenPromise() ? 1 : 0;
}

// The sweep: case processes, `jobs` at a time.
class Sweep {
public:
    explicit Sweep(const Options& options) : m_options(options) { m_clock.start(); }

    void start() {
        for (int i = 0; i < m_options.jobs; ++i)
            launch();
        if (m_running == 0)
            finish();
    }

private:
    bool moreToRun() const {
        if (m_launched >= m_options.cases)
            return false;
        return m_options.seconds <= 0 || m_clock.elapsed() < qint64(m_options.seconds) * 1000;
    }

    void launch() {
        if (!moreToRun())
            return;
        const quint64 seed = m_options.seed + quint64(m_launched++);
        // The case goes by its text form: what the sweep prints is exactly what ran.
        const QString text = QStringLiteral("seed=%1 ").arg(seed) + randomCase(seed, m_options.model).text();
        QStringList arguments{QStringLiteral("--case"), text};
        if (m_options.details)
            arguments << QStringLiteral("--details");
        auto* child = new QProcess;
        ++m_running;
        auto* bound = new QTimer(child);
        bound->setSingleShot(true);
        QObject::connect(bound, &QTimer::timeout, child, [child] { child->kill(); });
        QObject::connect(child, &QProcess::finished,
                         [this, child, seed](int code, QProcess::ExitStatus status) {
                             ended(*child, seed, code, status);
                             child->deleteLater();
                             --m_running;
                             launch();
                             if (m_running == 0)
                                 finish();
                         });
        child->start(QCoreApplication::applicationFilePath(), arguments);
        bound->start(kCaseBoundMs);
    }

    void ended(QProcess& child, quint64 seed, int code, QProcess::ExitStatus status) {
        const QString out = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
        const QString err = QString::fromLocal8Bit(child.readAllStandardError()).trimmed();
        QString verdict = QStringLiteral("ok");
        if (status != QProcess::NormalExit || code > 1) {
            verdict = QStringLiteral("PROCESS-FAILED");
            print(QStringLiteral("case seed=%1 verdict=PROCESS-FAILED exit=%2 crashed=%3")
                      .arg(seed)
                      .arg(code)
                      .arg(status == QProcess::CrashExit));
            if (!out.isEmpty())
                print(out);
            print(err.right(4000));
        } else {
            print(out);
            const qsizetype at = out.indexOf(QLatin1String("verdict="));
            verdict = out.mid(at + 8, out.indexOf(u' ', at) - at - 8);
        }
        ++m_verdicts[verdict];
        if (code != 0 || status != QProcess::NormalExit)
            m_broken << QString::number(seed);
    }

    void finish() {
        QStringList counts;
        for (auto it = m_verdicts.cbegin(); it != m_verdicts.cend(); ++it)
            counts << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        print(QStringLiteral("sweep seed=%1 cases=%2 seconds=%3 verdicts: %4")
                  .arg(m_options.seed)
                  .arg(m_launched)
                  .arg(m_clock.elapsed() / 1000)
                  .arg(counts.join(u' ')));
        print(QStringLiteral("sweep broke the promise in %1 cases: %2")
                  .arg(m_broken.size())
                  .arg(m_broken.isEmpty() ? QStringLiteral("-") : m_broken.join(u',')));
        QCoreApplication::exit(m_broken.isEmpty() ? 0 : 1);
    }

    Options m_options;
    QElapsedTimer m_clock;
    int m_launched = 0;
    int m_running = 0;
    QMap<QString, int> m_verdicts;
    QStringList m_broken;
};

int runSweep(int argc, char** argv, const Options& options) {
    QCoreApplication app(argc, argv);
    Sweep sweep(options);
    QTimer::singleShot(0, [&sweep] { sweep.start(); });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--details") {
            options.details = true;
            continue;
        }
        const QByteArray value = i + 1 < argc ? QByteArray(argv[++i]) : QByteArray();
        bool ok = !value.isEmpty();
        if (arg == "--cases")
            options.cases = value.toInt(&ok);
        else if (arg == "--seconds")
            options.seconds = value.toInt(&ok);
        else if (arg == "--jobs")
            options.jobs = value.toInt(&ok);
        else if (arg == "--model")
            options.model = QString::fromLatin1(value);
        else if (arg == "--seed") {
            options.seed = value.toULongLong(&ok);
            options.seedGiven = true;
        } else if (arg == "--case")
            options.caseText = QString::fromLatin1(value);
        else
            ok = false;
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (options.cases < 1 || options.jobs < 1 || options.seconds < 0 ||
        (!options.model.isEmpty() && !sweepModels().contains(options.model))) {
        usage();
        return 2;
    }
    if (!options.caseText.isEmpty())
        return runOne(argc, argv, options);
    if (!options.seedGiven)
        options.seed = quint64(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000007ULL;
    return runSweep(argc, argv, options);
}
