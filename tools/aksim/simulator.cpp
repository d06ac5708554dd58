// The serving thread: one ppoll() loop over the pseudo-terminal's master side and a wake-up
// pipe. Replies go through an output queue that applies delays, gaps and the baud-rate pacing.
#include "aksim/aksim.h"
#include "aksim/instrument.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

// Warnings from the serving thread about failed poll and write calls are logged under this
// category, so they can be filtered by its name.
Q_LOGGING_CATEGORY(lcAksim, "talvex.aksim")

namespace aksim {

namespace {

using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

// Shorthand for the millisecond values that the scenario and the faults carry; std::chrono
// converts them exactly wherever they meet Nanos or a time_point.
std::chrono::milliseconds ms(int value) {
    return std::chrono::milliseconds(value);
}

// Puts CR LF on both sides of a result code, so "OK" goes out as "\r\nOK\r\n", the verbose form
// every modem answer here uses.
QByteArray modemResponse(const QByteArray& text) {
    return "\r\n" + text + "\r\n";
}

} // namespace

// All of the simulator's state sits behind the pointer. The groups below differ in who may touch
// them: setup fields before the thread starts, mutex-guarded fields from any thread, and the rest
// only from run() and what it calls.
class Simulator::Private {
public:
    // One queued write. serviceOutput() fixes notBefore when the item reaches the front, writes
    // from pos onward, and calls onDone once the last byte is out. Dial results and line drops use
    // this to take effect only after the earlier output has left.
    struct OutItem {
        QByteArray bytes;
        Nanos delay{0}; // after the previous item has gone out (or after queuing, if later)
        Clock::time_point queuedAt;
        std::function<void()> onDone;
        bool started = false;
        // Set once, when the item first reaches the front: the later of queuedAt and lastFinished,
        // plus delay.
        Clock::time_point notBefore;
        // Bytes already written, so a partial write resumes where it stopped.
        qsizetype pos = 0;
    };
    // Command and OnlineCommand feed bytes to commandByte(), Online feeds them to dataByte(), and
    // Dialing discards them. Without a modem, start() sets Online, and nothing here leaves that
    // state.
    enum class ModemState { Command, Dialing, Online, OnlineCommand };

    // Only stores the scenario; the descriptors, the instrument and the timing are set up by
    // start().
    explicit Private(Scenario s) : scenario(std::move(s)) {}

    // Set up before the thread starts and read-only while it runs.
    Scenario scenario;
    // Copy of the scenario taken by start(). The serving thread reads this copy, and faultFor()
    // counts down the times of its faults, so later edits through scenario() do not reach a
    // running line.
    Scenario active;
    // -1 while no pseudo-terminal is open; start() checks it to refuse a second start.
    int master = -1;
    int slave = -1;
    // stop() writes a byte to wakeWrite, and run() polls wakeRead and leaves its loop on that
    // byte.
    int wakeRead = -1;
    int wakeWrite = -1;
    QString slavePath;
    QString linkPath;
    Clock::time_point startTime;
    // Time one byte takes on the line at ten bit times per byte. At 9600 baud this is
    // 10'000'000'000 / 9600 = 1'041'666 ns, about 1.04 ms. Zero turns pacing off.
    Nanos byteTime{0};
    std::thread thread;
    // Atomic because isServing() reads it from other threads while run() clears it on exit.
    std::atomic<bool> serving{false};

    // Shared with callers on other threads.
    mutable std::mutex mutex;
    // Notified by handleFrame() after each logged request; waitForRequests() sleeps on it.
    mutable std::condition_variable requestLogged;
    QList<LoggedRequest> log;
    QByteArray received;
    QStringList modemLines;
    // addFault() prepends to this list, and faultFor() searches it before the scenario's faults.
    QList<Fault> addedFaults;
    // Created by start() under the mutex. Until then, the accessors below read and write the
    // scenario instead.
    std::unique_ptr<Instrument> instrument;
    // handleFrame() copies the observer under the mutex and calls it after unlocking, so the
    // observer may call the locking accessors without deadlocking on the non-recursive mutex.
    std::function<void(const LoggedRequest&)> observer;

