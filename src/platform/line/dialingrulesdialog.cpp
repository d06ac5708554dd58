/*
 * Edits a working copy of the dialing locations, read from dialingLocations() when the dialog is
 * built and written back with setDialingLocations() only when OK passes the checks. The list
 * widget mirrors m_locations row for row. Selecting a row loads it into the editors through
 * showLocation, and the editors' change signals write back into the same row through
 * editedLocation. The m_showing flag keeps those signals from writing while showLocation fills the
 * editors. Selections, edits, additions and removals end in updateState, which checks the names,
 * enables OK and New, and rebuilds the dial preview from dialCommand.
 */
#include "platform/line/dialingrulesdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace talvex::platform {

DialingRulesDialog::DialingRulesDialog(const QString& device, bool isModem, const QString& phoneNumber,
                                       const QString& location, QWidget* parent)
    : QDialog(parent), m_device(device), m_isModem(isModem), m_phoneNumber(phoneNumber),
      m_locations(dialingLocations()) {
    setWindowTitle(tr("Dialing Rules"));
    m_list = new QListWidget(this);
    m_list->setObjectName("locations");
    m_name = new QLineEdit(this);
    m_name->setObjectName("name");
    m_outsideLine = new QLineEdit(this);
    m_outsideLine->setObjectName("outsideLine");
    m_outsideLine->setToolTip(tr("Dialed first to reach an outside line, e.g. 9,"));
    m_tone = new QCheckBox(tr("Tone dialing"), this);
    m_tone->setObjectName("toneDialing");
    m_preview = new QLabel(this);
    m_preview->setObjectName("preview");
    m_problem = new QLabel(this);
    m_problem->setObjectName("problem");

    auto* add = new QPushButton(tr("New"), this);
    add->setObjectName("add");
    auto* remove = new QPushButton(tr("Remove"), this);
    remove->setObjectName("remove");
    connect(add, &QPushButton::clicked, this, &DialingRulesDialog::addLocation);
    connect(remove, &QPushButton::clicked, this, &DialingRulesDialog::removeLocation);
    connect(m_list, &QListWidget::currentRowChanged, this, &DialingRulesDialog::showLocation);
    connect(m_name, &QLineEdit::textChanged, this, &DialingRulesDialog::editedLocation);
    connect(m_outsideLine, &QLineEdit::textChanged, this, &DialingRulesDialog::editedLocation);
    connect(m_tone, &QCheckBox::toggled, this, &DialingRulesDialog::editedLocation);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &DialingRulesDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(add);
    listButtons->addWidget(remove);
    listButtons->addStretch();
    auto* form = new QFormLayout;
    form->addRow(tr("Location name"), m_name);
    form->addRow(tr("Outside line prefix"), m_outsideLine);
    form->addRow(QString(), m_tone);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Dialing from: %1").arg(device), this));
    layout->addWidget(m_list);
    layout->addLayout(listButtons);
    layout->addLayout(form);
    layout->addWidget(m_preview);
    layout->addWidget(m_problem);
    layout->addWidget(m_buttons);

    // Preselects the row whose name equals `location` exactly, untrimmed, and falls back to row 0.
    // When names repeat, the last match wins: with "Home", "Office", "Home" and `location` "Home",
    // row 2 is chosen.
    int current = 0;
    for (int i = 0; i < m_locations.size(); ++i) {
        m_list->addItem(m_locations[i].name);
        if (m_locations[i].name == location)
            current = i;
    }
    // With no locations there is no row to select, so showLocation(-1) is called directly to empty
    // and disable the editors.
    if (m_locations.isEmpty())
        showLocation(-1);
    else
        m_list->setCurrentRow(current);
    // Runs the checks and preview once more, because setCurrentRow emits nothing when that row is
    // already current.
    updateState();
}

// Trimmed, like the names accept() saves. With no row selected the result is a null string.
QString DialingRulesDialog::chosenLocation() const {
    const int row = m_list->currentRow();
    return row >= 0 && row < m_locations.size() ? m_locations[row].name.trimmed() : QString();
}

