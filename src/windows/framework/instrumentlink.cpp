#include "windows/framework/instrumentlink.h"

#include "protocol/replywords.h"
#include "protocol/vqsondex.h"

#include <QTimer>

namespace talvex::windows {

SondexLink::SondexLink(sondex::VQSondex& control) : m_control(control) {
    m_finished = QObject::connect(&m_control, &sondex::VQSondex::requestFinished, &m_control,
                                  [this](int, const QString& word) {
                                      // An outside caller's requests (the synchronous members) end here too,
                                      // with no `done`.
                                      if (Done done = std::exchange(m_done, {}))
                                          done(word);
                                  });
}

SondexLink::~SondexLink() {
    QObject::disconnect(m_finished);
    if (m_done)
        m_control.abandonRequest();
}

void SondexLink::start(const sondex::Request& request, Done done) {
    const quint64 id = ++m_startId;
    // Held before the control starts: whatever drops the request while the frame goes out (a
    // line lost during the write) drops this `done` with it.
    m_done = std::move(done);
    bool started = false;
    try {
        started = m_control.start(request);
    } catch (...) {
        if (id == m_startId)
            m_done = {};
        throw;
    }
    if (started || id != m_startId)
        return;
    // Refused: another request holds the control, and its end is not this one's.
    QTimer::singleShot(0, &m_context, [this, id, refused = std::exchange(m_done, {})] {
        if (id == m_startId)
            refused(sondex::replywords::Error);
    });
}

void SondexLink::abandon() {
    ++m_startId;
    // The control's pending request is this link's only while its `done` waits here; a
    // refused request never held the control, and another caller's request is not dropped.
    if (std::exchange(m_done, {}))
        m_control.abandonRequest();
}

QString SondexLink::SoftwareVersion() const {
    return m_control.SoftwareVersion();
}
QVariant SondexLink::PRCValue() const {
    return m_control.PRCValue();
}
QVariant SondexLink::InstrumentConfiguration() const {
    return m_control.InstrumentConfiguration();
}
qint16 SondexLink::RecordCount() const {
    return m_control.RecordCount();
}
QVariant SondexLink::Records(int ListType) const {
    return m_control.Records(ListType);
}
QVariant SondexLink::Headers(qint16 Index, int ListType) const {
    return m_control.Headers(Index, ListType);
}

} // namespace talvex::windows