    // Owned by the serving thread.
    std::deque<OutItem> out;
    // Earliest moment the next byte may leave when pacing by baud rate.
    Clock::time_point txNext;
    // Finish time of the previous item, the base from which the next item's delay counts.
    Clock::time_point lastFinished;
    // Set when the master would block; run() then asks ppoll for POLLOUT.
    bool wantWrite = false;
    bool dropped = false;
    // STX to ETX bytes gather in frame. Text between frames gathers in unframed, so that an online
    // "ATH" line can still hang up.
    bool inFrame = false;
    QByteArray frame;
    QByteArray unframed;
    // Counts every frame from 1 for the whole run; numbered faults and dropAfterRequests compare
    // against it.
    int requestCount = 0;
    ModemState modemState = ModemState::Command;
    bool echo = false;
    QByteArray commandLine;
    // The dial's CONNECT result, repeated when ATO goes back online.
    QByteArray connectText;
    // Time of the previous read, used to measure the silence before a '+'.
    std::optional<Clock::time_point> lastRx;
    int plusCount = 0;
    // Set once three pluses have arrived: the moment a guard time later when the escape takes
    // effect. Any other data byte before then cancels it.
    std::optional<Clock::time_point> escapeAt;
    // Set by lineDrop() on a line without a modem. run() closes the line once the client has read
    // everything, or at this time.
    std::optional<Clock::time_point> dropBy;
    // Stray bytes at an interval, from a request until the next one.
    std::optional<Clock::time_point> trickleAt;
    Nanos trickleEvery{0};
    QByteArray trickleText;

    void run();
    std::optional<Clock::time_point> serviceOutput(Clock::time_point now);
    void input(const QByteArray& bytes, Clock::time_point now);
    void dataByte(char c, Nanos gapBefore, Clock::time_point now);
    void frameByte(char c, Clock::time_point now);
    void commandByte(char c);
    void atLine(const QByteArray& line);
    void dial(const QByteArray& number);
    void hangUp();
    void handleFrame(const QByteArray& bytes, Clock::time_point now);
    Fault faultFor(int number, const Request& request);
    static bool matchesKeys(const Fault& fault, const Request& request);
    void sendReply(const Reply& reply, const Fault& fault, Clock::time_point now);
    void lineDrop();
    void send(const QByteArray& bytes, Nanos delay = Nanos(0), std::function<void()> onDone = {});
    void closeLine();
    bool drainedForDrop(Clock::time_point now);
};

Simulator::Simulator(Scenario scenario) : d(std::make_unique<Private>(std::move(scenario))) {}

// stop() joins the thread before Private is destroyed, so run() never outlives the state it uses.
Simulator::~Simulator() {
    stop();
}

Scenario& Simulator::scenario() {
    return d->scenario;
}

// Opens a pseudo-terminal pair, makes the slave raw at 9600 baud, prepares the wake-up pipe,
// copies the scenario into active, builds the instrument and starts the serving thread. Every
// failure goes through fail.
bool Simulator::start(QString* error) {
    // The message, with strerror(errno) of the failed call, is formatted before stop() runs, then
    // stop() closes whatever was already opened.
    auto fail = [&](const QString& what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(errno)));
        stop();
        return false;
    };
    // Refused while a line is open or a thread has not been joined.
    if (d->master >= 0 || d->thread.joinable()) {
        if (error)
            *error = QStringLiteral("already started");
        return false;
    }
    // O_NOCTTY keeps the master from becoming the process's controlling terminal.
    d->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d->master < 0)
        return fail(QStringLiteral("posix_openpt"));
    if (grantpt(d->master) != 0 || unlockpt(d->master) != 0)
        return fail(QStringLiteral("grantpt/unlockpt"));
    // ptsname_r reports an error rather than truncating when the name does not fit in these 128
    // bytes.
    char name[128];
    if (ptsname_r(d->master, name, sizeof name) != 0)
        return fail(QStringLiteral("ptsname"));
    d->slavePath = QString::fromLocal8Bit(name);
    // Held open for the simulator's life: without any slave open the master reports a hang-up,
    // and the terminal settings made here (raw) are what the first client finds.
    d->slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d->slave < 0)
        return fail(QStringLiteral("open ") + d->slavePath);
    // cfmakeraw turns off echo, line editing and character translation, so bytes pass unchanged.
    // If tcgetattr fails, the slave keeps its default settings.
    termios tio{};
    if (tcgetattr(d->slave, &tio) == 0) {
        cfmakeraw(&tio);
        cfsetispeed(&tio, B9600);
        cfsetospeed(&tio, B9600);
        tcsetattr(d->slave, TCSANOW, &tio);
    }
    // A non-blocking master lets run()'s read loop stop at an empty queue and lets writes come
    // back short, which serviceOutput() handles through wantWrite.
    if (fcntl(d->master, F_SETFL, fcntl(d->master, F_GETFL) | O_NONBLOCK) != 0)
        return fail(QStringLiteral("fcntl"));
    // Non-blocking, so stop()'s wake-up write cannot block.
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(QStringLiteral("pipe"));
    d->wakeRead = pipeFds[0];
    d->wakeWrite = pipeFds[1];

    d->active = d->scenario;
    {
        std::lock_guard lock(d->mutex);
        // Locked because accessors on other threads may read the instrument pointer.
        d->instrument = std::make_unique<Instrument>(d->active);
    }
    // Example: baud 19200 gives 10'000'000'000 / 19200 = 520'833 ns per byte; baud 0 or below
    // gives 0 and unpaced output.
    d->byteTime = d->active.baud > 0 ? Nanos(10'000'000'000LL / d->active.baud) : Nanos(0);
    d->echo = d->active.modem.echo;
    d->modemState = d->active.modem.enabled ? Private::ModemState::Command : Private::ModemState::Online;
    d->startTime = Clock::now();
    d->serving = true;
    // The thread captures this. The destructor's stop() joins it before the Simulator goes away.
    d->thread = std::thread([this] { d->run(); });
    return true;
}

