/*
 * Implements the scripted link: start turns a request into script text, records it and queues its
 * answer on a zero-delay timer; answer takes the first step only if that step expects this text,
 * runs its callback and keeps its results; abandon and the start counter stop answers that are no
 * longer wanted. Records and Headers serve the kept records in the two list forms.
 */
#include "scriptedlink.h"

#include "protocol/vqsondex.h"

#include <QTimer>

namespace talvex::testing {

namespace {

// Trimmed so that a padded argument still gives the script text, for example " 2 " gives "AREG 2".
QString argText(const QVariant& value) {
    return value.toString().trimmed();
}

} // namespace

ScriptedLink& ScriptedLink::then(Step step) {
    m_steps.append(std::move(step));
    return *this;
}

ScriptedLink& ScriptedLink::then(const QString& request, const QString& reply) {
    Step step;
    step.request = request;
    step.reply = reply;
    return then(std::move(step));
}

QString ScriptedLink::answer(const QString& request) {
    // A mismatch does not use up the step, so later requests are still compared with the same
    // first step.
    if (m_steps.isEmpty() || m_steps.first().request != request) {
        // An unscripted request is answered as silence, and the test is told.
        unexpected << request;
        return QStringLiteral("Time Out");
    }
    const Step step = m_steps.takeFirst();
    if (step.duringWait)
        step.duringWait();
    if (step.reply == QLatin1String("OK")) {
        if (!step.softwareVersion.isNull())
            m_softwareVersion = step.softwareVersion;
        if (step.prcValue.isValid())
            m_prcValue = step.prcValue;
        if (step.configuration.isValid())
            m_configuration = step.configuration;
        // Only an "OK" reply to ASTO replaces the records and their count; other replies leave the
        // count as it was.
        if (request.startsWith(QLatin1String("ASTO"))) {
            m_records = step.records;
            m_recordCount = qint16(step.records.size());
        }
    }
    m_lastReply = step.reply;
    return step.reply;
}

QString ScriptedLink::requestText(const sondex::Request& r) const {
    switch (r.command) {
    case sondex::AKNone:
        return QStringLiteral("RAW ") + r.first.toString();
    case sondex::akAKID:
        return QStringLiteral("AKID");
    case sondex::akAREG:
        return QStringLiteral("AREG ") + argText(r.first);
    case sondex::akEREG:
        return QStringLiteral("EREG ") + argText(r.first) + QLatin1Char(' ') + argText(r.second);
    case sondex::akSSTO:
        return QStringLiteral("SSTO ") + argText(r.first);
    case sondex::akASTO:
        return QStringLiteral("ASTO ") + argText(r.first) + QLatin1Char(' ') +
               QString::number(r.second.isValid() ? r.second.toInt() : int(sondex::vqStart));
    case sondex::akLDHD:
        return QStringLiteral("LDHD ") + QString::number(r.first.toInt());
    case sondex::akLCFG:
        return QStringLiteral("LCFG");
    case sondex::akSCRF:
        return QStringLiteral("SCRF");
    case sondex::akSCUP:
        return QStringLiteral("SCUP");
    case sondex::akCRSR:
        return QStringLiteral("CRSR");
    case sondex::akKEYB:
        return QStringLiteral("KEYB ") + r.first.toString();
    default:
        return QStringLiteral("COMMAND ") + QString::number(r.command);
    }
}

void ScriptedLink::start(const sondex::Request& request, Done done) {
    if (m_done)
        ++overlappingStarts;
    const QString text = requestText(request);
    requests << text;
    // Records are cleared as soon as a stored-records request from the start is sent, so a reply
    // that is not "OK" leaves them empty while RecordCount keeps its old value.
    if (request.command == sondex::akASTO &&
        (!request.second.isValid() || request.second.toInt() == sondex::vqStart))
        m_records.clear();
    // A raw request without its wait flag gets the reply of the request before it, taken now; its
    // step is still used up.
    const bool rawWithoutWait = request.command == sondex::AKNone && !request.second.toBool();
    const QString previous = m_lastReply;
    m_done = std::move(done);
    // Each start or abandon raises the counter, so a queued answer whose id is no longer current
    // does nothing.
    const quint64 id = ++m_startId;
    QTimer::singleShot(0, &m_context, [this, id, text, rawWithoutWait, previous] {
        if (id != m_startId || !m_done)
            return;
        const QString reply = answer(text);
        // Checked again because the step's callback may have called abandon or started another
        // request.
        if (id != m_startId)
            return; // abandoned from the step's callback
        // m_done is cleared before the call, so the callback can start the next request without
        // being counted as overlapping.
        Done done = std::exchange(m_done, {});
        done(rawWithoutWait ? previous : reply);
    });
}

void ScriptedLink::abandon() {
    m_done = {};
    ++m_startId;
}

QVariant ScriptedLink::Records(int ListType) const {
    if (ListType == sondex::vqDelimited) {
        QString text;
        for (const QString& record : m_records)
            text += record + QStringLiteral("\r\n");
        return text;
    }
    if (m_records.isEmpty())
        return QStringList();
    // The list form ends with one empty entry, and it is left out when there are no records.
    return QVariant(m_records + QStringList{QString()});
}

QVariant ScriptedLink::Headers(qint16, int ListType) const {
    return ListType == sondex::vqDelimited ? QVariant(QString()) : QVariant(QStringList());
}

} // namespace talvex::testing
