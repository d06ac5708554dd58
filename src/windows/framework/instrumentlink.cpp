#include "windows/framework/instrumentlink.h"

#include "protocol/vqsondex.h"

#include <QTimer>

namespace talvex::windows {

SondexLink::SondexLink(sondex::VQSondex& control) : m_control(control) {
    m_finished = QObject::connect(&m_control, &sondex::VQSondex::requestFinished, &m_control,
                     [this](int, const QString& word) {
                         // Requests of the synchronous members end here too; they have no `done`.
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

QVariant SondexLink::RawOutput(const QString& OutputData, bool Wait) {
    return m_control.RawOutput(OutputData, Wait);
}
QString SondexLink::AKID() {
    return m_control.AKID();
}
QString SondexLink::AREG(const QVariant& PRC) {
    return m_control.AREG(PRC);
}
QString SondexLink::EREG(const QVariant& PRC, const QVariant& Value) {
    return m_control.EREG(PRC, Value);
}
QString SondexLink::SSTO(const QVariant& Action) {
    return m_control.SSTO(Action);
}
QString SondexLink::ASTO(const QVariant& nRecords, int ASTOType) {
    return m_control.ASTO(nRecords, ASTOType);
}
QString SondexLink::LDHD(qint16 Index) {
    return m_control.LDHD(Index);
}
QString SondexLink::LCFG() {
    return m_control.LCFG();
}
QString SondexLink::SCRF() {
    return m_control.SCRF();
}
QString SondexLink::SCUP() {
    return m_control.SCUP();
}
QString SondexLink::CRSR() {
    return m_control.CRSR();
}
QString SondexLink::KEYB(const QString& KeyString) {
    return m_control.KEYB(KeyString);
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