void DialingRulesDialog::showLocation(int row) {
    // setText and setChecked emit textChanged and toggled. Without this flag, editedLocation would
    // write half-filled editors into the row, for example the new name with the previous row's
    // outside line.
    m_showing = true;
    const bool valid = row >= 0 && row < m_locations.size();
    // An invalid row, such as -1 after the last item is removed, shows an empty default location
    // with the editors disabled.
    const DialingLocation shown = valid ? m_locations[row] : DialingLocation{};
    m_name->setText(shown.name);
    m_outsideLine->setText(shown.outsideLine);
    m_tone->setChecked(shown.toneDialing);
    for (QWidget* editor :
         {static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_outsideLine), static_cast<QWidget*>(m_tone)})
        editor->setEnabled(valid);
    m_showing = false;
    updateState();
}

void DialingRulesDialog::editedLocation() {
    const int row = m_list->currentRow();
    // Skips changes made while showLocation fills the editors, and changes made while no row is
    // selected.
    if (m_showing || row < 0 || row >= m_locations.size())
        return;
    // Replaces the whole entry from all three editors, untrimmed; trimming waits for accept().
    m_locations[row] = DialingLocation{m_name->text(), m_outsideLine->text(), m_tone->isChecked()};
    m_list->item(row)->setText(m_name->text());
    updateState();
}

void DialingRulesDialog::addLocation() {
    // At the limit New does nothing, and updateState also disables the button.
    if (m_locations.size() >= kMaxDialingLocations)
        return;
    QSet<QString> taken;
    for (const DialingLocation& location : m_locations)
        taken.insert(location.name.trimmed());
    QString name = tr("New Location");
    // Takes the first free name, comparing against trimmed names: "New Location", then "New
    // Location 2", "New Location 3", and so on.
    for (int n = 2; taken.contains(name); ++n)
        name = tr("New Location %1").arg(n);
    m_locations.append(DialingLocation{name, QString(), true});
    m_list->addItem(name);
    // Making the new row current emits currentRowChanged, which shows the row in the editors and
    // runs updateState.
    m_list->setCurrentRow(static_cast<int>(m_locations.size()) - 1);
}

void DialingRulesDialog::removeLocation() {
    const int row = m_list->currentRow();
    if (row < 0 || row >= m_locations.size())
        return;
    // The entry leaves m_locations before its item leaves the list. Taking the item can move the
    // current row and call showLocation, which must already see the shortened list.
    m_locations.removeAt(row);
    delete m_list->takeItem(row);
    // Shows whichever row is current afterwards, or -1 when the list is now empty, and refreshes
    // the state.
    showLocation(m_list->currentRow());
}

void DialingRulesDialog::updateState() {
    QSet<QString> names;
    QString problem;
    // Names are compared trimmed and case-sensitively, so "Home" and "Home " clash but "Home" and
    // "home" do not. The loop stops at the first problem found.
    for (const DialingLocation& location : m_locations) {
        const QString name = location.name.trimmed();
        if (name.isEmpty())
            problem = tr("Every location needs a name.");
        else if (names.contains(name))
            problem = tr("The name \"%1\" is used twice.").arg(name);
        names.insert(name);
        if (!problem.isEmpty())
            break;
    }
    m_problem->setText(problem);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(problem.isEmpty());
    // Finds the New button by the object name the constructor gave it.
    findChild<QPushButton*>("add")->setEnabled(m_locations.size() < kMaxDialingLocations);

    const int row = m_list->currentRow();
    // With no row selected, dialCommand gets std::nullopt instead of a location.
    const std::optional<DialingLocation> location =
        row >= 0 && row < m_locations.size() ? std::optional(m_locations[row]) : std::nullopt;
    const QString command = dialCommand(m_phoneNumber, location);
    // The not-a-modem message takes precedence over the phone-number message and the command.
    if (!m_isModem)
        m_preview->setText(tr("%1 is not a modem; nothing is dialed.").arg(m_device));
    else if (command.isEmpty())
        m_preview->setText(tr("No phone number to dial."));
    else
        m_preview->setText(tr("Dial command: %1").arg(command));
}

void DialingRulesDialog::accept() {
    // Re-checks here because OK can still be triggered while a problem is shown.
    updateState();
    if (!m_problem->text().isEmpty())
        return;
    // Names and outside line prefixes are saved trimmed; the tone flag is saved as it stands.
    QList<DialingLocation> cleaned = m_locations;
    for (DialingLocation& location : cleaned) {
        location.name = location.name.trimmed();
        location.outsideLine = location.outsideLine.trimmed();
    }
    setDialingLocations(cleaned);
    QDialog::accept();
}

} // namespace talvex::platform
