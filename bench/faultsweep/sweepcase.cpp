/*
 * Makes random fault-sweep cases from a seed, writes a case as one line of blank-separated keys,
 * and reads such a line back. Every draw goes through one Dice seeded once, so a seed fixes the
 * whole case only while randomCase makes the same draws in the same order; adding, removing or
 * reordering a draw changes every case a seed gives. storedRecords and appendedRecords turn a
 * case's numbers into record bytes. parseCase reads the keys SweepCase::text writes, and readFault
 * and readSteps read the words that faultText and stepText write.
 */
#include "sweepcase.h"

#include "windows/framework/profile/windowprofile.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <random>

namespace talvex::faultsweep {

namespace {

constexpr int kTimeOutMs = 1000; // the control's least time-out, which the sweep uses
// Largest store a case draws. storeSize's edge sizes are clamped to 0..kMostRecords, though they
// span only 9..41.
constexpr int kMostRecords = 45;

// Bytes before a reply's STX: line noise, another station's whole reply, a frame cut short.
const QList<QPair<QByteArray, QByteArray>> kGarbage = {
    {"junk", QByteArray("\x7f?#x", 4)},
    {"frame", QByteArray("\x02") + "5ASTO 0 0" + "\x03\r\n"},
    {"stx", QByteArray("\x02") + "4AS"},
};

// Holds the one generator a case draws from. Its sequence depends only on the seed, so the same
// seed with the same calls gives the same case.
class Dice {
public:
    explicit Dice(quint64 seed) : m_rng(seed) {}
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    // A roll of 1..100 at or under percent: chance(35) is true for 35 of the 100 rolls.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // An index chosen by weight.
    int weighted(std::initializer_list<int> weights) {
        // Rolls 0..total-1, then subtracts weights until the roll falls inside one. For {10, 40,
        // 30, 20} a roll of 45 passes index 0 (45 - 10 = 35), and 35 < 40 picks index 1. A weight
        // of 0 is never picked, because roll < 0 never holds.
        int total = 0;
        for (int w : weights)
            total += w;
        int roll = between(0, total - 1);
        int index = 0;
        for (int w : weights) {
            if (roll < w)
                return index;
            roll -= w;
            ++index;
        }
        // Not reached while total > 0, since the roll is always below total.
        return index - 1;
    }

private:
    std::mt19937_64 m_rng;
};

// 35 of 100 cases get a size within one of 10, 20, 30 or 40. For example 10 * 3 + (-1) gives 29.
// The rest get any size from 0 to kMostRecords.
int storeSize(Dice& dice) {
    // Sizes at a batch's edge, where a lost batch and the empty reads behind it meet.
    if (dice.chance(35))
        return std::clamp(10 * dice.between(1, 4) + dice.between(-1, 1), 0, kMostRecords);
    return dice.between(0, kMostRecords);
}

// Gives each fault one shape. The weights total 86, so noReply comes 14 times in 86.
aksim::Fault randomFault(Dice& dice) {
    aksim::Fault f;
    switch (dice.weighted({14, 10, 10, 6, 7, 7, 5, 7, 8, 6, 6})) {
    case 0:
        f.noReply = true;
        break;
    case 1:
        f.unheard = true;
        break;
    case 2:
        // 1100 to 3500 ms, always past kTimeOutMs.
        f.delayMs = kTimeOutMs + dice.between(100, 2500); // answered after the time-out
        break;
    case 3:
        f.missingFields = dice.between(1, 2);
        break;
    case 4:
        f.station = dice.chance(50) ? 5 : 7;
        break;
    case 5:
        f.syntaxError = true;
        f.station = 7;
        break;
    case 6:
        f.syntaxError = true;
        break;
    case 7:
        // One of kGarbage's byte strings. faultText names it again by comparing bytes.
        f.garbageBefore = kGarbage[dice.between(0, int(kGarbage.size()) - 1)].second;
        break;
    case 8:
        f.chunkSize = dice.between(1, 20);
        f.chunkGapMs = dice.between(0, 1500);
        break;
    case 9:
        f.trickleMs = dice.between(200, 900);
        // A trickled reply stops short half the time.
        f.noReply = dice.chance(50);
        break;
    default:
        // Index 10, the last weight.
        f.dropLine = true;
        f.delayMs = dice.between(0, 500);
        break;
    }
    return f;
}

// The weights total 100. A lone start is the likeliest, at 26 of 100. Cases 3 and 5 have no start
// step, so their first window continues from the case's pointer.
QList<Step> randomSteps(Dice& dice) {
    // Members in the order start, newWindow, restarted. A restarted step also sets newWindow, as
    // readSteps does for "restart-".
    const Step start{true, false, false};
    const Step onward{false, false, false};
    const Step newWindow{false, true, false};
    const Step restarted{false, true, true};
    switch (dice.weighted({26, 20, 16, 16, 5, 6, 6, 5})) {
    case 0:
        return {start};
    case 1:
        return {start, onward};
    case 2:
        return {start, newWindow};
    case 3:
        return {onward};
    case 4:
        return {start, onward, newWindow};
    case 5:
        return {onward, onward};
    case 6:
        return {start, restarted};
    default:
        return {start, newWindow, restarted};
    }
}

QString stepText(const Step& step) {
    // restarted is tested before newWindow, so a restarted step prints "restart-" although
    // newWindow is also true.
    const QLatin1String window(step.restarted ? "restart-" : step.newWindow ? "new-" : "");
    return window + QLatin1String(step.start ? "start" : "continue");
}

} // namespace

const QStringList& sweepModels() {
    static const QStringList models = {"3310",    "3315", "3350", "5110", "5120FRM", "5120D",
                                       "5120HUB", "5125", "5130", "6610", "6630",    "6650"};
    return models;
}

// When model is given, the model draw is skipped. The same seed with and without a model therefore
// draws everything after it differently.
SweepCase randomCase(quint64 seed, const QString& model) {
    Dice dice(seed);
    SweepCase c;
    c.seed = seed;
    c.model = model.isEmpty() ? sweepModels().at(dice.between(0, int(sweepModels().size()) - 1)) : model;
    const windows::WindowProfile* profile = windows::windowProfile(c.model);
    const QList<int>& kinds = profile->coverage.download;
    // A model whose kind sub-tab is always shown gets its first kind, with no draw.
    c.kind = profile->coverage.downloadShownSubTab ? kinds.first()
                                                   : kinds.at(dice.between(0, int(kinds.size()) - 1));
    c.records = storeSize(dice);
    // Runs need at least two records. One time in five the whole store is one run, 0..records-1.
    // Otherwise one or two runs start anywhere but the last record.
    if (c.records > 1 && dice.chance(25)) {
        if (dice.chance(20)) {
            c.equal.append({0, c.records - 1});
        } else {
            for (int runs = dice.between(1, 2); runs > 0; --runs) {
                const int a = dice.between(0, c.records - 2);
                // Clamped to the last index: with 10 records, a = 8 and a draw of 6 give 8-9. Runs
                // may overlap.
                c.equal.append({a, std::min(c.records - 1, a + dice.between(1, 6))});
            }
        }
    }
    // Lone records are drawn only for profiles that skip records without a separator. Up to four
    // indices are drawn; a repeat is dropped, and the list is sorted.
    if (profile->download.skipsRecordsWithoutSeparator && c.records > 0 && dice.chance(40)) {
        for (int n = dice.between(1, 4); n > 0; --n) {
            const int i = dice.between(0, c.records - 1);
            if (!c.lone.contains(i))
                c.lone.append(i);
        }
        std::sort(c.lone.begin(), c.lone.end());
    }
    c.steps = randomSteps(dice);
    if (c.steps.first().start) {
        // Usually where the last download left it: at the end.
        const int roll = dice.weighted({50, 25, 25});
        // Half the time the pointer sits at the end (records), a quarter of the time at 0, and
        // otherwise anywhere from 0 to records.
        c.pointer = roll == 0 ? c.records : roll == 1 ? 0 : dice.between(0, c.records);
    } else {
        c.pointer = dice.chance(20) ? 0 : dice.between(0, c.records);
    }
    const bool watched = profile->download.reconnectLimit > 0;
    // Modem lines are likelier, 40 of 100, where the profile has a reconnect limit.
    c.modem = dice.chance(watched ? 40 : 15);
    c.unattended = dice.chance(30);
    // 0 leaves the instrument unpaced.
    c.baud = dice.chance(30) ? 9600 : 0;

    // EREG faults are drawn only when this holds. Its weight is 0 otherwise, and the non-noisy
    // branch has only two words.
    const bool selects = !profile->coverage.downloadShownSubTab;
    // Now and then a noisy line: many faults, most on the pointer moves that follow a lost read.
    const bool noisy = dice.chance(30);
    // A quiet case has 0 to 3 faults, with 1 the likeliest at 40 of 100.
    const int faults = noisy ? dice.between(3, 6) : dice.weighted({10, 40, 30, 20});
    for (int i = 0; i < faults; ++i) {
        PlannedFault planned;
        const int word = noisy     ? dice.weighted({45, 55, selects ? 5 : 0})
                         : selects ? dice.weighted({65, 22, 13})
                                   : dice.weighted({75, 25});
        planned.command = word == 0 ? "ASTO" : word == 1 ? "SSTO" : "EREG";
        // Bounds the request number a fault names. For ASTO with 25 records it is 25 / 10 + 4 = 6.
        // For SSTO it is 7 on a noisy line and 4 otherwise. For EREG it is the step count.
        const int most = word == 0 ? c.records / 10 + 4 : word == 1 ? (noisy ? 7 : 4) : int(c.steps.size());
        planned.occurrence = dice.between(1, most);
        // 1 to 3 requests in a row, weighted 70/20/10.
        planned.times = dice.weighted({70, 20, 10}) + 1;
        planned.fault = randomFault(dice);
        // One fault per request: which of two would meet it is the simulator's choice.
        const bool overlaps = std::any_of(c.faults.begin(), c.faults.end(), [&](const PlannedFault& f) {
            // Two faults on one word overlap when their ranges [occurrence, last] meet. ASTO#2*2
            // (2..3) and ASTO#3 meet, so the later one is dropped. Its draws were still made, so a
            // case can hold fewer faults than it drew.
            return f.command == planned.command && f.occurrence <= planned.last() &&
                   planned.occurrence <= f.last();
        });
        if (!overlaps)
            c.faults.append(planned);
    }
    const bool drops =
        std::any_of(c.faults.begin(), c.faults.end(), [](const PlannedFault& f) { return f.fault.dropLine; });
    // A restore time is drawn only with a dropLine fault on a serial line. Otherwise restoreMs
    // stays -1.
    if (drops && !c.modem && dice.chance(50))
        c.restoreMs = dice.between(300, 5000);
    if (dice.chance(20)) {
        Appended more;
        more.count = dice.between(1, 12);
        more.same = dice.chance(20);
        // beforeStep counts from 1, so step 2 needs at least two steps. Otherwise the records come
        // after request 2 to 20.
        if (c.steps.size() > 1 && dice.chance(40))
            more.beforeStep = 2;
        else
            more.afterRequest = dice.between(2, 20);
        c.appended.append(more);
    }
    if (dice.chance(12)) {
        AbortPlan abort;
        const int word = dice.weighted({60, 20, 20});
        // An empty command means any word, and text writes it as ANY.
        abort.command = word == 0 ? "ASTO" : word == 1 ? "SSTO" : "";
        abort.occurrence = dice.between(1, 4);
        // At once, while the request is in flight, or later, in a wait that follows.
        abort.delayMs = dice.chance(50) ? 0 : dice.between(0, 1500);
        c.abort = abort;
    }
    // A night cut off, and the next night in the program started again: unattended, where
    // records count once they are in the night's file.
    if (c.unattended && !c.modem && dice.chance(50)) {
        CutPlan cut;
        const int word = dice.weighted({70, 20, selects ? 10 : 0});
        cut.command = word == 0 ? "ASTO" : word == 1 ? "SSTO" : "EREG";
        // The bound uses the step count before the extra step below is appended. ASTO's bound is
        // records / 10 + 3.
        cut.occurrence = dice.between(1, word == 0 ? c.records / 10 + 3 : int(c.steps.size()) + 1);
        c.cut = cut;
        // A restarted window that continues, so the run goes on after the cut.
        c.steps.append(Step{false, true, true});
    }
    return c;
}

// Runs are copied first, in list order, so a later run copies record a as earlier runs left it.
// Lone records are replaced after the runs, so a lone index wins over a run. Indices past the list
// are ignored; this matters for parsed cases.
QList<QByteArray> storedRecords(const SweepCase& c) {
    QList<QByteArray> records = aksim::generateRecords({c.records, "{date},{time},{i},{seq:3}"});
    for (const auto& [a, b] : c.equal)
        for (int i = a + 1; i <= b && i < records.size(); ++i)
            records[i] = records[a];
    for (int i : c.lone)
        if (i < records.size())
            records[i] = "lone" + QByteArray::number(i);
    return records;
}

// With an empty store, "same" falls through to fresh records. These are numbered on from
// stored.size() under a later start stamp.
QList<QByteArray> appendedRecords(const QList<QByteArray>& stored, const Appended& a) {
    if (a.same && !stored.isEmpty())
        return QList<QByteArray>(a.count, stored.last());
    // From another day, so that they equal none stored before.
    return aksim::generateRecords(
        {a.count, "{date},{time},{i},{seq:3}", int(stored.size()), "02/05/2026 00:00:00"});
}

// Members come in a fixed order, joined by '+'. An all-default fault gives an empty string.
// Garbage bytes matching no kGarbage entry give no member.
QString faultText(const aksim::Fault& f) {
    QStringList members;
    if (f.noReply)
        members << QStringLiteral("noReply");
    if (f.unheard)
        members << QStringLiteral("unheard");
    if (f.dropLine)
        members << QStringLiteral("dropLine");
    if (f.delayMs > 0)
        members << QStringLiteral("delay=%1").arg(f.delayMs);
    if (f.chunkSize > 0)
        members << QStringLiteral("chunk=%1/%2").arg(f.chunkSize).arg(f.chunkGapMs);
    if (f.syntaxError)
        members << QStringLiteral("se");
    if (f.station >= 0)
        members << QStringLiteral("station=%1").arg(f.station);
    if (f.missingFields > 0)
        members << QStringLiteral("fields=%1").arg(f.missingFields);
    for (const auto& [name, bytes] : kGarbage)
        if (!f.garbageBefore.isEmpty() && f.garbageBefore == bytes)
            members << QStringLiteral("garbage=") + QString::fromLatin1(name);
    if (f.trickleMs > 0)
        members << QStringLiteral("trickle=%1").arg(f.trickleMs);
    return members.join(u'+');
}

// Keys left at their defaults are not written: equal, lone, baud 0, unattended false, restoreMs
// -1, and empty faults, append, abort and cut. The seed is never written, so a parsed case has
// seed 0 unless the text adds it.
QString SweepCase::text() const {
    QStringList parts;
    parts << QStringLiteral("model=") + model << QStringLiteral("kind=%1").arg(kind)
          << QStringLiteral("records=%1").arg(records);
    if (!equal.isEmpty()) {
        QStringList runs;
        for (const auto& [a, b] : equal)
            runs << QStringLiteral("%1-%2").arg(a).arg(b);
        parts << QStringLiteral("equal=") + runs.join(u',');
    }
    if (!lone.isEmpty()) {
        QStringList at;
        for (int i : lone)
            at << QString::number(i);
        parts << QStringLiteral("lone=") + at.join(u',');
    }
    parts << QStringLiteral("pointer=%1").arg(pointer) << QLatin1String(modem ? "line=modem" : "line=serial");
    if (baud > 0)
        parts << QStringLiteral("baud=%1").arg(baud);
    if (unattended)
        parts << QStringLiteral("unattended=1");
    if (restoreMs >= 0)
        parts << QStringLiteral("restore=%1").arg(restoreMs);
    QStringList stepTexts;
    for (const Step& step : steps)
        stepTexts << stepText(step);
    parts << QStringLiteral("steps=") + stepTexts.join(u',');
    if (!faults.isEmpty()) {
        QStringList texts;
        for (const PlannedFault& f : faults) {
            QString t = QStringLiteral("%1#%2:%3")
                            .arg(QString::fromLatin1(f.command))
                            .arg(f.occurrence)
                            .arg(faultText(f.fault));
            if (f.times > 1)
                t += QStringLiteral("*%1").arg(f.times);
            texts << t;
        }
        parts << QStringLiteral("faults=") + texts.join(u';');
    }
    if (!appended.isEmpty()) {
        QStringList texts;
        for (const Appended& a : appended)
            texts << QStringLiteral("%1%2@%3")
                         .arg(a.count)
                         .arg(a.same ? QStringLiteral("same") : QString())
                         .arg(a.beforeStep > 0 ? QStringLiteral("step%1").arg(a.beforeStep)
                                               : QStringLiteral("req%1").arg(a.afterRequest));
        parts << QStringLiteral("append=") + texts.join(u',');
    }
    if (abort)
        parts << QStringLiteral("abort=%1#%2+%3")
                     .arg(abort->command.isEmpty() ? QStringLiteral("ANY")
                                                   : QString::fromLatin1(abort->command))
                     .arg(abort->occurrence)
                     .arg(abort->delayMs);
    if (cut)
        parts << QStringLiteral("cut=%1#%2").arg(QString::fromLatin1(cut->command)).arg(cut->occurrence);
    return parts.join(u' ');
}

namespace {

// error must point to a string; it is set on each failure. Numbers go through toInt, so a value
// that is not a number reads as 0.
bool readFault(const QString& text, PlannedFault* out, QString* error) {
    static const QRegularExpression form(QStringLiteral("^(ASTO|SSTO|EREG)#(\\d+):([^*]*)(?:\\*(\\d+))?$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch()) {
        *error = QStringLiteral("fault not understood: ") + text;
        return false;
    }
    out->command = m.captured(1).toLatin1();
    out->occurrence = m.captured(2).toInt();
    out->times = m.captured(4).isEmpty() ? 1 : m.captured(4).toInt();
    aksim::Fault& f = out->fault;
    // Empty parts are skipped, so "ASTO#2:" reads as a fault with no members set.
    for (const QString& member : m.captured(3).split(u'+', Qt::SkipEmptyParts)) {
        const QString name = member.section(u'=', 0, 0);
        const QString value = member.section(u'=', 1);
        if (name == u"noReply")
            f.noReply = true;
        else if (name == u"unheard")
            f.unheard = true;
        else if (name == u"dropLine")
            f.dropLine = true;
        else if (name == u"delay")
            f.delayMs = value.toInt();
        else if (name == u"chunk") {
            // "chunk=8/300" gives size 8 and a gap of 300 ms.
            f.chunkSize = value.section(u'/', 0, 0).toInt();
            f.chunkGapMs = value.section(u'/', 1).toInt();
        } else if (name == u"se")
            f.syntaxError = true;
        else if (name == u"station")
            f.station = value.toInt();
        else if (name == u"fields")
            f.missingFields = value.toInt();
        else if (name == u"trickle")
            f.trickleMs = value.toInt();
        else if (name == u"garbage") {
            for (const auto& [garbageName, bytes] : kGarbage)
                if (value == QLatin1String(garbageName))
                    f.garbageBefore = bytes;
            // No kGarbage name matched, so no bytes were set.
            if (f.garbageBefore.isEmpty()) {
                *error = QStringLiteral("no such garbage: ") + value;
                return false;
            }
        } else {
            *error = QStringLiteral("no such fault member: ") + member;
            return false;
        }
    }
    return true;
}

bool readSteps(const QString& text, QList<Step>* steps, QString* error) {
    // An empty text still splits into one empty word, which fails as "no such step".
    for (const QString& word : text.split(u',')) {
        Step step;
        QString rest = word;
        if (rest.startsWith(u"new-")) {
            step.newWindow = true;
            // Skips "new-", 4 characters.
            rest = rest.mid(4);
        } else if (rest.startsWith(u"restart-")) {
            step.newWindow = true;
            step.restarted = true;
            // Skips "restart-", 8 characters.
            rest = rest.mid(8);
        }
        if (rest == u"start")
            step.start = true;
        else if (rest == u"continue")
            step.start = false;
        else {
            *error = QStringLiteral("no such step: ") + word;
            return false;
        }
        // A second steps key appends to the steps already read.
        steps->append(step);
    }
    return !steps->isEmpty();
}

} // namespace

// Keys may come in any order. A repeated scalar key overwrites the earlier value, while equal,
// lone, steps, faults and append add to their lists. Each failure sets *error and returns nullopt.
std::optional<SweepCase> parseCase(const QString& text, QString* error) {
    SweepCase c;
    for (const QString& part : text.split(u' ', Qt::SkipEmptyParts)) {
        const QString key = part.section(u'=', 0, 0);
        const QString value = part.section(u'=', 1);
        if (key == u"seed") {
            c.seed = value.toULongLong();
        } else if (key == u"model") {
            if (!sweepModels().contains(value)) {
                *error = QStringLiteral("no such model: ") + value;
                return std::nullopt;
            }
            c.model = value;
        } else if (key == u"kind") {
            c.kind = value.toInt();
        } else if (key == u"records") {
            c.records = value.toInt();
        } else if (key == u"equal") {
            for (const QString& run : value.split(u','))
                c.equal.append({run.section(u'-', 0, 0).toInt(), run.section(u'-', 1).toInt()});
        } else if (key == u"lone") {
            for (const QString& i : value.split(u','))
                c.lone.append(i.toInt());
        } else if (key == u"pointer") {
            c.pointer = value.toInt();
        } else if (key == u"line") {
            // Any value other than "modem" means a serial line.
            c.modem = value == u"modem";
        } else if (key == u"baud") {
            c.baud = value.toInt();
        } else if (key == u"unattended") {
            c.unattended = value == u"1";
        } else if (key == u"restore") {
            c.restoreMs = value.toInt();
        } else if (key == u"steps") {
            if (!readSteps(value, &c.steps, error))
                return std::nullopt;
        } else if (key == u"faults") {
            for (const QString& f : value.split(u';', Qt::SkipEmptyParts)) {
                PlannedFault planned;
                if (!readFault(f, &planned, error))
                    return std::nullopt;
                c.faults.append(planned);
            }
        } else if (key == u"append") {
            for (const QString& a : value.split(u',')) {
                Appended more;
                QString count = a.section(u'@', 0, 0);
                // "3same" sets same, and chopping 4 characters leaves "3".
                if (count.endsWith(QLatin1String("same"))) {
                    more.same = true;
                    count.chop(4);
                }
                more.count = count.toInt();
                const QString at = a.section(u'@', 1);
                // "step2" gives 2. Any other form has 3 characters skipped, as in "req12", which
                // gives 12.
                if (at.startsWith(u"step"))
                    more.beforeStep = at.mid(4).toInt();
                else
                    more.afterRequest = at.mid(3).toInt();
                c.appended.append(more);
            }
        } else if (key == u"abort") {
            AbortPlan abort;
            const QString word = value.section(u'#', 0, 0);
            abort.command = word == u"ANY" ? QByteArray() : word.toLatin1();
            // For "ASTO#3+400", the text after '#' is "3+400", and the part before '+' is 3.
            abort.occurrence = value.section(u'#', 1).section(u'+', 0, 0).toInt();
            abort.delayMs = value.section(u'+', 1).toInt();
            c.abort = abort;
        } else if (key == u"cut") {
            static const QRegularExpression form(QStringLiteral("^(ASTO|SSTO|EREG)#(\\d+)$"));
            const QRegularExpressionMatch m = form.match(value);
            if (!m.hasMatch()) {
                *error = QStringLiteral("cut not understood: ") + value;
                return std::nullopt;
            }
            c.cut = CutPlan{m.captured(1).toLatin1(), m.captured(2).toInt()};
        } else {
            *error = QStringLiteral("not understood: ") + part;
            return std::nullopt;
        }
    }
    // A text without a model or steps key leaves these empty.
    if (c.model.isEmpty() || c.steps.isEmpty()) {
        *error = QStringLiteral("a case needs a model and its steps");
        return std::nullopt;
    }
    if (c.cut && (!c.unattended || c.modem)) {
        *error = QStringLiteral("a cut needs an unattended case on a serial line");
        return std::nullopt;
    }
    // The kind must be one the model's profile has; runCase's window looks it up by number.
    if (!windows::findKind(*windows::windowProfile(c.model), c.kind)) {
        *error = QStringLiteral("the model has no such kind");
        return std::nullopt;
    }
    return c;
}

} // namespace talvex::faultsweep
