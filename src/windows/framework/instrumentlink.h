#pragma once

#include "protocol/akenums.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

namespace sondex {
class VQSondex;
struct Request;
} // namespace sondex

// The instrument window's side of its protocol control: the requests it issues and the
// results it reads. The window holds the control VQSondex1 for the main window to bind to
// its line, and issues every request through this link, so that tests of window logic can
// put a scripted instrument in its place.
namespace talvex::windows {

class InstrumentLink {
public:
    virtual ~InstrumentLink() = default;

    // Starts a request; `done` receives its reply word (protocol/replywords.h; a shown full
    // screen: its byte count after a blank) from a later turn of the event loop, never
    // inside this call. A request that cannot be started ends with "Error". Raises
    // what the control raises for an argument it cannot convert.
    using Done = std::function<void(const QString& word)>;
    virtual void start(const sondex::Request& request, Done done) = 0;
    // Drops the request started last: its `done` is never called, not even for a refused
    // request whose "Error" is still to come.
    virtual void abandon() = 0;

    // Results of the last matching replies.
    virtual QString SoftwareVersion() const = 0;
    virtual QVariant PRCValue() const = 0;
    virtual QVariant InstrumentConfiguration() const = 0;
    virtual qint16 RecordCount() const = 0;
    virtual QVariant Records(int ListType = sondex::vqDelimited) const = 0;
    virtual QVariant Headers(qint16 Index, int ListType = sondex::vqDelimited) const = 0;
};

// The link of the program: every member goes to the control.
class SondexLink final : public InstrumentLink {
public:
    explicit SondexLink(sondex::VQSondex& control);
    ~SondexLink() override;
    SondexLink(const SondexLink&) = delete;
    SondexLink& operator=(const SondexLink&) = delete;

    void start(const sondex::Request& request, Done done) override;
    void abandon() override;

    QString SoftwareVersion() const override;
    QVariant PRCValue() const override;
    QVariant InstrumentConfiguration() const override;
    qint16 RecordCount() const override;
    QVariant Records(int ListType) const override;
    QVariant Headers(qint16 Index, int ListType) const override;

private:
    sondex::VQSondex& m_control;
    Done m_done;
    // Counts the requests started and dropped: a posted refusal of one that was dropped
    // since finds another count.
    quint64 m_startId = 0;
    QObject m_context; // posted refusals die with the link
    QMetaObject::Connection m_finished;
};

} // namespace talvex::windows
