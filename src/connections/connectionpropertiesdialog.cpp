/*
 * Edits one connection's stored settings in a modal dialog. showConnectionProperties builds the
 * dialog, sets the connection key as its tag and calls Display, which loads the settings into
 * EditedSettings, fills the device box and copies the stored values into the controls. The three
 * up-downs rewrite their code labels through UpDown1_Change. Comm Setup copies the controls into
 * EditedSettings, runs the port dialog on the dialog's own line and shows the result. OK copies
 * the controls into EditedSettings and saves it, staying open when that fails. Cancel, Esc and
 * close reload the stored settings and reject.
 */
#include "connections/connectionpropertiesdialog.h"

#include "app/models/modelprofile.h"
#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/commandeditor.h"
#include "platform/db/dberror.h"
#include "platform/line/serialline.h"
#include "platform/messagebox.h"
#include "platform/skiponerror.h"
#include "platform/text.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvex::connections {

// Category under which the load, device-list and reload steps are run through skipOnError.
Q_LOGGING_CATEGORY(lcSetup, "talvex.connections.setup")

namespace {

// Formats a character code with the pattern "000", the form of the code labels' texts such as
// "052".
QString threeDigits(int value) {
    return platform::formatNumber(value, QStringLiteral("000"));
}

// An empty tip sets no tooltip, as for the plain captions below.
QLabel* makeLabel(QWidget* parent, const QString& text, const QString& tip = QString()) {
    auto* label = new QLabel(text, parent);
    label->setToolTip(tip);
    return label;
}

// A bordered, right-aligned value label beside an up-down, as wide as any three-digit code.
QLabel* makeValueLabel(QWidget* parent, const QString& text, const QString& tip) {
    // The label is first sized with the text "000" and only then given its real text, so a
    // one-character value such as "4" keeps the width of a three-digit code.
    QLabel* label = makeLabel(parent, QStringLiteral("000"), tip);
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMargin(1);
    label->setMinimumSize(label->sizeHint());
    label->setText(text);
    return label;
}

} // namespace

// The widget itself takes the focus and handles the arrow keys, while the buttons never take the
// focus. With auto-repeat on, holding a button keeps stepping.
UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down = new QToolButton(this);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* button : {m_up, m_down}) {
        button->setAutoRepeat(true);
        button->setFocusPolicy(Qt::NoFocus);
        // Ignored sizes let the two buttons share whatever height the row gives, rather than
        // asking for their own.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(button);
    }
    // As narrow as a scroll bar; as high as the row it stands in.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    connect(m_up, &QToolButton::clicked, this, &UpDown::stepUp);
    connect(m_down, &QToolButton::clicked, this, &UpDown::stepDown);
}

// Width of a vertical scroll bar, height of one text line, so the control fits the rows of value
// labels.
QSize UpDown::sizeHint() const {
    return {style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), fontMetrics().height()};
}

// The value is clamped first, and Change is raised only when the clamped value differs. For
// example, stepUp at 96 in 48..96 clamps 97 back to 96 and raises nothing.
void UpDown::setValue(int value) {
    value = qBound(m_min, value, m_max);
    if (value == m_value)
        return;
    m_value = value;
    emit Change(m_value);
}

// Re-clamps the current value into the new range. With the start value 0, setRange(48, 96) moves
// it to 48 and raises Change(48).
void UpDown::setRange(int min, int max) {
    m_min = min;
    m_max = max;
    setValue(m_value);
}

// Up and Right step up, Down and Left step down; every other key goes to QWidget, so Tab still
// moves the focus.
void UpDown::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right)
        stepUp();
    else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Left)
        stepDown();
    else
        QWidget::keyPressEvent(event);
}

