#include "app/fconnect.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>

namespace talvex::app {

namespace {

struct OptionLayout {
    int index;
    const char* caption;
    const char* model;
    int left;
    int top;
};

// Top to bottom, in pixels (15 twips each); index 2 (3245) exists but cannot be chosen.
constexpr std::array<OptionLayout, fConnect::OptionCount> kOptions = {{
    {3, "3310", "3310", 10, 8},
    {12, "3315", "3315", 8, 39},
    {0, "5120 FRM", "5120FRM", 10, 69},
    {10, "5120-D", "5120D", 10, 100},
    {11, "5120 HUB", "5120HUB", 10, 131},
    {5, "5125", "5125", 10, 161},
    {1, "5110", "5110", 10, 192},
    {7, "5130", "5130", 10, 223},
    {9, "6610", "6610", 10, 253},
    {6, "6630", "6630", 10, 284},
    {8, "6650", "6650", 10, 315},
    {4, "3350", "3350", 10, 345},
    {2, "3245", "3245", 8, 376},
}};

constexpr int kDefaultOption = 5; // "5125"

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

    // The models in one column, the commands in a column to their right.
    auto* models = new QVBoxLayout;
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (const OptionLayout& option : kOptions) {
        auto* button = new QPushButton(QString::fromLatin1(option.caption), this);
        button->setCheckable(true);
        button->setAutoDefault(false);
        models->addWidget(button);
        m_group->addButton(button, option.index);
        m_options[static_cast<size_t>(option.index)] = button;
    }
    m_options[2]->hide();
    m_options[2]->setEnabled(false);
    m_options[kDefaultOption]->setChecked(true);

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
    m_commands[0]->setDefault(true);

    auto* layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(models);
    layout->addLayout(commands);
}

void fConnect::setSettingsHandler(SettingsHandler handler) {
    settingsHandler() = std::move(handler);
}

QString fConnect::modelOfOption(int index) {
    for (const OptionLayout& option : kOptions)
        if (option.index == index)
            return QString::fromLatin1(option.model);
    return QString();
}

void fConnect::Command1_Click(int index) {
    switch (index) {
    case 0:
        DialogOK = true;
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
