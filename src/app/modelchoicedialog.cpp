/*
 * Builds the connection type dialog from modelChoiceButtons: one checkable button per entry in an
 * exclusive group, and a column with OK, Cancel and "Settings >>". OK copies the checked option's
 * model string into SelectedModel and sets DialogOK. Cancel and a close from the window system
 * clear DialogOK. "Settings >>" and Esc call the handler given to setSettingsHandler with
 * CurrentKey and leave the dialog open.
 */
#include "app/modelchoicedialog.h"

#include "app/models/modelprofile.h"
#include "app/programstate.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>

namespace talvex::app {

namespace {

ModelChoiceDialog::SettingsHandler& settingsHandler() {
    // A function-local static, so one handler is shared by every dialog and outlives them all; it
    // stays empty until set.
    static ModelChoiceDialog::SettingsHandler handler;
    return handler;
}

} // namespace

ModelChoiceDialog::ModelChoiceDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Connection Type"));
    // Fixed dialog border without a close box; not in the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);

    // The models in one column, the commands in a column to their right.
    auto* models = new QVBoxLayout;
    // Only one button can be checked; each button's id is its option index.
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    const std::span<const ModelChoiceButton> choices = modelChoiceButtons();
    for (const ModelChoiceButton& option : choices) {
        auto* button = new QPushButton(QString::fromLatin1(option.caption), this);
        button->setCheckable(true);
        button->setAutoDefault(false);
        models->addWidget(button);
        m_group->addButton(button, option.option);
        // Buttons are laid out in row order but stored by option index. The registry's options and
        // the hidden one together fill indexes 0 to 12.
        m_options[static_cast<size_t>(option.option)] = button;
        if (option.hidden) {
            // Disabled as well as hidden, so the keyboard cannot reach it either.
            button->hide();
            button->setEnabled(false);
        }
    }
    // The 5125 option, index 5, is checked when the dialog opens.
    m_options[static_cast<size_t>(defaultModelChoice())]->setChecked(true);

    auto* commands = new QVBoxLayout;
    const char* captions[] = {"OK", "Cancel", "Settings >>"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        // "Settings >>" stands apart from OK and Cancel.
        if (i == 2)
            commands->addSpacing(button->sizeHint().height() / 2);
        commands->addWidget(button);
        m_commands[static_cast<size_t>(i)] = button;
    }
    commands->addStretch();
    // Enter presses OK.
    m_commands[0]->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(models);
    layout->addLayout(commands);
}

void ModelChoiceDialog::setSettingsHandler(SettingsHandler handler) {
    settingsHandler() = std::move(handler);
}

QString ModelChoiceDialog::modelOfOption(int index) {
    // A linear search; the hidden option 2 returns "3245", and an index with no button returns an
    // empty string.
    for (const ModelChoiceButton& option : modelChoiceButtons())
        if (option.option == index)
            return option.model;
    return QString();
}

void ModelChoiceDialog::setChosenModel(QStringView model) {
    for (const ModelChoiceButton& option : modelChoiceButtons())
        if (!option.hidden && model == option.model)
            m_options[static_cast<size_t>(option.option)]->setChecked(true);
}

void ModelChoiceDialog::Command1_Click(int index) {
    switch (index) {
    case 0:
        DialogOK = true;
        // The first checked option wins; if none is checked, SelectedModel keeps its previous
        // value.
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
        // With no handler set, the button does nothing; the dialog stays open in both cases.
        if (settingsHandler())
            settingsHandler()(this, CurrentKey);
        break;
    default:
        break;
    }
}

void ModelChoiceDialog::keyPressEvent(QKeyEvent* event) {
    // Esc presses "Settings >>", the dialog's cancel button, not Cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked, which runs Command1_Click(2).
        m_commands[2]->click();
        // Accepting the key stops QDialog from turning Esc into reject.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModelChoiceDialog::reject() {
    // Closed by the window system: as Cancel.
    DialogOK = false;
    QDialog::reject();
}

} // namespace talvex::app