ConnectionPropertiesDialog::ConnectionPropertiesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("AK Protocol Setup"));
    // CustomizeWindowHint with only the title hint gives a title bar without the default buttons.
    // The fixed-size hint matches the fixed-size layout set below.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    m_combo1 = new QComboBox(this);
    // Editable without insertion: typed text, such as a device path, becomes the current text
    // without becoming an entry. deviceEntry then finds no entry for it.
    m_combo1->setEditable(true);
    m_combo1->setInsertPolicy(QComboBox::NoInsert);
    m_combo1->setEditText(QStringLiteral("Combo1"));
    // activated comes only from the user's choice, not from setCurrentIndex. For that reason
    // Display enables Dialing Rules itself.
    connect(m_combo1, &QComboBox::activated, this, [this] { Combo1_Click(); });

    // Index 0 is OK and index 1 is Cancel, the index passed to Command2_Click.
    const char* command2[] = {"OK", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(command2[i]), this);
        // No auto-default, so Enter presses only OK, the default button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
        m_command2[static_cast<size_t>(i)] = button;
    }
    m_command2[0]->setDefault(true);

    // Station Setup: a caption, the value, its up-down, then the code and (for the channel)
    // the second character's up-down, on one row each.
    m_frame1 = new QGroupBox(QStringLiteral("Station Setup"), this);
    auto* station = new QGridLayout(m_frame1);
    station->addWidget(makeLabel(m_frame1, QStringLiteral("Station Number"), QStringLiteral("RS_Para 1")), 0,
                       0);
    station->addWidget(makeLabel(m_frame1, QStringLiteral("Channel Number"), QStringLiteral("RS-Para 2")), 1,
                       0);
    // Label 0 is the station digit and label 1 its character code. Labels 2 and 3 are the channel
    // characters' codes. The design texts match the up-downs' start values: 4 gives "4" and
    // 4+48=52 gives "052", 75 gives "075", 48 gives "048".
    m_label2[0] = makeValueLabel(m_frame1, QStringLiteral("4"), QStringLiteral("Station Number"));
    m_label2[1] =
        makeValueLabel(m_frame1, QStringLiteral("052"), QStringLiteral("Station Number ASCII Code"));
    m_label2[2] =
        makeValueLabel(m_frame1, QStringLiteral("075"), QStringLiteral("Channel Number First Character"));
    m_label2[3] =
        makeValueLabel(m_frame1, QStringLiteral("048"), QStringLiteral("Channel Number Second Character"));
    station->addWidget(m_label2[0], 0, 1);
    station->addWidget(m_label2[1], 0, 3);
    station->addWidget(m_label2[2], 1, 1);
    station->addWidget(m_label2[3], 1, 3);
    // Each entry gives grid row, column, tooltip, range and start value of one up-down. The
    // station digit runs 0..9; both channel characters run over codes 48..96.
    const struct {
        int row, column;
        const char* tip;
        int min, max, value;
    } upDowns[] = {{0, 2, "Station Number Up/Down", 0, 9, 4},
                   {1, 2, "Channel Number 1 Up/Down", 48, 96, 75},
                   {1, 4, "Channel Number 2 Up/Down", 48, 96, 48}};
    for (int i = 0; i < 3; ++i) {
        auto* upDown = new UpDown(m_frame1);
        upDown->setToolTip(QString::fromLatin1(upDowns[i].tip));
        upDown->setRange(upDowns[i].min, upDowns[i].max);
        upDown->setValue(upDowns[i].value);
        // Connected only after setRange and setValue, so the Change signals raised there update no
        // label and the design texts stay.
        connect(upDown, &UpDown::Change, this, [this, i] { UpDown1_Change(i); });
        station->addWidget(upDown, upDowns[i].row, upDowns[i].column);
        m_upDown[static_cast<size_t>(i)] = upDown;
    }
    station->setHorizontalSpacing(2);
    // Column 4 holds the second channel up-down only; stretching column 5 keeps columns 0 to 4 at
    // their natural widths on the left.
    station->setColumnMinimumWidth(4, m_upDown[0]->sizeHint().width());
    station->setColumnStretch(5, 1);

    m_dialingRules = new QPushButton(QStringLiteral("Dialing Rules"), this);
    m_dialingRules->setAutoDefault(false);
    // Stays disabled until Display or a choice in the device box finds a modem.
    m_dialingRules->setEnabled(false);
    connect(m_dialingRules, &QPushButton::clicked, this, [this] { Command3_Click(); });

    m_commSetup = new QPushButton(QStringLiteral("Comm Setup >>"), this);
    m_commSetup->setAutoDefault(false);
    connect(m_commSetup, &QPushButton::clicked, this, [this] { Command1_Click(0); });

    m_delay = new QSpinBox(this);
    // Delay from 0 to 100, starting at 1; it is stored as the 16-bit Other1.
    m_delay->setRange(0, 100);
    m_delay->setSingleStep(1);
    m_delay->setValue(1);

    m_text1 = new QLineEdit(this);
    m_text1->setToolTip(QStringLiteral("Phone number to dial"));
    // Keeps EditedSettings.PhoneNumber in step with every edit, including the setText done by
    // showStoredValues.
    connect(m_text1, &QLineEdit::textChanged, this, [this] { Text1_Change(); });

    m_grid = new CommandGrid(this);
    m_map = new CharacterMap(this);
    m_map->attach(m_grid);
    // Load: the command cells' widths.
    m_grid->setColumnWidths();
    // One row of cells and the scroll bar under it.
    const int frame = 2 * m_grid->frameWidth();
    // frameWidth counts one edge, so it is doubled for top and bottom: one cell row plus the
    // horizontal scroll bar fit exactly.
    m_grid->setFixedHeight(m_grid->rowHeight(0) + m_grid->horizontalScrollBar()->sizeHint().height() + frame);
    // The map is as wide as its widest entry next to its scroll bar.
    int widest = 0;
    // Every map entry text is measured, from code 0 up to command::MapEntries.
    for (int code = 0; code < command::MapEntries; ++code)
        widest = qMax(widest, m_map->fontMetrics().horizontalAdvance(command::mapEntryText(code)));
    // Besides the widest text and the scroll bar, four focus-frame margins leave room around the
    // text.
    m_map->setFixedWidth(widest + m_map->verticalScrollBar()->sizeHint().width() + frame +
                         4 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_map));

    // Device and station on the left, the commands beside them, the character map at the
    // right; the delay, phone number and hint below, and the connection command across
    // the bottom.
    auto* layout = new QGridLayout(this);
    // The dialog takes the layout's size and cannot be resized, so the fixed widths of the map and
    // grid set its width.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_combo1, 0, 0, 1, 2);
    // The station frame spans rows 1 to 4. The stretch on row 4 takes the height the frame needs
    // beyond the buttons beside it.
    layout->addWidget(m_frame1, 1, 0, 4, 2);
    layout->addWidget(m_command2[0], 0, 2);
    layout->addWidget(m_command2[1], 1, 2);
    layout->addWidget(m_dialingRules, 2, 2);
    layout->addWidget(m_commSetup, 3, 2);
    layout->setRowStretch(4, 1);
    layout->addWidget(makeLabel(this, QStringLiteral("Delay Time")), 5, 0);
    layout->addWidget(m_delay, 5, 1, 1, 2);
    layout->addWidget(makeLabel(this, QStringLiteral("Phone Number")), 6, 0);
    layout->addWidget(m_text1, 6, 1, 1, 2);
    layout->addWidget(makeLabel(this, QStringLiteral("(Must follow the format: +1 (123) 456-7890)")), 7, 0, 1,
                      3);
    // The map spans rows 0 to 7 of column 3; the command grid on row 8 runs under it across
    // columns 1 to 3.
    layout->addWidget(m_map, 0, 3, 8, 1);
    layout->addWidget(makeLabel(this, QStringLiteral("Connection Command ")), 8, 0);
    layout->addWidget(m_grid, 8, 1, 1, 3);
}

