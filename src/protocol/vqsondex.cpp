#include "protocol/vqsondex.h"

#include "protocol/akconvert.h"
#include "protocol/screens/graphicscreen.h"
#include "protocol/screens/textscreen.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QListWidget>
#include <QResizeEvent>
#include <QTextEdit>
#include <QtMath>

namespace sondex {

namespace {

// Stored-property keys and their defaults.
const QString kStationNumber = QStringLiteral("StationNumber");
const QString kChannel1 = QStringLiteral("Channel1");
const QString kChannel2 = QStringLiteral("Channel2");
const QString kEnd1 = QStringLiteral("End1");
const QString kEnd2 = QStringLiteral("End2");
const QString kEnd3 = QStringLiteral("End3");
const QString kTimeout = QStringLiteral("g_Timeout");
const QString kRows = QStringLiteral("Rows");
const QString kCols = QStringLiteral("Cols");
const QString kUpdateType = QStringLiteral("UpdateType");
const QString kGraphicCompression = QStringLiteral("GraphicCompression");

constexpr int kDefaultStation = 4;
constexpr int kDefaultChannel1 = 75;
constexpr int kDefaultChannel2 = 48;
constexpr int kDefaultEnd1 = 13;
constexpr int kDefaultEnd2 = 10;
constexpr int kDefaultEnd3 = -1;
constexpr int kDefaultTimeOut = 3000;
constexpr qint16 kDefaultRows = 8;
constexpr qint16 kDefaultCols = 40;

// Reads a stored 32-bit value; a value the bag cannot give as a number reaches the host.
qint32 readInt32(const PropertyBag& bag, const QString& key, qint32 defaultValue) {
    return convert::variantToInt32(bag.read(key, defaultValue));
}

qint16 readInt16(const PropertyBag& bag, const QString& key, qint16 defaultValue) {
    return convert::variantToInt16(bag.read(key, QVariant::fromValue(defaultValue)));
}

QVariant splitList(const QString& text, int listType, const QString& separator) {
    if (listType == vqDelimited)
        return text;
    return convert::split(text, separator);
}

} // namespace

VQSondex::VQSondex(QWidget* parent) : QWidget(parent) {
    // Screen1 shows the 40-column ruler until the first screen reply; the control takes
    // its fixed-pitch font.
    m_textScreen = std::make_unique<sondex::TextScreen>(this);
    m_graphicScreen = std::make_unique<sondex::GraphicScreen>(this);
    m_screen1 = m_textScreen->screen1();
    QWidget::setFont(m_textScreen->font());
    SetDefaultProperties();
}

VQSondex* VQSondex::create(const PropertyBag& bag, QWidget* parent) {
    auto* control = new VQSondex(parent);
    try {
        control->LoadProperties(bag);
    } catch (...) {
        delete control;
        throw;
    }
    return control;
}

VQSondex::~VQSondex() = default;

void VQSondex::SetDefaultProperties() {
    m_stationNumber = kDefaultStation;
    m_channel1 = kDefaultChannel1;
    m_channel2 = kDefaultChannel2;
    m_end1 = kDefaultEnd1;
    m_end2 = kDefaultEnd2;
    m_end3 = kDefaultEnd3;
    m_timeOut = kDefaultTimeOut;
    m_responseTime = 0;
    m_complete = false;
    m_response = QVariant();
    m_currentCommand = AKNone;
    m_connectionType = ctNone;
    m_rows = kDefaultRows;
    m_cols = kDefaultCols;
    m_screenType = vqText;
    m_graphicCompression = gtNone;
    resetTextLines();
    m_storagePRC = -1;
    // The reply ending is deliberately not built here: a new control has none until its
    // properties are first saved or loaded.
}

void VQSondex::LoadProperties(const PropertyBag& bag) {
    m_stationNumber = readInt32(bag, kStationNumber, kDefaultStation);
    m_channel1 = readInt32(bag, kChannel1, kDefaultChannel1);
    m_channel2 = readInt32(bag, kChannel2, kDefaultChannel2);
    m_end1 = readInt32(bag, kEnd1, kDefaultEnd1);
    m_end2 = readInt32(bag, kEnd2, kDefaultEnd2);
    m_end3 = readInt32(bag, kEnd3, kDefaultEnd3);
    // The stored time-out is taken as saved, without the range of the let.
    m_timeOut = readInt32(bag, kTimeout, kDefaultTimeOut);
    m_rows = readInt16(bag, kRows, kDefaultRows);
    m_cols = readInt16(bag, kCols, kDefaultCols);
    m_screenType = readInt32(bag, kUpdateType, vqText);
    m_graphicCompression = readInt32(bag, kGraphicCompression, gtNone);
    rebuildReplyEnding();
    showScreenForType();
    resetTextLines();
    // The screen's font becomes the control's, then Rows and Cols are assigned again so
    // that the control takes their size.
    setFontObject(m_screen1->font());
    setRows(m_rows);
    setCols(m_cols);
    m_storagePRC = -1;
}

void VQSondex::SaveProperties(PropertyBag& bag) {
    bag.write(kStationNumber, m_stationNumber, kDefaultStation);
    bag.write(kChannel1, m_channel1, kDefaultChannel1);
    bag.write(kChannel2, m_channel2, kDefaultChannel2);
    bag.write(kEnd1, m_end1, kDefaultEnd1);
    bag.write(kEnd2, m_end2, kDefaultEnd2);
    bag.write(kEnd3, m_end3, kDefaultEnd3);
    bag.write(kTimeout, m_timeOut, kDefaultTimeOut);
    bag.write(kRows, QVariant::fromValue(m_rows), QVariant::fromValue(kDefaultRows));
    bag.write(kCols, QVariant::fromValue(m_cols), QVariant::fromValue(kDefaultCols));
    bag.write(kUpdateType, m_screenType, int(vqText));
    bag.write(kGraphicCompression, m_graphicCompression, int(gtNone));
    rebuildReplyEnding();
    showScreenForType();
}

void VQSondex::rebuildReplyEnding() {
    QString ending;
    for (int code : {m_end1, m_end2, m_end3})
        if (code != -1)
            ending += convert::characterOf(code);
    m_replyEnding = ending;
    // Where the last parse got to holds only for the ending it looked for.
    m_scan = {};
}

void VQSondex::showScreenForType() {
    m_screen1->setVisible(m_screenType != vqGraphic);
}

void VQSondex::resetTextLines() {
    // The text screen takes the size and starts with Rows empty rows.
    m_textScreen->setRows(m_rows);
    m_textScreen->setCols(m_cols);
    m_textScreen->clearLines();
}

void VQSondex::setTimeOut(int value) {
    if (value >= 1000 && value <= 10000)
        m_timeOut = value;
}

QSize VQSondex::textScreenSize() const {
    // The character grid plus half a character, measured on a capital W of the text box's
    // font; rows are as far apart as the text box lays its lines, in whole pixels (line
    // spacing, leading included), so that the last row is never cut.
    const QFont& font = m_screen1->font();
    const double w = QFontMetricsF(font).horizontalAdvance(QLatin1Char('W'));
    const int h = QFontMetrics(font).lineSpacing();
    return QSize(qCeil(m_cols * w + w / 2), m_rows * h);
}

void VQSondex::ResizeToScreen() {
    if (m_screenType == vqText) {
        const QSize wanted = textScreenSize();
        if (minimumSize() != wanted || maximumSize() != wanted)
            setFixedSize(wanted);
        else if (size() != wanted)
            resize(wanted);
    }
    m_screen1->setGeometry(rect());
}

void VQSondex::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ResizeToScreen();
}

