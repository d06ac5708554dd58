/*
 * Shows the Connection Type dialog. It holds a column of checkable, mutually exclusive buttons,
 * one per model choice from the registry, plus OK, Cancel and Settings >>. Command1_Click
 * dispatches on the command index. OK sets DialogOK and takes SelectedModel from the checked
 * option; Cancel, like a close by the window system through reject, clears DialogOK. Settings >>
 * calls the one handler shared by every instance, set through setSettingsHandler, with CurrentKey,
 * and leaves the dialog open.
 */
#include "app/fconnect.h"

#include "app/models/modelprofile.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>

namespace talvex::app {

namespace {

// The option buttons' places from the top, in pixels (15 twips each); the registry gives
// the buttons in this order.
struct OptionPlace {
    int left;
    int top;
};
// Indexed by the row in registry order, not by option number.
constexpr std::array<OptionPlace, fConnect::OptionCount> kPlaces = {{
    {10, 8},
    {8, 39},
    {10, 69},
    {10, 100},
    {10, 131},
    {10, 161},
    {10, 192},
    {10, 223},
    {10, 253},
    {10, 284},
    {10, 315},
    {10, 345},
    {8, 376},
}};

// A function-local static, built on first use, shared by all fConnect instances.
fConnect::SettingsHandler& settingsHandler() {
    static fConnect::SettingsHandler handler;
    return handler;
}

} // namespace

fConnect::fConnect(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connection Type"));
    // Fixed dialog border without a close box; not in the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(221, 380);

    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    // Because row indexes kPlaces, the registry must list no more than OptionCount choices.
    const std::span<const ModelChoiceButton> choices = modelChoiceButtons();
    for (size_t row = 0; row < choices.size(); ++row) {
        const ModelChoiceButton& option = choices[row];
        auto* button = new QPushButton(QString::fromLatin1(option.caption), this);
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setGeometry(kPlaces[row].left, kPlaces[row].top, 97, 25);
        // The group id and the m_options slot both use the option number, so lookups by option are
        // independent of row order.
        m_group->addButton(button, option.option);
        m_options[static_cast<size_t>(option.option)] = button;
        // A hidden button stays in the group and in m_options, so indexing by option still works.
        // Disabling it keeps it from being checked by the operator.
        if (option.hidden) {
            button->hide();
            button->setEnabled(false);
        }
    }
    // The exclusive group leaves this as the single checked button until the operator picks
    // another.
    m_options[static_cast<size_t>(defaultModelChoice())]->setChecked(true);

    const char* captions[] = {"OK", "Cancel", "Settings >>"};
    const int tops[] = {8, 40, 75};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setGeometry(120, tops[i], 89, 25);
        button->setAutoDefault(false);
        // i is captured by value, so each button passes its own command index.
        connect(button, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        m_commands[static_cast<size_t>(i)] = button;
    }
    // Being the default button, OK responds to Enter.
    m_commands[0]->setDefault(true);
}

void fConnect::setSettingsHandler(SettingsHandler handler) {
    settingsHandler() = std::move(handler);
}

// This is a linear search. An option with no matching choice gives an empty QString.
QString fConnect::modelOfOption(int index) {
    for (const ModelChoiceButton& option : modelChoiceButtons())
        if (option.option == index)
            return option.model;
    return QString();
}

void fConnect::Command1_Click(int index) {
    switch (index) {
    case 0:
        DialogOK = true;
        // The first checked option wins; the group allows at most one. With none checked,
        // SelectedModel keeps its earlier value.
        for (int i = 0; i < OptionCount; ++i) {
            if (m_options[static_cast<size_t>(i)]->isChecked()) {
                SelectedModel = modelOfOption(i);
                break;
            }
        }
        done(QDialog::Accepted);
        break;
    case 1:
        DialogOK = false;
        done(QDialog::Rejected);
        break;
    case 2:
        // An empty handler does nothing. The dialog stays open either way.
        if (settingsHandler())
            settingsHandler()(this, CurrentKey);
        break;
    default:
        break;
    }
}

void fConnect::keyPressEvent(QKeyEvent* event) {
    // Esc presses "Settings >>", the dialog's cancel button, not Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_commands[2]->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void fConnect::reject() {
    // Closed by the window system: as Cancel.
    DialogOK = false;
    QDialog::reject();
}

} // namespace talvex::app