ConnectionPropertiesDialog::~ConnectionPropertiesDialog() = default;

// Created on first use with the dialog as parent. The QPointer clears if the line is deleted, and
// the next call then creates a new one.
platform::SerialLine* ConnectionPropertiesDialog::SetupComm() {
    if (!m_setupComm)
        m_setupComm = new platform::SerialLine(this);
    return m_setupComm;
}

QString ConnectionPropertiesDialog::GridToString() const {
    return m_grid->GridToString();
}

void ConnectionPropertiesDialog::StringtoGrid(const QString& text) {
    m_grid->StringtoGrid(text);
}

// Exact, case-sensitive match on the entry texts; an empty box or an unlisted name gives -1.
int ConnectionPropertiesDialog::deviceEntry(const QString& name) const {
    for (int i = 0; i < m_combo1->count(); ++i)
        if (m_combo1->itemText(i) == name)
            return i;
    return -1;
}

// Asks the dialog's line for the port type of the device text shown, whether it is a listed entry
// or typed.
bool ConnectionPropertiesDialog::chosenIsModem() {
    return SetupComm()->GetPortType(m_combo1->currentText()) == 2;
}

// The order matters. The settings load first, the box is then filled and its first entry chosen,
// and showStoredDevice may then override that choice. Dialing Rules follows whichever device ends
// up shown.
void ConnectionPropertiesDialog::Display() {
    platform::skipOnError(lcSetup(), "load", [&] { EditedSettings = app::LoadConnectionSettings(m_tag); });
    platform::skipOnError(lcSetup(), "devices", [&] {
        m_combo1->clear();
        QStringList names = platform::SerialLine::deviceNames();
        names.sort(Qt::CaseInsensitive); // the box keeps its entries sorted
        m_combo1->addItems(names);
    });
    // First entry preselected, none when the list is empty; a stored device chosen next takes
    // precedence.
    m_combo1->setCurrentIndex(m_combo1->count() > 0 ? 0 : -1);
    showStoredDevice();
    m_dialingRules->setEnabled(chosenIsModem());
    // A connection without a row keeps the design values.
    if (EditedSettings.Key == m_tag)
        showStoredValues();
    m_map->fill();
}

