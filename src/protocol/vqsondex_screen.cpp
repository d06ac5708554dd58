// The screen side of the control: the members that size and show the text screen, and the
// one place where screen replies (SCRF, SCUP, CRSR) are handed to the screen components.
#include "protocol/vqsondex.h"

#include "protocol/akconvert.h"
#include "protocol/screens/graphicscreen.h"
#include "protocol/screens/screenoutcome.h"
#include "protocol/screens/textscreen.h"

#include <QPainter>
#include <QTextEdit>

namespace sondex {

QString VQSondex::Text() const {
    return m_textScreen->text();
}

void VQSondex::setText(const QString& text) {
    m_textScreen->setText(text);
}

void VQSondex::setRows(qint16 value) {
    if (value < 1)
        return;
    m_rows = value;
    applyScreenSize(true, false);
    resetTextLines();
}

void VQSondex::setCols(qint16 value) {
    if (value < 1)
        return;
    m_cols = value;
    m_textScreen->setCols(value);
    applyScreenSize(false, true);
}

void VQSondex::applyScreenSize(bool height, bool width) {
    if (m_screenType == vqText) {
        // A text screen always has the size of its character grid.
        ResizeToScreen();
        return;
    }
    const QSize wanted = textScreenSize();
    resize(width ? wanted.width() : this->width(), height ? wanted.height() : this->height());
}

void VQSondex::setScreenType(int value) {
    m_screenType = value;
    showScreenForType();
    if (m_screenType != vqText) {
        // A graphic screen keeps whatever size the host gives it.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
}

QFont VQSondex::Font() const {
    return m_screen1->font();
}

void VQSondex::letFont(const QFont& font) {
    QFont changed = QWidget::font();
    changed.setFamilies(font.families());
    changed.setFamily(font.family());
    setFontObject(changed);
}

void VQSondex::setFontObject(const QFont& font) {
    QWidget::setFont(font);
    m_textScreen->setFont(font);
    if (m_screenType == vqText)
        ResizeToScreen();
}

void VQSondex::ScreenControl(QObject* cControl) {
    // A rich-text box is kept and lends its font; anything else is ignored.
    if (m_textScreen->setScreenControl(cControl))
        setFontObject(m_textScreen->font());
}

QVariant VQSondex::TextScreen(int ListType, const QVariant& Delimiter) const {
    if (ListType == vqDelimited)
        return m_textScreen->textScreen(convert::variantToText(Delimiter));
    return m_textScreen->textLines();
}

bool VQSondex::CursorOn() const {
    return m_textScreen->cursorOn();
}

bool VQSondex::CursorEdit() const {
    return m_textScreen->cursorEdit();
}

qint16 VQSondex::CursorCX() const {
    return m_textScreen->cursorCX();
}

qint16 VQSondex::CursorCY() const {
    return m_textScreen->cursorCY();
}

// Full screens and updates go to the graphic screen in graphic mode and to the text
// screen otherwise; both read the whole receive buffer. Cursor replies always go to the
// text screen.
ScreenOutcome VQSondex::handleScreenReply(const QString& frameText) {
    const bool graphic = m_screenType == vqGraphic;
    switch (m_currentCommand) {
    case akSCRF:
        return graphic ? m_graphicScreen->applyScrf(m_receiveBuffer)
                       : m_textScreen->applyScrf(m_receiveBuffer);
    case akSCUP:
        return graphic ? m_graphicScreen->applyScup(m_receiveBuffer)
                       : m_textScreen->applyScup(m_receiveBuffer);
    default:
        return m_textScreen->applyCrsr(frameText, m_stationNumber);
    }
}

void VQSondex::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_screenType == vqGraphic) {
        QPainter painter(this);
        m_graphicScreen->paint(painter);
    }
}

bool VQSondex::parseScreenReply(const QString& frameText) {
    return applyScreenOutcome(handleScreenReply(frameText));
}

bool VQSondex::applyScreenOutcome(const ScreenOutcome& outcome) {
    if (outcome.replyStatus)
        m_replyStatus = *outcome.replyStatus;
    switch (outcome.kind) {
    case ScreenOutcome::Kind::Complete:
        completeReply();
        break;
    case ScreenOutcome::Kind::Incomplete:
        break;
    case ScreenOutcome::Kind::Foreign:
        return true;
    case ScreenOutcome::Kind::Failed:
        failParse(outcome.errorInfo());
        break;
    }
    return false;
}

} // namespace sondex