QVariant VQSondex::PRCList(int ListType) const {
    return splitList(m_prcListText, ListType, QStringLiteral(","));
}

QVariant VQSondex::SAVPrcList(int ListType) const {
    return splitList(m_savListText, ListType, QStringLiteral(","));
}

QVariant VQSondex::Headers(qint16 Index, int ListType) const {
    if (Index < 0 || Index >= static_cast<int>(m_headerLines.size()))
        throw SondexError(errSubscriptOutOfRange,
                          QStringLiteral("Subscript out of range: header %1").arg(Index));
    return splitList(m_headerLines[static_cast<size_t>(Index)], ListType, QStringLiteral(","));
}

QVariant VQSondex::Records(int ListType) const {
    return splitList(m_recordsText, ListType, QStringLiteral("\r\n"));
}

void VQSondex::setStoragePRC(const QVariant& value) {
    m_storagePRC = convert::variantToInt16(value);
}

QVariant VQSondex::StorageDefs(int ListType) const {
    if (ListType == vqDelimited)
        return m_storageDefsList.join(QLatin1Char(','));
    return m_storageDefsList;
}

void VQSondex::PRCListControl(QObject* cControl) {
    auto* list = qobject_cast<QListWidget*>(cControl);
    if (cControl && !list)
        throw SondexError(errTypeMismatch, QStringLiteral("Type mismatch: PRCListControl takes a list box"));
    m_prcListControl = list;
}

} // namespace sondex
