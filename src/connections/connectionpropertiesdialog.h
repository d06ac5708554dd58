#pragma once

#include "app/connectionsettings.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace talvex::platform {
class SerialLine;
}

namespace talvex::connections {

class CharacterMap;
class CommandGrid;

// An up-down control: two arrow buttons stepping a value within a range. It shows no
// number of its own; a label beside it does. Every change of the value, by the arrows or
// from code, raises Change.
class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    int value() const { return m_value; }
    void setValue(int value); // kept within the range
    void setRange(int min, int max);
    int minimum() const { return m_min; }
    int maximum() const { return m_max; }
    void stepUp() { setValue(m_value + 1); }
    void stepDown() { setValue(m_value - 1); }

Q_SIGNALS:
    void Change(int value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
    int m_value = 0;
    int m_min = 0;
    int m_max = 100;
};

// The connection properties dialog: port or modem device, station and channel characters,
// delay, phone number, dialing location, port settings and the connection command of one
// connection. It edits a private copy of the connection's settings and writes it back only
// on OK.
class ConnectionPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectionPropertiesDialog(QWidget* parent = nullptr);
    ~ConnectionPropertiesDialog() override;

    // The connection key of the connection shown ("Default" until the caller sets it).
    QString Tag() const { return m_tag; }
    void setTag(const QString& key) { m_tag = key; }

    // Loads the connection's settings into the dialog.
    void Display();
    // Shows EditedSettings in the controls again without reloading them.
    void Update_Display();

    QString GridToString() const;
    void StringtoGrid(const QString& text);

    app::ConnectionSettings EditedSettings;

    // The controls, by their names.
    QComboBox* Combo1() const { return m_combo1; }
    QPushButton* Command1(int index) const { return index == 0 ? m_commSetup : nullptr; }
    QPushButton* Command2(int index) const { return m_command2[static_cast<size_t>(index)]; }
    QPushButton* Command3() const { return m_dialingRules; }
    QLabel* Label2(int index) const { return m_label2[static_cast<size_t>(index)]; }
    UpDown* UpDown1(int index) const { return m_upDown[static_cast<size_t>(index)]; }
    QSpinBox* CWDelay() const { return m_delay; }
    QLineEdit* Text1() const { return m_text1; }
    CommandGrid* Grid1() const { return m_grid; }
    CharacterMap* List1() const { return m_map; }
    // The dialog's own line (created at its first use, never opened).
    platform::SerialLine* SetupComm();

    // The event handlers.
    void Combo1_Click();
    void Command1_Click(int index);
    void Command2_Click(int index);
    void Command3_Click();
    void Text1_Change();
    void UpDown1_Change(int index);

protected:
    // Esc and the window system's close: as Cancel.
    void reject() override;

private:
    bool chosenIsModem();
    // Writes the record's station, channel, delay, phone and command into the controls.
    void showStoredValues();
    // Chooses the stored device's entry, or shows a device the list does not hold as text.
    void showStoredDevice();
    void setControlsEnabled(bool enabled);
    // The entry of the device box whose text is exactly `name`, or -1.
    int deviceEntry(const QString& name) const;

    QString m_tag = QStringLiteral("Default");
    QComboBox* m_combo1;
    std::array<QPushButton*, 2> m_command2{};
    QPushButton* m_commSetup;
    QPushButton* m_dialingRules;
    QGroupBox* m_frame1;
    std::array<QLabel*, 4> m_label2{};
    std::array<UpDown*, 3> m_upDown{};
    QSpinBox* m_delay;
    QLineEdit* m_text1;
    CommandGrid* m_grid;
    CharacterMap* m_map;
    QPointer<platform::SerialLine> m_setupComm;
    platform::SerialLine* m_vqSerial1 = nullptr; // supplies the dialing-rules dialog
};

// Opens the properties dialog of `key` modally: caption, tag, Display, show, unload.
// An empty caption keeps "AK Protocol Setup".
void showConnectionProperties(QWidget* owner, const QString& key, const QString& caption = QString());

} // namespace talvex::connections