void ConnectionPropertiesDialog::showStoredValues() {
    const QVariant* codes[] = {&EditedSettings.StationNumber, &EditedSettings.Channel1,
                               &EditedSettings.Channel2};
    for (int i = 0; i < 3; ++i)
        if (!codes[i]->isNull()) // a missing value leaves the label as it is
            m_label2[static_cast<size_t>(i + 1)]->setText(codes[i]->toString());
    // Labels 1 to 3 were set from the stored texts above. When a stored up-down value differs from
    // the control's current one, Change fires and UpDown1_Change rewrites those labels from the
    // value. When the values are equal, the stored texts stay.
    m_upDown[0]->setValue(EditedSettings.SUDown);
    m_upDown[1]->setValue(EditedSettings.C1UpDown);
    m_upDown[2]->setValue(EditedSettings.C2UpDown);
    m_delay->setValue(EditedSettings.Other1);
    const QString phone = EditedSettings.PhoneNumber;
    // The line receives the number too, and setText then writes the same value back into
    // EditedSettings through Text1_Change.
    SetupComm()->setPhoneNumber(phone);
    m_text1->setText(phone);
    StringtoGrid(EditedSettings.AutoConnectTime);
}

// Listed device: its entry is chosen. Unlisted non-empty name: shown as edit text. Empty name: the
// current choice stays.
void ConnectionPropertiesDialog::showStoredDevice() {
    const QString device = EditedSettings.ModemName;
    if (const int entry = deviceEntry(device); entry >= 0)
        m_combo1->setCurrentIndex(entry);
    else if (!device.isEmpty())
        m_combo1->setEditText(device); // a device the list does not name (a path) stays as typed
}

// Used after the port dialog. Command1_Click has already copied the control edits into
// EditedSettings, so showStoredValues shows them again. For a connection without a stored row only
// the device is refreshed, and the controls keep what was entered.
void ConnectionPropertiesDialog::Update_Display() {
    showStoredDevice();
    if (EditedSettings.Key != m_tag)
        return;
    showStoredValues();
}

