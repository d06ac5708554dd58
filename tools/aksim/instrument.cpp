/*
 * Answers request frames as a simulated instrument would. parseRequest splits a raw frame into
 * station, command word, channel and arguments; answer() then checks the addressing and dispatches
 * on the command word to a handler, and each handler builds its Reply through ok(). The instrument
 * works on its own copy of the scenario, which the handlers change: register writes, the store
 * selection that follows writes to the store register, and the read pointers that ASTO and SSTO
 * move. Screen commands go to an optional screen provider, and requestAnswered() lets the caller
 * release the records that were waiting for a given request number.
 */
#include "aksim/instrument.h"

namespace aksim {

namespace {

// An empty word passes; answer() tests the length first.
bool isLetters(const QByteArray& word) {
    for (char c : word) {
        if (c < 'A' || c > 'Z')
            return false;
    }
    return true;
}

bool isDigits(const QByteArray& text) {
    if (text.isEmpty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// A whole number as clients send it: optional sign and decimal digits.
bool parseInteger(const QByteArray& text, int* out) {
    const QByteArray t = text.trimmed();
    const QByteArray digits = (t.startsWith('-') || t.startsWith('+')) ? t.mid(1) : t;
    if (!isDigits(digits) || digits.size() > 9)
        return false;
    *out = t.toInt();
    return true;
}

} // namespace

Request parseRequest(const QByteArray& frame) {
    Request r;
    r.frame = frame;
    // Anything not wrapped in STX ... ETX keeps wellFormed false and is answered from its station
    // byte alone.
    if (frame.size() < 2 || frame.front() != Stx || frame.back() != Etx)
        return r;
    const QByteArray inner = frame.mid(1, frame.size() - 2);
    if (inner.isEmpty())
        return r;
    r.station = inner.at(0);
    const qsizetype blank = inner.indexOf(' ', 1);
    // A frame with no blank has no channel: the command is everything after the station, and the
    // request stays malformed.
    if (blank < 0) {
        r.command = inner.mid(1);
        return r;
    }
    r.command = inner.mid(1, blank - 1);
    r.channel = inner.mid(blank + 1, 2);
    const QByteArray rest = inner.mid(blank + 3);
    // Trace: inner "1AREG 01 5" gives station '1', command "AREG", channel "01", rest " 5" and
    // args "5"; "1AREG 01" with nothing after the channel is also well formed, with empty args.
    if (r.channel.size() != 2 || (!rest.isEmpty() && rest.front() != ' '))
        return r;
    r.args = rest.mid(1);
    r.wellFormed = true;
    return r;
}

QByteArray Reply::frameText() const {
    // For example, station "1", word "AREG", status S and data "5 12" give "1AREG S 5 12"; empty
    // data adds no trailing blank.
    QByteArray text = station + word + ' ' + status;
    if (!data.isEmpty())
        text += ' ' + data;
    return text;
}

Instrument::Instrument(const Scenario& scenario) : m_scenario(scenario) {
    // With no stores, no store is selected and m_currentStore stays -1.
    if (!m_scenario.stores.isEmpty())
        m_currentStore = qBound(0, m_scenario.currentStore, static_cast<int>(m_scenario.stores.size()) - 1);
    m_screen = createScreenProvider(m_scenario.screen);
    // Without a provider, SCRF and SCUP answer SE and KEYB is acknowledged without effect.
    if (!m_screen)
        qCWarning(lcAksim) << "no screen provider for type"
                           << m_scenario.screen.value(QStringLiteral("type")).toString()
                           << "- screen requests get SE";
}

Instrument::~Instrument() = default;

Reply Instrument::ok(const Request& request, const QByteArray& data) const {
    Reply r;
    r.station = QByteArray(1, request.station);
    r.word = request.command;
    // Every reply, errors included, carries the scenario's status; an error is told apart only by
    // its data.
    r.status = m_scenario.status;
    r.data = data;
    return r;
}

Reply Instrument::syntaxError(const Request& request) const {
    return ok(request, "SE");
}

Reply Instrument::text(const Request& request, const char* key) const {
    const QString k = QString::fromLatin1(key);
    // A text the scenario does not define makes the command unknown to this instrument.
    if (!m_scenario.texts.contains(k))
        return syntaxError(request);
    return ok(request, m_scenario.texts.value(k));
}

RecordStore* Instrument::store() {
    // Returns null when no store is selected, for example after a store-register write that
    // matched no store.
    if (m_currentStore < 0 || m_currentStore >= m_scenario.stores.size())
        return nullptr;
    return &m_scenario.stores[m_currentStore];
}

Reply Instrument::answer(const Request& request) {
    // Stations 0 to 9 map to the digits '0' to '9'.
    const char ownStation = static_cast<char>('0' + m_scenario.station);
    // Requests for other stations or channels are meant for another instrument on the line.
    if (request.station != ownStation || (request.wellFormed && request.channel != m_scenario.channel)) {
        Reply r;
        r.silent = true;
        return r;
    }
    const QByteArray& word = request.command;
    if (!request.wellFormed)
        return syntaxError(request);
    // "SF" followed by at least one digit is acknowledged; it is tested before the four-letter
    // rule because such words carry digits.
    if (word.startsWith("SF") && isDigits(word.mid(2)))
        return ok(request);
    if (word.size() != 4 || !isLetters(word))
        return syntaxError(request);
    if (word == "AKID")
        return text(request, "akid");
    if (word == "AREG")
        return readRegister(request);
    if (word == "EREG")
        return writeRegister(request);
    if (word == "ASTO")
        return readRecords(request);
    if (word == "SSTO")
        return movePointer(request);
    if (word == "SCRF")
        return screen(request, true);
    if (word == "SCUP")
        return screen(request, false);
    if (word == "KEYB")
        return keys(request);
    if (word == "CRSR")
        return text(request, "crsr");
    if (word == "LCFG")
        return text(request, "lcfg");
    if (word == "LDAT")
        return text(request, "ldat");
    if (word == "LDHD")
        return headerLine(request);
    if (word == "LSAV")
        return text(request, "lsav");
    if (word == "LPRC")
        return registerList(request);
    return syntaxError(request);
}

Reply Instrument::readRegister(const Request& request) {
    int prc = 0;
    if (!parseInteger(request.args, &prc) || !m_scenario.registers.contains(prc))
        return syntaxError(request);
    // The reply echoes the register number in its normalised form, with the value after a blank
    // unless the value is empty.
    const QByteArray value = m_scenario.registers.value(prc).value;
    QByteArray data = QByteArray::number(prc);
    if (!value.isEmpty())
        data += ' ' + value;
    return ok(request, data);
}

Reply Instrument::writeRegister(const Request& request) {
    const QByteArray args = request.args.trimmed();
    const qsizetype blank = args.indexOf(' ');
    int prc = 0;
    // Args "5 12.3" give register 5 and value "12.3"; args with no blank clear the value. Unknown
    // registers are refused, and nothing is changed.
    if (!parseInteger(blank < 0 ? args : args.left(blank), &prc) || !m_scenario.registers.contains(prc))
        return syntaxError(request);
    const QByteArray value = blank < 0 ? QByteArray() : args.mid(blank + 1).trimmed();
    m_scenario.registers[prc].value = value;
    if (prc == m_scenario.storeRegister) {
        // A value that names no store leaves no store selected: reads then find no records.
        int select = 0;
        m_currentStore = -1;
        if (parseInteger(value, &select)) {
            // The first store whose select equals the value wins; the selected store keeps its own
            // read pointer.
            for (int i = 0; i < m_scenario.stores.size(); ++i) {
                if (m_scenario.stores.at(i).select == select) {
                    m_currentStore = i;
                    break;
                }
            }
        }
    }
    return ok(request, QByteArray::number(prc));
}

Reply Instrument::readRecords(const Request& request) {
    int count = 0;
    if (!parseInteger(request.args, &count) || count < 0)
        return syntaxError(request);
    Reply r = ok(request);
    int sent = 0;
    if (RecordStore* s = store()) {
        // Sized first, then filled: the work grows with the records sent, not with the store.
        const int end = static_cast<int>(qMin<qsizetype>(s->records.size(), qint64(s->pointer) + count));
        qsizetype bytes = 0;
        for (int i = s->pointer; i < end; ++i)
            bytes += s->records.at(i).size() + 2;
        r.tail.reserve(bytes);
        for (; s->pointer < end; ++s->pointer, ++sent)
            r.tail.append(s->records.at(s->pointer)).append("\r\n");
    }
    // With no store selected, the reply is "0" and has no tail.
    r.data = QByteArray::number(sent);
    return r;
}

Reply Instrument::movePointer(const Request& request) {
    const QByteArray action = request.args.trimmed().toUpper();
    RecordStore* s = store();
    const int size = s ? static_cast<int>(s->records.size()) : 0;
    int pointer = s ? s->pointer : 0;
    int step = 0;
    // "B" and "E" are matched after toUpper, so lower case works as well.
    if (action == "B")
        pointer = 0;
    else if (action == "E")
        pointer = qMax(0, size - 1); // at the last record, so that the next read returns it
    else if (parseInteger(action, &step))
        pointer = qBound(0, pointer + step, size);
    else
        return syntaxError(request);
    // Without a store, the computed position is reported but kept nowhere.
    if (s)
        s->pointer = pointer;
    return ok(request, QByteArray::number(pointer));
}

Reply Instrument::registerList(const Request& request) const {
    QByteArray list;
    int count = 0;
    if (m_scenario.texts.contains(QStringLiteral("lprc"))) {
        list = m_scenario.texts.value(QStringLiteral("lprc"));
        // A scenario text overrides the register numbers; its count is the number of non-blank
        // comma items, so "1, 2,,5" counts 3.
        for (const QByteArray& item : list.split(',')) {
            if (!item.trimmed().isEmpty())
                ++count;
        }
    } else {
        QList<QByteArray> numbers;
        for (auto it = m_scenario.registers.begin(); it != m_scenario.registers.end(); ++it)
            numbers.append(QByteArray::number(it.key()));
        list = numbers.join(',');
        count = static_cast<int>(numbers.size());
    }
    Reply r = ok(request, QByteArray::number(count));
    r.tail = list + "\r\n";
    return r;
}

Reply Instrument::headerLine(const Request& request) const {
    const int index = m_currentStore;
    // The selected store's own header comes first; otherwise the scenario text "ldhd" is used, and
    // without that the reply is SE.
    if (index >= 0 && !m_scenario.stores.at(index).header.isEmpty())
        return ok(request, m_scenario.stores.at(index).header);
    return text(request, "ldhd");
}

Reply Instrument::screen(const Request& request, bool full) {
    if (!m_screen)
        return syntaxError(request);
    const ScreenReply s = full ? m_screen->fullScreen() : m_screen->update();
    Reply r = ok(request, s.data);
    r.tail = s.tail;
    return r;
}

Reply Instrument::keys(const Request& request) {
    if (m_screen) {
        // Each byte of the arguments is passed on as one key code from 0 to 255; KEYB is
        // acknowledged even without a screen.
        for (char c : request.args)
            m_screen->key(static_cast<unsigned char>(c));
    }
    return ok(request);
}

QByteArray Instrument::registerValue(int prc) const {
    // An unknown register yields an empty value.
    return m_scenario.registers.value(prc).value;
}

void Instrument::setRegisterValue(int prc, const QByteArray& value) {
    // Unlike EREG, this creates the register if it is missing and does not reselect the store.
    m_scenario.registers[prc].value = value;
}

int Instrument::storePointer(int store) const {
    // Returns -1 for an index outside the stores.
    if (store < 0 || store >= m_scenario.stores.size())
        return -1;
    return m_scenario.stores.at(store).pointer;
}

int Instrument::recordCount(int store) const {
    if (store < 0 || store >= m_scenario.stores.size())
        return -1;
    return static_cast<int>(m_scenario.stores.at(store).records.size());
}

bool Instrument::appendRecords(int store, const QList<QByteArray>& records) {
    if (store < 0 || store >= m_scenario.stores.size())
        return false;
    // The pointer is left unchanged, so the new records are read after those already waiting.
    m_scenario.stores[store].records.append(records);
    return true;
}

void Instrument::requestAnswered(int number) {
    for (RecordStore& s : m_scenario.stores) {
        for (const RecordAppend& a : std::as_const(s.appends)) {
            // Every pending group with this number is appended, and the groups stay in place, so a
            // second call with the same number appends them again.
            if (a.afterRequest == number)
                s.records.append(a.records);
        }
    }
}

} // namespace aksim
