#pragma once

#include "protocol/screens/textscreen.h"
#include "protocol/vqsondex.h"

namespace sondex {

// Reaches the reply path of a control without a line: tests use it to put text into the
// receive buffer, set the awaited command and read what the parse did.
class ProtocolProbe {
public:
    explicit ProtocolProbe(VQSondex& control) : m_control(control) {}

    // What the receive notification does with one received chunk (without the line read).
    void receive(const QString& chunk) { m_control.takeArrival(chunk); }

    void setCurrentCommand(int command) { m_control.m_currentCommand = command; }
    void setComplete(bool complete) { m_control.m_complete = complete; }
    void setResponse(const QVariant& response) { m_control.m_response = response; }
    void setReceiveBuffer(const QString& text) { m_control.setReceiveBuffer(text); }
    void setHeaderIndex(qint16 index) { m_control.m_headerIndex = index; }
    void setASTOType(int type) { m_control.m_astoType = type; }
    void setFunctionCode(const QString& code) { m_control.m_functionCode = code; }
    // Builds the reply ending from End1..End3 as loading does.
    void rebuildReplyEnding() { m_control.rebuildReplyEnding(); }

    QString receiveBuffer() const { return m_control.m_receiveBuffer; }
    double lastReceiveTime() const { return m_control.m_lastReceiveTime; }
    qint32 replyStatus() const { return m_control.m_replyStatus; }
    qint16 prcCount() const { return m_control.m_prcCount; }
    bool busy() const { return m_control.m_busy; }
    QStringList textLines() const { return m_control.m_textScreen->textLines(); }

private:
    VQSondex& m_control;
};

} // namespace sondex
