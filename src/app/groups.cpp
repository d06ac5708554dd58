/*
 * Keeps connection groups as rows of table "Group" under a GroupName, loads them into a GroupList
 * and saves them back, asks the operator for a group name through one reused modal dialog, and
 * keeps four recent group names in the per-user settings. LoadGroup and SaveGroup go through the
 * settings database; GroupNames fills the dialog's list each time it is prepared. askGroupName
 * prepares the dialog, clears the shared DialogOK flag, runs it modally and reads the name box,
 * while the dialog's OK and Cancel handlers set that flag. The recent names live under "Active
 * Groups/Group 1" to "Group 4" and shift down one place when a new name is added.
 */
#include "app/groups.h"

#include "app/programstate.h"
#include "app/settingsdb.h"
#include "platform/programfolder.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace talvex::app {

namespace {

const QString kGroupTable = QStringLiteral("Group");
const QString kRecentSection = QStringLiteral("Active Groups");

// recentKey(3) gives "Active Groups/Group 3"; the slash puts every recent key inside the one
// section that clearRecentGroups removes whole.
QString recentKey(int number) {
    return kRecentSection + QStringLiteral("/Group ") + QString::number(number);
}

} // namespace

// --- rows -------------------------------------------------------------------------------

void LoadGroup(GroupList& list, const QString& groupName) {
    // The rows come from one short read: the list repaints once, with them.
    list.clearItems();
    auto rows = settingsDb().database().OpenRecordset(kGroupTable, QStringLiteral("GroupName"), groupName,
                                                      platform::RecordsetAccess::ReadOnly);
    // A group without rows returns here, so the list stays as clearItems left it.
    if (rows->RecordCount() == 0)
        return;
    // Rows are added in the order the recordset yields them; if addItem throws on a duplicate key,
    // the rows before it stay in the list.
    for (rows->MoveFirst(); !rows->Eof(); rows->MoveNext()) {
        GroupRow row;
        row.text = rows->value(QStringLiteral("Text")).toString();
        row.key = rows->value(QStringLiteral("Key")).toString();
        row.icon = rows->value(QStringLiteral("Icon")).toInt();
        row.smallIcon = rows->value(QStringLiteral("SmallIcon")).toInt();
        row.subItem1 = rows->value(QStringLiteral("SubItem1")).toString();
        row.subItem2 = rows->value(QStringLiteral("SubItem2")).toString();
        list.addItem(row);
    }
}

void SaveGroup(const GroupList& list, const QString& groupName) {
    SettingsDatabase& db = settingsDb();
    const QList<GroupRow> items = list.items();
    // All rows or none: a save cut short (a failure, the program ended) keeps the old group.
    platform::Transaction transaction(db.database());
    // The old rows go before the new ones are added, so an empty list leaves the group with no
    // rows and GroupNames no longer returns its name.
    db.database().Execute(QStringLiteral(R"(DELETE FROM "Group" WHERE "GroupName" = ?)"), {groupName});
    // Each AddNew, setValue and Update pass on this shared cursor adds one row.
    platform::Recordset& cursor = db.GroupCursor();
    for (const GroupRow& item : items) {
        cursor.AddNew();
        cursor.setValue(QStringLiteral("GroupName"), groupName);
        cursor.setValue(QStringLiteral("Text"), item.text);
        cursor.setValue(QStringLiteral("Key"), item.key);
        cursor.setValue(QStringLiteral("Icon"), item.icon);
        cursor.setValue(QStringLiteral("SmallIcon"), item.smallIcon);
        cursor.setValue(QStringLiteral("SubItem1"), item.subItem1);
        cursor.setValue(QStringLiteral("SubItem2"), item.subItem2);
        cursor.Update();
    }
    // Reached only when every row was written.
    transaction.commit();
}

QStringList GroupNames() {
    QStringList names;
    auto query =
        settingsDb().database().OpenQuery(QStringLiteral(R"(SELECT DISTINCT "GroupName" FROM "Group")"));
    // No stored group gives an empty list.
    if (query->RecordCount() == 0)
        return names;
    for (query->MoveFirst(); !query->Eof(); query->MoveNext())
        names.append(query->value(QStringLiteral("GroupName")).toString());
    return names;
}

// --- the group-name dialog --------------------------------------------------------------

