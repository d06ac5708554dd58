#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace talvex::platform {

// What the port settings dialog edits.
struct PortChoice {
    QString device;
    QString settings;
    qint32 handShaking = 0;
    QString phoneNumber;
    QString config;
};

// The line's port settings dialog: device, speed and framing, handshaking, phone number
// and modem configuration; "Modems..." edits the configured modem entries.
class PortDialog : public QDialog {
    Q_OBJECT
public:
    explicit PortDialog(const PortChoice& initial, QWidget* parent = nullptr);
    PortChoice choice() const;

private:
    void fillDevices(const QString& current);
    void updateState();
    void editModems();

    QComboBox* m_device;
    QComboBox* m_baudRate;
    QComboBox* m_parity;
    QComboBox* m_dataBits;
    QComboBox* m_stopBits;
    QComboBox* m_handShaking;
    QLineEdit* m_phoneNumber;
    QLineEdit* m_config;
    QDialogButtonBox* m_buttons;
};

// The configured modem entries: name, serial device, initialisation command.
class ModemsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModemsDialog(QWidget* parent = nullptr);
    // Saves the entries when they are valid (names present and distinct).
    void accept() override;

private:
    void addRow(const QString& name, const QString& device, const QString& init);
    void updateState();

    QTableWidget* m_table;
    QLabel* m_problem;
    QDialogButtonBox* m_buttons;
};

} // namespace talvex::platform
