/*
 * Builds the port settings form from a PortChoice, and builds the choice back from the widgets
 * when choice() is called. The initial settings text is parsed, then formatted again, so that even
 * an invalid text splits into the four parts the combo boxes select by their item data. The
 * Modems... button opens ModemsDialog, which loads the stored modem entries into a table and
 * checks them on every edit. On accept it saves them, after which PortDialog fills its device list
 * again. The Ok button in each dialog is enabled only while its current input passes that dialog's
 * check.
 */
#include "platform/line/portdialog.h"

#include "platform/line/linesettings.h"
#include "platform/line/modemconfig.h"
#include "platform/line/serialline.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace talvex::platform {

namespace {

// The item data is what selectData looks up and what choice() reads back; the text is only shown.
QComboBox* makeCombo(QWidget* parent, const QString& name, const QList<std::pair<QString, QVariant>>& items) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    for (const auto& [text, data] : items)
        combo->addItem(text, data);
    return combo;
}

// When the data is not found, the combo stays on its current item, which is the first one for a
// new combo.
void selectData(QComboBox* combo, const QVariant& data) {
    const int index = combo->findData(data);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace

PortDialog::PortDialog(const PortChoice& initial, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Port Settings"));
    m_device = new QComboBox(this);
    m_device->setObjectName("device");
    // Editable without inserting: a typed device name that is not in the list stays as the text,
    // and choice() reads it from there.
    m_device->setEditable(true);
    m_device->setInsertPolicy(QComboBox::NoInsert);

    m_baudRate = new QComboBox(this);
    m_baudRate->setObjectName("baudRate");
    m_baudRate->setEditable(true);
    m_baudRate->setInsertPolicy(QComboBox::NoInsert);
    for (int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200, 230400})
        m_baudRate->addItem(QString::number(rate));
    // The list holds only common rates, but any rate from 1 to 999999999 can be typed in.
    m_baudRate->setValidator(new QIntValidator(1, 999999999, m_baudRate));

    // The data letters are the parity letters of the settings text, so a parsed part can select
    // its item directly.
    m_parity = makeCombo(
        this, "parity",
        {{tr("None"), "n"}, {tr("Even"), "e"}, {tr("Odd"), "o"}, {tr("Mark"), "m"}, {tr("Space"), "s"}});
    m_dataBits = makeCombo(this, "dataBits", {{"8", "8"}, {"7", "7"}, {"6", "6"}, {"5", "5"}});
    m_stopBits = makeCombo(this, "stopBits", {{"1", "1"}, {"1.5", "1.5"}, {"2", "2"}});
    m_handShaking = makeCombo(
        this, "handShaking",
        {{tr("None"), 0}, {tr("XOn/XOff"), 1}, {tr("RTS/CTS"), 2}, {tr("RTS/CTS and XOn/XOff"), 3}});
    m_phoneNumber = new QLineEdit(initial.phoneNumber, this);
    m_phoneNumber->setObjectName("phoneNumber");
    m_config = new QLineEdit(initial.config, this);
    m_config->setObjectName("config");
    m_config->setToolTip(tr("Modem commands sent after the modem's initialisation, before dialing"));

    auto* modems = new QPushButton(tr("Modems..."), this);
    modems->setObjectName("modems");
    connect(modems, &QPushButton::clicked, this, &PortDialog::editModems);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* deviceRow = new QHBoxLayout;
    deviceRow->addWidget(m_device, 1);
    deviceRow->addWidget(modems);
    auto* form = new QFormLayout;
    form->addRow(tr("Device"), deviceRow);
    form->addRow(tr("Bits per second"), m_baudRate);
    form->addRow(tr("Parity"), m_parity);
    form->addRow(tr("Data bits"), m_dataBits);
    form->addRow(tr("Stop bits"), m_stopBits);
    form->addRow(tr("Handshaking"), m_handShaking);
    form->addRow(tr("Phone number"), m_phoneNumber);
    form->addRow(tr("Modem configuration"), m_config);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_buttons);

    // Runs before the other fields are set; the device text given here is kept even when it is not
    // among the listed names.
    fillDevices(initial.device);
    // A settings text that does not parse starts the dialog from the usual defaults.
    const LineSettings settings = parseLineSettings(initial.settings).value_or(LineSettings{});
    // Relies on the formatted text having four comma-separated parts in the order baud, parity,
    // data bits, stop bits; for example "9600,n,8,1" gives "9600", "n", "8" and "1".
    const QStringList parts = formatLineSettings(settings).split(u',');
    m_baudRate->setCurrentText(parts[0]);
    selectData(m_parity, parts[1]);
    selectData(m_dataBits, parts[2]);
    selectData(m_stopBits, parts[3]);
    // A handshaking number that flowControlFor rejects, such as 7, shows as None.
    selectData(m_handShaking, flowControlFor(initial.handShaking) ? initial.handShaking : 0);

    // Connected only after the initial text is set, so the state is checked once, explicitly,
    // below.
    connect(m_baudRate, &QComboBox::currentTextChanged, this, &PortDialog::updateState);
    updateState();
}