// The station index also rewrites its ASCII code: 7 gives "7" and 7+48=55 gives "055". The channel
// up-downs hold the code itself, so 65 gives "065".
void ConnectionPropertiesDialog::UpDown1_Change(int index) {
    const int value = m_upDown[static_cast<size_t>(index)]->value();
    switch (index) {
    case 0:
        m_label2[0]->setText(QString::number(value));
        m_label2[1]->setText(threeDigits(value + 48));
        break;
    case 1:
        m_label2[2]->setText(threeDigits(value));
        break;
    case 2:
        m_label2[3]->setText(threeDigits(value));
        break;
    default:
        break;
    }
}

void ConnectionPropertiesDialog::Combo1_Click() {
    m_dialingRules->setEnabled(chosenIsModem());
}

void ConnectionPropertiesDialog::Text1_Change() {
    EditedSettings.PhoneNumber = m_text1->text();
}

// Disabling the station frame also disables the labels and up-downs inside it.
void ConnectionPropertiesDialog::setControlsEnabled(bool enabled) {
    // The controls only: the port dialog, a window of its own, must stay usable.
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!child->isWindow())
            child->setEnabled(enabled);
}

// Disables the controls, copies the edits into EditedSettings and loads them into the line. It
// then shows the port dialog and reads the line's values back, before redisplaying and enabling
// the controls again.
void ConnectionPropertiesDialog::Command1_Click(int index) {
    if (index != 0)
        return;
    platform::SerialLine* comm = SetupComm();
    setControlsEnabled(false);
    // The station, channel, delay and command edits made so far are taken along, so the
    // redisplay after the port dialog shows them rather than the values loaded at opening.
    EditedSettings.StationNumber = m_label2[1]->text();
    EditedSettings.Channel1 = m_label2[2]->text();
    EditedSettings.Channel2 = m_label2[3]->text();
    EditedSettings.SUDown = static_cast<qint16>(m_upDown[0]->value());
    EditedSettings.C1UpDown = static_cast<qint16>(m_upDown[1]->value());
    EditedSettings.C2UpDown = static_cast<qint16>(m_upDown[2]->value());
    EditedSettings.Other1 = static_cast<qint16>(m_delay->value());
    EditedSettings.AutoConnectTime = GridToString();

    EditedSettings.PhoneNumber = m_text1->text();
    comm->setPhoneNumber(EditedSettings.PhoneNumber);
    EditedSettings.ModemName = m_combo1->currentText();
    comm->setCommport(EditedSettings.ModemName);
    comm->setHandShaking(EditedSettings.HandShaking);
    const QString stored = EditedSettings.PortSettings;
    // Stored port settings are used unless empty or ",,,". When the selected model's profile has
    // port settings, those replace them. Without stored settings, "9600,n,8,1" is used.
    if (stored != QLatin1String(",,,") && !stored.isEmpty()) {
        comm->setSettings(stored);
        const app::ModelProfile* profile = app::findModelProfile(app::SelectedModel);
        if (profile && profile->portSettings)
            comm->setSettings(QString::fromLatin1(profile->portSettings));
    } else {
        comm->setSettings(QStringLiteral("9600,n,8,1"));
    }
    // A null Config is passed as an empty string.
    comm->setConfig(EditedSettings.Config.isNull() ? QString() : EditedSettings.Config.toString());

    comm->showPortDialog(this);

    // Whatever the port dialog left on the line replaces the phone, device, handshaking, port
    // settings and configuration.
    EditedSettings.PhoneNumber = comm->PhoneNumber();
    EditedSettings.ModemName = comm->Commport();
    EditedSettings.HandShaking = comm->HandShaking();
    EditedSettings.PortSettings = comm->Settings();
    EditedSettings.Config = comm->Config();
    Update_Display();
    // Brings the dialog back to the front after the port dialog.
    raise();
    activateWindow();
    setControlsEnabled(true);
    // Read again after the redisplay, so EditedSettings holds what the grid now shows.
    EditedSettings.AutoConnectTime = GridToString();
}