GroupNameDialog::GroupNameDialog(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_text(new QLineEdit(this)),
      m_list(new QListWidget(this)) {
    setObjectName(QStringLiteral("fSave"));
    setModal(true);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_list->setObjectName(QStringLiteral("List1"));
    // The name over the list of groups, OK and Cancel to their right.
    auto* names = new QVBoxLayout;
    names->addWidget(m_text);
    names->addWidget(m_list);
    auto* commands = new QVBoxLayout;
    const char* captions[] = {"OK", "Cancel"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(QString::fromLatin1(captions[i]), this);
        button->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // Neither is the default button: Enter presses nothing.
        button->setAutoDefault(false);
        button->setDefault(false);
        // i is captured by value, so each button reports its own index: 0 for OK, 1 for Cancel.
        connect(button, &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        commands->addWidget(button);
        m_buttons[static_cast<size_t>(i)] = button;
    }
    commands->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(names, 1);
    layout->addLayout(commands);
    // The list shows several names; the dialog keeps the size it opens with.
    m_list->setMinimumHeight(m_text->sizeHint().height() * 5);
    // Room for about 32 average characters of a name.
    m_text->setMinimumWidth(m_text->fontMetrics().averageCharWidth() * 32);
    // SetFixedSize fixes the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A single click and a double click both only copy the clicked name into the box; neither
    // accepts the dialog.
    connect(m_list, &QListWidget::itemClicked, this, [this] { List1_Click(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, [this] { List1_Click(); });
}

void GroupNameDialog::ShowOpen() {
    prepare(QStringLiteral("Open connection group"));
}

void GroupNameDialog::ShowSave() {
    prepare(QStringLiteral("Save connection group"));
}

void GroupNameDialog::prepare(const QString& caption) {
    // The list is rebuilt on every showing, so groups saved since the last use appear.
    m_list->clear();
    setWindowTitle(caption);
    try {
        // If reading the names throws, the list stays empty and the dialog still opens.
        m_list->addItems(GroupNames());
    } catch (const std::exception&) {
        // The dialog then offers what it has.
    }
    // CurrentGroup wins over the first stored name; when both are empty, the box keeps the text
    // from the previous showing.
    if (!CurrentGroup.isEmpty())
        m_text->setText(CurrentGroup);
    else if (m_list->count() > 0)
        m_text->setText(m_list->item(0)->text());
}

void GroupNameDialog::Command1_Click(int index) {
    if (index == 0) {
        // A blank or whitespace-only name leaves the dialog open; a name that is not blank is
        // handed back untrimmed.
        if (m_text->text().trimmed().isEmpty())
            return;
        DialogOK = true;
        QDialog::done(QDialog::Accepted);
    } else {
        DialogOK = false;
        QDialog::done(QDialog::Rejected);
    }
}

void GroupNameDialog::List1_Click() {
    // Guards against a click that leaves no current item.
    if (m_list->count() > 0 && m_list->currentItem())
        m_text->setText(m_list->currentItem()->text());
}

// With reject doing nothing, exec can end only through done() in Command1_Click.
void GroupNameDialog::reject() {}

void GroupNameDialog::closeEvent(QCloseEvent* event) {
    // A close request from the window system is refused for the same reason.
    event->ignore();
}

GroupNameDialog& groupNameDialog(QWidget* owner) {
    // QPointer turns null once the dialog is deleted, for example with its owner; only then is a
    // new one built, and otherwise the owner argument is ignored.
    static QPointer<GroupNameDialog> dialog;
    if (!dialog)
        dialog = new GroupNameDialog(owner);
    return *dialog;
}

bool askGroupName(QWidget* owner, bool forSaving, QString* name) {
    GroupNameDialog& dialog = groupNameDialog(owner);
    if (forSaving)
        dialog.ShowSave();
    else
        dialog.ShowOpen();
    // Cleared before exec, so the result reflects only the button pressed in this showing.
    DialogOK = false;
    dialog.exec();
    // The name is written even after Cancel; only the return value tells the two apart.
    if (name)
        *name = dialog.Text1()->text();
    return DialogOK;
}

// --- recent groups ----------------------------------------------------------------------

std::array<QString, 4> recentGroups() {
    auto settings = platform::userSettings();
    std::array<QString, 4> names;
    for (int i = 0; i < 4; ++i)
        names[static_cast<size_t>(i)] = settings->value(recentKey(i + 1)).toString();
    return names;
}

bool updateRecentGroups(const QString& groupName) {
    // Read before the empty check; the comparison below is exact and case-sensitive.
    const std::array<QString, 4> names = recentGroups();
    if (groupName.isEmpty())
        return false;
    for (const QString& name : names) {
        // A name already among the four is not moved to the top.
        if (!name.isEmpty() && name == groupName)
            return false;
    }
    auto settings = platform::userSettings();
    // Copies from the bottom up (3 to 4, then 2 to 3, then 1 to 2), so no value is overwritten
    // before it is copied. With A, B, C, D and new name E the list becomes E, A, B, C, and D drops
    // out.
    for (int number = 4; number >= 2; --number)
        settings->setValue(recentKey(number), settings->value(recentKey(number - 1)).toString());
    settings->setValue(recentKey(1), groupName);
    // Writes the change to storage now rather than later.
    settings->sync();
    return true;
}

void clearRecentGroups() {
    auto settings = platform::userSettings();
    // Removing the section removes all four keys at once.
    settings->remove(kRecentSection);
    settings->sync();
}

} // namespace talvex::app
