// The screen side of the control: the members that size and show the text screen, and the
// one place where screen replies (SCRF, SCUP, CRSR) are handed to the screen components.
#include "protocol/vqsondex.h"

#include "protocol/akconvert.h"
#include "protocol/screens/screenoutcome.h"

#include <QTextEdit>

namespace sondex {

QString VQSondex::Text() const {
    return m_screen1->toPlainText();
}

void VQSondex::setText(const QString& text) {
    m_screen1->setPlainText(text);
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
    m_screen1->setFont(font);
    if (m_screenType == vqText)
        ResizeToScreen();
}

void VQSondex::ScreenControl(QObject* cControl) {
    auto* box = qobject_cast<QTextEdit*>(cControl);
    if (!box)
        return;
    m_screenControl = box;
    setFontObject(box->font());
}

QVariant VQSondex::TextScreen(int ListType, const QVariant& Delimiter) const {
    if (ListType == vqDelimited)
        return m_textLines.join(convert::variantToText(Delimiter));
    return m_textLines;
}

// Screen replies go to the screen components once they are wired in; until then every
// such reply ends its command with "Error" rather than pretending to show a screen.
ScreenOutcome VQSondex::handleScreenReply(const QString& frameText) {
    Q_UNUSED(frameText);
    return ScreenOutcome::failed(QStringLiteral("screen not available"));
}

void VQSondex::parseScreenReply(const QString& frameText) {
    applyScreenOutcome(handleScreenReply(frameText));
}

void VQSondex::applyScreenOutcome(const ScreenOutcome& outcome) {
    if (outcome.replyStatus)
        m_replyStatus = *outcome.replyStatus;
    switch (outcome.kind) {
    case ScreenOutcome::Kind::Complete:
        completeReply();
        break;
    case ScreenOutcome::Kind::Incomplete:
        break;
    case ScreenOutcome::Kind::Foreign:
        m_receiveBuffer.clear();
        break;
    case ScreenOutcome::Kind::Failed:
        failParse({errScreenReply, outcome.error});
        break;
    }
}

} // namespace sondex
