#pragma once

#include "platform/line/modemconfig.h"

#include <QDialog>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

namespace talvex::platform {

// The dialing locations: the operator edits them, picks the one to dial from and sees
// the dial command the chosen location makes of the line's phone number.
class DialingRulesDialog : public QDialog {
    Q_OBJECT
public:
    DialingRulesDialog(const QString& device, bool isModem, const QString& phoneNumber,
                       const QString& location, QWidget* parent = nullptr);
    // The name of the location chosen; "" when there is none.
    QString chosenLocation() const;
    // Saves the locations when they are valid (names present and distinct).
    void accept() override;

private:
    void showLocation(int row);
    void editedLocation();
    void addLocation();
    void removeLocation();
    void updateState();

    QString m_device;
    bool m_isModem;
    QString m_phoneNumber;
    QList<DialingLocation> m_locations;
    QListWidget* m_list;
    QLineEdit* m_name;
    QLineEdit* m_outsideLine;
    QCheckBox* m_tone;
    QLabel* m_preview;
    QLabel* m_problem;
    QDialogButtonBox* m_buttons;
    bool m_showing = false;
};

} // namespace talvex::platform
