#pragma once

#include "windows/framework/instrumentlink.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// A scripted instrument at the protocol control's boundary, for tests of window logic: each
// request is answered from a script, every request is recorded, and a step may run a
// callback while its request "waits" (a click, a timer tick, a close), as the real control
// lets events run during its wait. What crosses the wire is proven elsewhere over a
// pseudo-terminal; this link only stands in for the control's answers.
namespace talvex::testing {

class ScriptedLink final : public windows::InstrumentLink {
public:
    // One scripted answer: the request it expects ("AREG 2", "AKID", "RAW <text>"), the reply
    // word it gives, results it leaves in the control's members, and what runs during the wait.
    struct Step {
        QString request;
        QString reply = QStringLiteral("OK");
        QString softwareVersion;          // AKID: SoftwareVersion after the reply
        QVariant prcValue;                // AREG: PRCValue after the reply
        QVariant configuration;           // LCFG: InstrumentConfiguration after the reply
        QStringList records;              // ASTO: the records of an "OK" reply
        std::function<void()> duringWait; // runs before the reply is given
    };

    // Appends a step; steps are answered in order.
    ScriptedLink& then(Step step);
    ScriptedLink& then(const QString& request, const QString& reply = QStringLiteral("OK"));

    // Every request made, in order ("AKID", "AREG 2", "EREG 31 1", "RAW <text>").
    QStringList requests;
    // The requests that found no step, or a step expecting another request.
    QStringList unexpected;
    // Steps not yet used.
    int pendingSteps() const { return int(m_steps.size()); }

    // A request started here is recorded at once and answered on a later turn of the event
    // loop, as the control answers from its events; its step's callback runs just before.
    void start(const sondex::Request& request, Done done) override;
    void abandon() override;
    // A request started and not answered yet.
    bool inFlight() const { return bool(m_done); }
    // Requests started while another one was in flight (none, when the window keeps one
    // request on the line at a time).
    int overlappingStarts = 0;

    QString SoftwareVersion() const override { return m_softwareVersion; }
    QVariant PRCValue() const override { return m_prcValue; }
    QVariant InstrumentConfiguration() const override { return m_configuration; }
    // As the control: the count of the last "OK" stored-records reply, kept through later
    // replies that bring none.
    qint16 RecordCount() const override { return m_recordCount; }
    QVariant Records(int ListType) const override;
    QVariant Headers(qint16 Index, int ListType) const override;

private:
    // Runs the step of a request recorded already: its callback, its results, its reply.
    QString answer(const QString& request);
    QString requestText(const sondex::Request& request) const;

    Done m_done;
    quint64 m_startId = 0;
    QObject m_context;

    QList<Step> m_steps;
    QString m_softwareVersion;
    QVariant m_prcValue;
    QVariant m_configuration = 0;
    QStringList m_records;
    qint16 m_recordCount = 0;
    QString m_lastReply;
};

} // namespace talvex::testing