PortChoice PortDialog::choice() const {
    PortChoice chosen;
    chosen.device = m_device->currentText().trimmed();
    // The first arg fills %1 with the rate, and the three-string arg fills %2 to %4; text that is
    // not a number becomes 0, but Ok stays disabled for such text.
    chosen.settings = QStringLiteral("%1,%2,%3,%4")
                          .arg(m_baudRate->currentText().trimmed().toInt())
                          .arg(m_parity->currentData().toString(), m_dataBits->currentData().toString(),
                               m_stopBits->currentData().toString());
    chosen.handShaking = m_handShaking->currentData().toInt();
    // The phone number and configuration are passed on untrimmed, unlike the device.
    chosen.phoneNumber = m_phoneNumber->text();
    chosen.config = m_config->text();
    return chosen;
}

// Called again after the modem list changes, so new modem names appear, and the device text that
// was in the box is kept.
void PortDialog::fillDevices(const QString& current) {
    QStringList names = SerialLine::deviceNames();
    names.sort();
    m_device->clear();
    m_device->addItems(names);
    m_device->setCurrentText(current);
}

void PortDialog::updateState() {
    bool ok = false;
    const int rate = m_baudRate->currentText().trimmed().toInt(&ok);
    // " 9600 " enables Ok after trimming; "", "abc" and "0" leave it disabled.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(ok && rate > 0);
}

void PortDialog::editModems() {
    ModemsDialog modems(this);
    // Refilled only after accept; after Cancel the stored modems have not changed.
    if (modems.exec() == QDialog::Accepted)
        fillDevices(m_device->currentText());
}

ModemsDialog::ModemsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Modems"));
    m_table = new QTableWidget(0, 3, this);
    m_table->setObjectName("modemTable");
    m_table->setHorizontalHeaderLabels({tr("Name"), tr("Device"), tr("Initialization")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_problem = new QLabel(this);
    m_problem->setObjectName("problem");

    auto* add = new QPushButton(tr("Add"), this);
    add->setObjectName("add");
    auto* remove = new QPushButton(tr("Remove"), this);
    remove->setObjectName("remove");
    // The default name "Modem N" uses N = row count + 1, so it can match a name already in the
    // table; updateState then reports the duplicate. The device defaults to the first serial port
    // found, or empty when there is none.
    connect(add, &QPushButton::clicked, this, [this] {
        const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
        addRow(tr("Modem %1").arg(m_table->rowCount() + 1),
               ports.isEmpty() ? QString() : ports.first().portName(), QStringLiteral("ATZ"));
        m_table->setCurrentCell(m_table->rowCount() - 1, 0);
        updateState();
    });
    // With no current row, nothing is removed, but the state is still checked again.
    connect(remove, &QPushButton::clicked, this, [this] {
        if (m_table->currentRow() >= 0)
            m_table->removeRow(m_table->currentRow());
        updateState();
    });
    // Editing a cell checks the table again; rows added through addRow stay quiet and are checked
    // by their caller.
    connect(m_table, &QTableWidget::itemChanged, this, &ModemsDialog::updateState);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ModemsDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    layout->addWidget(m_problem);
    layout->addWidget(m_buttons);

    for (const ModemEntry& entry : modemEntries())
        addRow(entry.name, entry.device, entry.init);
    updateState();
}

void ModemsDialog::addRow(const QString& name, const QString& device, const QString& init) {
    // The blocker stops itemChanged while the three cells are filled, so a half-filled row is
    // never checked.
    const QSignalBlocker quiet(m_table);
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    m_table->setItem(row, 0, new QTableWidgetItem(name));
    m_table->setItem(row, 1, new QTableWidgetItem(device));
    m_table->setItem(row, 2, new QTableWidgetItem(init));
}

void ModemsDialog::updateState() {
    QSet<QString> names;
    QString problem;
    // The check stops at the first problem, so only one message shows, taken from the topmost bad
    // row. Names are trimmed, so "A " and "A" count as the same name.
    for (int row = 0; row < m_table->rowCount() && problem.isEmpty(); ++row) {
        const QString name = m_table->item(row, 0) ? m_table->item(row, 0)->text().trimmed() : QString();
        const QString device = m_table->item(row, 1) ? m_table->item(row, 1)->text().trimmed() : QString();
        if (name.isEmpty())
            problem = tr("Every modem needs a name.");
        else if (names.contains(name))
            problem = tr("The name \"%1\" is used twice.").arg(name);
        else if (device.isEmpty())
            problem = tr("The modem \"%1\" needs a device.").arg(name);
        names.insert(name);
    }
    m_problem->setText(problem);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
}

// Checks again before saving, and a problem keeps the dialog open. After a passing check every row
// has a non-empty name and device, so those two cells exist; only the initialization cell is
// checked for null.
void ModemsDialog::accept() {
    updateState();
    if (!m_problem->text().isEmpty())
        return;
    QList<ModemEntry> entries;
    for (int row = 0; row < m_table->rowCount(); ++row)
        entries.append({m_table->item(row, 0)->text().trimmed(), m_table->item(row, 1)->text().trimmed(),
                        m_table->item(row, 2) ? m_table->item(row, 2)->text().trimmed() : QString()});
    // Replaces the whole stored list, including any entries whose rows were removed.
    setModemEntries(entries);
    QDialog::accept();
}

} // namespace talvex::platform
