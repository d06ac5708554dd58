#include "windows/framework/instrumentlink.h"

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
    if (!m_control.start(request)) {
        QTimer::singleShot(0, &m_control, [done = std::move(done)] { done(QStringLiteral("Error")); });
        return;
    }
    m_done = std::move(done);
}

void SondexLink::abandon() {
    m_done = {};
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