void ConnectionPropertiesDialog::Command3_Click() {
    // The device may no longer be a modem, since typed text raises no activated signal; the button
    // is then disabled and nothing is shown.
    if (!chosenIsModem()) {
        m_dialingRules->setEnabled(false);
        return;
    }
    platform::SerialLine* comm = SetupComm();
    // A second line, created once, serves only the dialing-rules dialog; it starts from the device
    // box, the first line's phone number and the stored location's name.
    if (!m_vqSerial1)
        m_vqSerial1 = new platform::SerialLine(this);
    m_vqSerial1->setCommport(m_combo1->currentText());
    m_vqSerial1->setPhoneNumber(comm->PhoneNumber());
    m_vqSerial1->setLocation(comm->Locations(EditedSettings.Location));
    // Empty when the dialing-rules dialog returns false. The loop then finds nothing, and Location
    // stays unchanged, as it does when no index from 1 to 50 has the chosen name.
    const QString chosen = m_vqSerial1->showDialingRules(this) ? m_vqSerial1->Location() : QString();
    for (int i = 1; i <= 50; ++i) {
        if (!chosen.isEmpty() && comm->Locations(i) == chosen) {
            EditedSettings.Location = i;
            break;
        }
    }
}

void ConnectionPropertiesDialog::Command2_Click(int index) {
    // Cancel reloads the stored settings, so EditedSettings no longer holds the discarded edits,
    // and then closes. It calls done rather than reject, which would route back here.
    if (index == 1) {
        platform::skipOnError(lcSetup(), "reload",
                              [&] { EditedSettings = app::LoadConnectionSettings(m_tag); });
        done(QDialog::Rejected);
        return;
    }
    EditedSettings.StationNumber = m_label2[1]->text();
    EditedSettings.Channel1 = m_label2[2]->text();
    EditedSettings.Channel2 = m_label2[3]->text();
    // The key is set to the tag, so a connection without a stored row is saved under its own key.
    EditedSettings.Key = m_tag;
    EditedSettings.SUDown = static_cast<qint16>(m_upDown[0]->value());
    EditedSettings.C1UpDown = static_cast<qint16>(m_upDown[1]->value());
    EditedSettings.C2UpDown = static_cast<qint16>(m_upDown[2]->value());
    EditedSettings.Other1 = static_cast<qint16>(m_delay->value());
    // A device typed into the box (a device path, say) is no entry of the list: it is
    // stored as typed, and the port number tells that no entry was chosen.
    const QString device = m_combo1->currentText();
    EditedSettings.Commport = deviceEntry(device) >= 0 ? 0 : 1;
    EditedSettings.Modem = true;
    EditedSettings.ModemName = device;
    EditedSettings.PhoneNumber = m_text1->text();
    EditedSettings.DialingString = QString();
    EditedSettings.AutoConnectTime = GridToString();
    // Nothing stored: the dialog stays open with what was entered, to be saved again.
    try {
        // A false result, or a DbError, returns before done, so EditedSettings keeps what was
        // built above for another OK.
        if (!app::retryWhileLocked(
                [this] { app::SaveConnectionSettings(EditedSettings); },
                app::notSavedWhileLocked(QStringLiteral("The connection's settings"),
                                         QStringLiteral("to leave the dialog open as it is")),
                this, windowTitle()))
            return;
    } catch (const platform::DbError& error) {
        // The operator may correct the cause and press OK again.
        platform::messageBox(error.description(), platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                             windowTitle(), this);
        return;
    }
    // Accepted only once the settings are saved.
    done(QDialog::Accepted);
}

void ConnectionPropertiesDialog::reject() {
    // Esc and the window system's close take the Cancel path and its reload.
    Command2_Click(1);
}

// The dialog lives on the stack. exec blocks until OK, Cancel, Esc or close, and the dialog is
// destroyed on return. Nothing is returned; what OK saved is in the settings store.
void showConnectionProperties(QWidget* owner, const QString& key, const QString& caption) {
    ConnectionPropertiesDialog dialog(owner);
    if (!caption.isEmpty())
        dialog.setWindowTitle(caption);
    dialog.setTag(key);
    dialog.Display();
    dialog.exec();
}

} // namespace talvex::connections
