#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QPushButton;
class QButtonGroup;

namespace talvex::app {

// The connection type dialog: the operator picks the instrument model of a connection.
// "Settings >>" (also Esc) opens the connection properties for CurrentKey through the
// handler the connections module installs, so this module needs no link to it.
class ModelChoiceDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int OptionCount = 13;

    explicit ModelChoiceDialog(QWidget* parent = nullptr);

    // Shows the properties dialog of `key`, owned by `owner`; set by the connections module.
    using SettingsHandler = std::function<void(QWidget* owner, const QString& key)>;
    static void setSettingsHandler(SettingsHandler handler);

    // The model string handed back for option button `index` (0-12).
    static QString modelOfOption(int index);

    // Presses the option of `model`, so that an edit starts from the connection's own model
    // and OK keeps it; a model no visible option hands back leaves the choice as it is.
    void setChosenModel(QStringView model);

    QPushButton* Option1(int index) const { return m_options[static_cast<size_t>(index)]; }
    QPushButton* Command1(int index) const { return m_commands[static_cast<size_t>(index)]; }

    // The button handlers: 0 OK, 1 Cancel, 2 "Settings >>".
    void Command1_Click(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;

private:
    std::array<QPushButton*, OptionCount> m_options{};
    std::array<QPushButton*, 3> m_commands{};
    QButtonGroup* m_group = nullptr;
};

} // namespace talvex::app