QString Simulator::slaveDevice() const {
    return d->slavePath;
}

// Makes a symlink at path that points to the slave device. An existing symlink there is replaced,
// but any other existing file makes QFile::link fail, and false is returned. It also returns false
// before start() has named a slave.
bool Simulator::linkSlave(const QString& path) {
    if (d->slavePath.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink())
        QFile::remove(path);
    if (!QFile::link(d->slavePath, path))
        return false;
    d->linkPath = path;
    return true;
}

// Wakes and joins the thread before closing the descriptors, so run() never polls or writes a
// descriptor that is closed or reused. A second call finds nothing left to do.
void Simulator::stop() {
    if (d->thread.joinable()) {
        const char c = 'q';
        [[maybe_unused]] const ssize_t n = ::write(d->wakeWrite, &c, 1);
        d->thread.join();
    }
    d->serving = false;
    d->closeLine();
    for (int* fd : {&d->wakeRead, &d->wakeWrite}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // The link is removed only if it still points to this slave, so a link that now leads
    // elsewhere stays.
    if (!d->linkPath.isEmpty() && QFileInfo(d->linkPath).symLinkTarget() == d->slavePath)
        QFile::remove(d->linkPath);
    d->linkPath.clear();
}

bool Simulator::isServing() const {
    return d->serving;
}

QList<LoggedRequest> Simulator::requests() const {
    std::lock_guard lock(d->mutex);
    return d->log;
}

QByteArray Simulator::received() const {
    std::lock_guard lock(d->mutex);
    return d->received;
}

QStringList Simulator::modemCommands() const {
    std::lock_guard lock(d->mutex);
    return d->modemLines;
}

// Counts all requests since start(), not new ones. With two already logged, a count of 3 waits for
// one more, and false means the timeout passed first.
bool Simulator::waitForRequests(int count, int timeoutMs) const {
    std::unique_lock lock(d->mutex);
    return d->requestLogged.wait_for(lock, ms(timeoutMs), [&] { return d->log.size() >= count; });
}

// A requestNumber of 0 makes the fault apply to any request that no numbered fault matches.
void Simulator::addFault(int requestNumber, Fault fault) {
    fault.request = requestNumber;
    std::lock_guard lock(d->mutex);
    d->addedFaults.prepend(fault); // the latest added wins, and any added one over the scenario's
}

// Before the first start() this reads the scenario, so tests can prime registers ahead of the line
// opening.
QByteArray Simulator::registerValue(int prc) const {
    std::lock_guard lock(d->mutex);
    return d->instrument ? d->instrument->registerValue(prc) : d->scenario.registers.value(prc).value;
}

void Simulator::setRegisterValue(int prc, const QByteArray& value) {
    std::lock_guard lock(d->mutex);
    if (d->instrument)
        d->instrument->setRegisterValue(prc, value);
    else
        d->scenario.registers[prc].value = value;
}

// Before the first start(), a store index out of range gives -1, as recordCount() does.
int Simulator::storePointer(int store) const {
    std::lock_guard lock(d->mutex);
    if (d->instrument)
        return d->instrument->storePointer(store);
    return store >= 0 && store < d->scenario.stores.size() ? d->scenario.stores.at(store).pointer : -1;
}

int Simulator::currentStore() const {
    std::lock_guard lock(d->mutex);
    return d->instrument ? d->instrument->currentStore() : d->scenario.currentStore;
}

int Simulator::recordCount(int store) const {
    std::lock_guard lock(d->mutex);
    if (d->instrument)
        return d->instrument->recordCount(store);
    return store >= 0 && store < d->scenario.stores.size()
               ? static_cast<int>(d->scenario.stores.at(store).records.size())
               : -1;
}

bool Simulator::appendRecords(int store, const QList<QByteArray>& records) {
    std::lock_guard lock(d->mutex);
    if (d->instrument)
        return d->instrument->appendRecords(store, records);
    if (store < 0 || store >= d->scenario.stores.size())
        return false;
    d->scenario.stores[store].records.append(records);
    return true;
}

// The observer is called on the serving thread, once per request, after the request is logged.
void Simulator::setRequestObserver(std::function<void(const LoggedRequest&)> observer) {
    std::lock_guard lock(d->mutex);
    d->observer = std::move(observer);
}

// ---- serving thread ----

void Simulator::Private::closeLine() {
    // The slave is closed too; it was the open end that kept the master from reporting a hang-up.
    for (int* fd : {&master, &slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    // The device is gone with the line: a link left to its name would lead whoever opens it
    // again to the next pseudo-terminal that takes the name.
    if (!linkPath.isEmpty() && QFileInfo(linkPath).symLinkTarget() == slavePath)
        QFile::remove(linkPath);
}

// Each pass writes the output that is due and takes the nearest deadline among output, escape and
// trickle. It then waits in ppoll for input, writability, a wake-up or that deadline, reads
// everything pending and fires the timers that are due.
void Simulator::Private::run() {
    char buffer[4096];
    while (!dropped) {
        Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> deadline = serviceOutput(now);
        if (dropped)
            break;
        if (escapeAt && (!deadline || *escapeAt < *deadline))
            deadline = escapeAt;
        if (trickleAt && (!deadline || *trickleAt < *deadline))
            deadline = trickleAt;
        // While a drop is pending, serviceOutput() writes nothing more, and the loop checks every
        // 5 ms whether the client has read everything. Closing the line ends run().
        if (dropBy) {
            if (drainedForDrop(now)) {
                closeLine();
                dropped = true;
                break;
            }
            deadline = now + ms(5);
        }

        // POLLOUT is requested only after a write would block; a writable master would otherwise
        // wake ppoll at once on every pass.
        pollfd fds[2] = {{wakeRead, POLLIN, 0},
                         {master, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
        timespec timeout{};
        timespec* timeoutPtr = nullptr;
        if (deadline) {
            // A deadline already past is clamped to zero, so ppoll returns immediately. Without a
            // deadline, the null pointer makes it wait until something happens.
            const auto wait = std::max(Nanos(0), std::chrono::duration_cast<Nanos>(*deadline - now));
            timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
            timeoutPtr = &timeout;
        }
        const int ready = ppoll(fds, 2, timeoutPtr, nullptr);
        if (ready < 0 && errno != EINTR) {
            qCWarning(lcAksim) << "poll failed:" << strerror(errno);
            break;
        }
        // stop() is the only writer of the pipe; any byte there ends the loop.
        if (fds[0].revents & POLLIN)
            break;
        now = Clock::now();
        if (fds[1].revents & POLLOUT)
            wantWrite = false;
        if (fds[1].revents & POLLIN) {
            // Reads until the non-blocking master has nothing left, so one wake-up takes in all
            // pending input.
            for (;;) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                input(QByteArray(buffer, n), now);
            }
        }
        // The next time counts from the previous deadline, not from now, so the interval does not
        // drift. A 100 ms trickle after a request at t fires at t+100, t+200 and so on.
        if (trickleAt && now >= *trickleAt) {
            send(trickleText);
            *trickleAt += trickleEvery;
        }
        if (escapeAt && now >= *escapeAt) {
            // "+++" framed by the guard time: the modem leaves the call's data for its commands.
            escapeAt.reset();
            plusCount = 0;
            inFrame = false;
            frame.clear();
            modemState = ModemState::OnlineCommand;
            send(modemResponse("OK"));
        }
    }
    serving = false;
}

// Returns when it next has something to do: an item's start time or the next paced byte. It
// returns nullopt when the queue is empty, a drop is pending, or it waits for POLLOUT.
std::optional<Clock::time_point> Simulator::Private::serviceOutput(Clock::time_point now) {
    while (!out.empty() && !dropped && !dropBy) {
        OutItem& item = out.front();
        if (!item.started) {
            item.started = true;
            // Example: an item with a 50 ms delay, queued at t after an item that finished at
            // t+20, starts at t+70.
            item.notBefore = std::max(item.queuedAt, lastFinished) + item.delay;
        }
        if (now < item.notBefore)
            return item.notBefore;
        while (item.pos < item.bytes.size()) {
            qsizetype count = item.bytes.size() - item.pos;
            // Writes only as many bytes as the baud rate would have let out since txNext. At 9600
            // baud, 3 ms after txNext gives 1 + 3 / 1.04 = 3 bytes.
            if (byteTime.count() > 0) {
                // txNext never lies before the item's start, so a delayed item does not send a
                // backlog in one burst.
                txNext = std::max(txNext, item.notBefore);
                if (now < txNext)
                    return txNext;
                count = std::min<qsizetype>(count, 1 + (now - txNext) / byteTime);
            }
            const ssize_t written = ::write(master, item.bytes.constData() + item.pos, count);
            // EAGAIN and EINTR wait for POLLOUT; any other write error is handled as a line drop.
            if (written < 0) {
                if (errno == EAGAIN || errno == EINTR) {
                    wantWrite = true;
                    return std::nullopt;
                }
                qCWarning(lcAksim) << "write failed:" << strerror(errno);
                lineDrop();
                return std::nullopt;
            }
            item.pos += written;
            if (byteTime.count() > 0)
                txNext += byteTime * written;
            if (written < count) {
                wantWrite = true;
                return std::nullopt;
            }
        }
        // With pacing, the item counts as finished when its last byte would have left, which may
        // still lie ahead of now.
        lastFinished = byteTime.count() > 0 ? std::max(txNext, now) : now;
        // The callback is moved out and the item popped first. The callback may queue items or
        // clear the whole queue, as lineDrop() does, and must not be destroyed while it runs.
        std::function<void()> onDone = std::move(item.onDone);
        out.pop_front();
        if (onDone)
            onDone();
    }
    return std::nullopt;
}

// sendReply() passes an empty lambda as onDone. A reply item therefore never absorbs later plain
// bytes such as trickle text, and its delay holds.
void Simulator::Private::send(const QByteArray& bytes, Nanos delay, std::function<void()> onDone) {
    // Plain bytes join a plain item still waiting in the queue, so echoes stay one stream.
    if (delay.count() == 0 && !onDone && !out.empty() && !out.back().onDone) {
        out.back().bytes += bytes;
        return;
    }
    OutItem item;
    item.bytes = bytes;
    item.delay = delay;
    item.queuedAt = Clock::now();
    item.onDone = std::move(onDone);
    out.push_back(std::move(item));
}

// Every byte is kept for received() before it is interpreted, then handled according to the modem
// state.
void Simulator::Private::input(const QByteArray& bytes, Clock::time_point now) {
    {
        std::lock_guard lock(mutex);
        received += bytes;
    }
    const Nanos guard = ms(active.modem.guardTimeMs);
    // Once a drop is pending, the rest of the read is ignored.
    for (qsizetype i = 0; i < bytes.size() && !dropBy; ++i) {
        Nanos gapBefore(0);
        // Only the first byte of a read gets the real gap since the previous read; later bytes of
        // the same read count as arriving together. Before any read, the gap counts as a full
        // guard time.
        if (i == 0)
            gapBefore = lastRx ? std::chrono::duration_cast<Nanos>(now - *lastRx) : guard;
        switch (modemState) {
        case ModemState::Online:
            dataByte(bytes.at(i), gapBefore, now);
            break;
        case ModemState::Command:
        case ModemState::OnlineCommand:
            commandByte(bytes.at(i));
            break;
        case ModemState::Dialing:
            break; // a real modem would abort the dial; clients wait for the result
        }
    }
    lastRx = now;
}

// The first '+' needs at least a guard time of silence before it; the second and third need none.
// A fourth '+' or any other byte resets the count. The pluses still pass on to frameByte().
void Simulator::Private::dataByte(char c, Nanos gapBefore, Clock::time_point now) {
    if (active.modem.enabled) {
        const Nanos guard = ms(active.modem.guardTimeMs);
        if (c == '+' && ((plusCount == 0 && gapBefore >= guard) || (plusCount > 0 && plusCount < 3))) {
            if (++plusCount == 3)
                escapeAt = now + guard;
        } else {
            plusCount = 0;
            escapeAt.reset();
        }
    }
    frameByte(c, now);
}

void Simulator::Private::frameByte(char c, Clock::time_point now) {
    if (c == Stx) {
        // A new STX starts over: the earlier, unfinished frame is lost as on the real line.
        inFrame = true;
        frame = QByteArray(1, c);
        unframed.clear();
        return;
    }
    if (inFrame) {
        frame += c;
        if (c == Etx) {
            inFrame = false;
            handleFrame(frame, now);
            frame.clear();
        } else if (frame.size() > 65536) {
            inFrame = false;
            frame.clear();
        }
        return;
    }
    // Without a modem, bytes outside a frame are discarded.
    if (!active.modem.enabled)
        return;
    // An "ATH" line typed while online hangs up without the "+++" escape.
    if (c == '\r' || c == '\n') {
        if (unframed.trimmed().toUpper().startsWith("ATH"))
            hangUp();
        unframed.clear();
    } else if (unframed.size() < 256) {
        unframed += c;
    }
}

// Each byte is echoed before it is handled, so the echo of a CR goes out ahead of the result code.
void Simulator::Private::commandByte(char c) {
    if (echo)
        send(QByteArray(1, c));
    if (c == '\r') {
        const QByteArray line = commandLine;
        commandLine.clear();
        atLine(line);
    } else if (c == '\b' || c == 127) {
        commandLine.chop(1);
    } else if (c != '\n' && commandLine.size() < 256) {
        commandLine += c;
    }
}

void Simulator::Private::atLine(const QByteArray& line) {
    // A modem hunts for "AT" and drops whatever came before it.
    const qsizetype at = line.toUpper().indexOf("AT");
    if (at < 0)
        return;
    const QByteArray command = line.mid(at).trimmed();
    {
        std::lock_guard lock(mutex);
        modemLines.append(QString::fromLatin1(command));
    }
    // The letters after "AT", upper-cased. Each command letter then consumes the digits and spaces
    // that follow it.
    const QByteArray commands = command.toUpper().mid(2);
    auto skipDigits = [&](qsizetype& i) {
        while (i < commands.size() &&
               (std::isdigit(static_cast<unsigned char>(commands.at(i))) || commands.at(i) == ' '))
            ++i;
    };
    for (qsizetype i = 0; i < commands.size();) {
        const char c = commands.at(i++);
        switch (c) {
        case 'D':
            // i is already past the 'D', so command.mid(2 + i) is the rest of the line in its
            // original case: "ATDT123" gives "T123". No OK follows, since the dial result answers
            // instead.
            dial(command.mid(2 + i).trimmed());
            return;
        case 'Z':
            echo = active.modem.echo;
            skipDigits(i);
            break;
        case 'E':
            // "E1" turns echo on; "E0" or a bare "E" turns it off.
            echo = i < commands.size() && commands.at(i) != '0' &&
                   std::isdigit(static_cast<unsigned char>(commands.at(i)));
            skipDigits(i);
            break;
        case 'H':
            skipDigits(i);
            // Hangs up only from online command mode; in command mode it just answers OK.
            if (modemState == ModemState::OnlineCommand) {
                hangUp();
                return;
            }
            break;
        case 'O':
            // Goes back to the call and repeats the connect text in place of OK.
            if (modemState == ModemState::OnlineCommand) {
                modemState = ModemState::Online;
                send(modemResponse(connectText));
                return;
            }
            skipDigits(i);
            break;
        case 'S': // S register: Sn=v or Sn?
            skipDigits(i);
            if (i < commands.size() && (commands.at(i) == '=' || commands.at(i) == '?'))
                ++i;
            skipDigits(i);
            break;
        case '&':
        case '\\':
        case '%':
        case '+':
        case '*':
        case '#':
            // Extended command: its letter and digits; "&D2" is not a dial.
            if (i < commands.size())
                ++i;
            skipDigits(i);
            break;
        default:
            skipDigits(i);
            break;
        }
    }
    // Every line without a dial, hang-up or return online ends with OK, unknown letters included.
    send(modemResponse("OK"));
}

// Strips a tone or pulse prefix and looks up a result for the number, falling back to dialResult.
// The state changes in onDone, after the result has been written, and input is discarded until
// then.
void Simulator::Private::dial(const QByteArray& rest) {
    QByteArray number = rest;
    if (number.startsWith('T') || number.startsWith('P') || number.startsWith('t') || number.startsWith('p'))
        number = number.mid(1).trimmed();
    const QByteArray result = active.modem.dialResults.value(number, active.modem.dialResult);
    modemState = ModemState::Dialing;
    send(modemResponse(result), ms(active.modem.dialDelayMs), [this, result] {
        // Any result beginning with CONNECT goes online with empty framing and escape state; any
        // other result returns to command mode.
        if (result.startsWith("CONNECT")) {
            connectText = result;
            modemState = ModemState::Online;
            inFrame = false;
            frame.clear();
            unframed.clear();
            plusCount = 0;
        } else {
            modemState = ModemState::Command;
        }
    });
}

// Leaves framing and escape state empty, so nothing from the call carries into command mode.
void Simulator::Private::hangUp() {
    modemState = ModemState::Command;
    inFrame = false;
    frame.clear();
    escapeAt.reset();
    plusCount = 0;
    send(modemResponse("NO CARRIER"));
}

void Simulator::Private::lineDrop() {
    if (active.modem.enabled) {
        // On a modem line the carrier goes; the modem reports it and takes commands again.
        hangUp();
        return;
    }
    // Closing the master discards what the client has not read yet, so the line drops once
    // the last reply has been taken (or after a while when nobody reads).
    out.clear();
    // The client then has at most two seconds to read what is already in the terminal's buffers.
    dropBy = Clock::now() + std::chrono::seconds(2);
}

bool Simulator::Private::drainedForDrop(Clock::time_point now) {
    // poll() on the slave first moves what is still in the terminal's buffers into its
    // input queue (a byte count alone can miss bytes on their way), then tells whether the
    // client has read everything.
    pollfd p{slave, POLLIN, 0};
    // A failing poll counts as drained, so the line still closes.
    if (::poll(&p, 1, 0) < 0)
        return true;
    return !(p.revents & POLLIN) || now >= *dropBy;
}

// Added faults, latest first, are searched before the scenario's. A fault for this exact number
// wins over any request-0 fault; among request-0 faults, the first match wins. A negative times
// never runs out. The caller holds the mutex, since addedFaults is shared.
Fault Simulator::Private::faultFor(int number, const Request& request) {
    Fault* common = nullptr;
    Fault* chosen = nullptr;
    for (QList<Fault>* list : {&addedFaults, &active.faults}) {
        for (Fault& f : *list) {
            if (!matchesKeys(f, request))
                continue;
            if (f.request == number) {
                chosen = &f;
                break;
            }
            if (f.request == 0 && !common)
                common = &f;
        }
        if (chosen)
            break;
    }
    if (!chosen)
        chosen = common;
    if (!chosen)
        return Fault();
    if (chosen->times > 0)
        --chosen->times; // a counted fault is used up by the requests it changes
    return *chosen;
}

void Simulator::Private::handleFrame(const QByteArray& bytes, Clock::time_point now) {
    // Every frame takes a number, even one whose fault makes it unheard.
    const int number = ++requestCount;
    const Request request = parseRequest(bytes);
    LoggedRequest logged;
    logged.number = number;
    logged.seconds = std::chrono::duration<double>(now - startTime).count();
    logged.bytes = bytes;
    logged.command = QString::fromLatin1(request.command);
    Fault fault;
    Reply reply;
    std::function<void(const LoggedRequest&)> notify;
    {
        std::lock_guard lock(mutex);
        log.append(logged);
        fault = faultFor(number, request);
        // A request lost on its way changes nothing in the instrument and gets no reply; what
        // belongs to the line (its number, noise, a drop) and to time (appends) still happens.
        if (fault.unheard)
            reply.silent = true;
        else
            reply = instrument->answer(request);
        instrument->requestAnswered(number);
        notify = observer;
    }
    // The notification comes after unlocking, so waiters can take the mutex at once.
    requestLogged.notify_all();
    if (notify)
        notify(logged);

    // Each request ends the trickle started by the one before.
    trickleAt.reset();
    if (fault.trickleMs > 0) {
        trickleEvery = ms(fault.trickleMs);
        trickleText = fault.trickleText;
        trickleAt = now + trickleEvery;
    }

    if (fault.dropLine) {
        // An empty item carries the fault's delay, so the drop happens after earlier output and
        // the delay. No reply is sent.
        send({}, ms(fault.delayMs), [this] { lineDrop(); });
        return;
    }
    if (!reply.silent && !fault.noReply)
        sendReply(reply, fault, now);
    if (active.dropAfterRequests > 0 && number == active.dropAfterRequests)
        send({}, Nanos(0), [this] { lineDrop(); });
}

void Simulator::Private::sendReply(const Reply& original, const Fault& fault, Clock::time_point) {
    Reply reply = original;
    if (fault.syntaxError) {
        reply.data = "SE";
        reply.tail.clear();
    }
    // The station is sent as one digit character: station 3 becomes '3'.
    if (fault.station >= 0)
        reply.station = QByteArray(1, static_cast<char>('0' + fault.station));
    if (!fault.commandWord.isEmpty())
        reply.word = fault.commandWord;
    if (!fault.status.isEmpty())
        reply.status = fault.status;
    QByteArray text = reply.frameText();
    // Removes trailing space-separated fields but keeps at least one: "A B C D" with 2 missing
    // becomes "A B".
    if (fault.missingFields > 0) {
        QList<QByteArray> fields = text.split(' ');
        fields.resize(std::max<qsizetype>(1, fields.size() - fault.missingFields));
        text = fields.join(' ');
    }
    // Wire order: garbage, STX, the reply text, ETX, the reply ending, the screen tail, then
    // trailing text.
    const QByteArray bytes =
        fault.garbageBefore + Stx + text + Etx + active.replyEnding + reply.tail + fault.textAfter;
    if (fault.chunkSize <= 0) {
        send(bytes, ms(fault.delayMs), [] {});
        return;
    }
    // The first chunk waits delayMs and each later one waits chunkGapMs. 25 bytes in chunks of 10
    // go out as 10, 10 and 5.
    for (qsizetype pos = 0; pos < bytes.size(); pos += fault.chunkSize)
        send(bytes.mid(pos, fault.chunkSize), ms(pos == 0 ? fault.delayMs : fault.chunkGapMs), [] {});
}

// ---- faults keyed by a request's argument and limited by a count ----

bool Simulator::Private::matchesKeys(const Fault& fault, const Request& request) {
    // An empty command or argument matches any request; a fault whose times has reached 0 matches
    // nothing.
    if (!fault.command.isEmpty() && fault.command != request.command)
        return false;
    if (fault.times == 0)
        return false;
    if (fault.argument.isEmpty())
        return true;
    // The fault's argument is compared with the first word of the arguments: " 12 3" yields "12".
    const QByteArray args = request.args.trimmed();
    const qsizetype blank = args.indexOf(' ');
    return (blank < 0 ? args : args.left(blank)) == fault.argument;
}

} // namespace aksim
