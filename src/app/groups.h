#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

class QLineEdit;
class QListWidget;
class QPushButton;

// Connection groups: named sets of connection-list items kept in table "Group", the
// group-name dialog, and the four recent groups of the per-user settings.
namespace talvex::app {

// One stored item of a group (the modem status is not stored).
struct GroupRow {
    QString text; // connection name
    QString key;  // connection key
    int icon = 0; // large picture index
    int smallIcon = 0;
    QString subItem1; // model string
    QString subItem2; // status as shown when saved
    bool operator==(const GroupRow&) const = default;
};

// The list a group is loaded into and saved from: the main window's connection list.
class GroupList {
public:
    virtual ~GroupList() = default;
    virtual void clearItems() = 0;
    // Adds an item; a key the list holds already makes it throw (the load then ends there).
    virtual void addItem(const GroupRow& row) = 0;
    virtual QList<GroupRow> items() const = 0;
};

// Empties the list, then adds one item per row of the named group in stored order, all
// before it returns (no event runs in between). A name without rows leaves the list empty. Database failures
// throw platform::DbError; the name reaches the database only as a bound value.
void LoadGroup(GroupList& list, const QString& groupName);

// Replaces the named group's rows by one row per item of the list; an empty list removes
// the group. One transaction: a failure at any row (platform::DbError) leaves the old rows.
void SaveGroup(const GroupList& list, const QString& groupName);

// The distinct group names stored, in the order the database returns them.
QStringList GroupNames();

// --- the group-name dialog ------------------------------------------------------------

// The dialog in which the operator picks or types a group name. It is created on first use
// and afterwards only hidden and shown again, so the name box keeps its text between uses.
// The answer is Text1's text together with DialogOK (true for OK).
class GroupNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit GroupNameDialog(QWidget* owner);

    // Prepare the dialog for opening or saving a group; the caller then shows it modally.
    void ShowOpen();
    void ShowSave();

    QLineEdit* Text1() const { return m_text; }
    QListWidget* List1() const { return m_list; }
    QPushButton* Command1(int index) const { return m_buttons[static_cast<size_t>(index)]; }

    // 0 OK, 1 Cancel.
    void Command1_Click(int index);
    void List1_Click();

protected:
    void reject() override; // Esc presses nothing
    void closeEvent(QCloseEvent* event) override;

private:
    void prepare(const QString& caption);

    QLineEdit* m_text;
    QListWidget* m_list;
    std::array<QPushButton*, 2> m_buttons{};
};

// The one group-name dialog of the program, owned by `owner` (created anew only when the
// owner of the previous one is gone).
GroupNameDialog& groupNameDialog(QWidget* owner);

// Prepares the dialog for saving or opening, shows it modally and hands back the name
// typed; false when it was left with Cancel.
bool askGroupName(QWidget* owner, bool forSaving, QString* name);

// --- recent groups --------------------------------------------------------------------

// The four recent groups ("Group 1" to "Group 4" of section "Active Groups"), missing
// values as "".
std::array<QString, 4> recentGroups();

// Puts `groupName` on top of the recent groups unless it is empty or already one of the
// four (compared exactly); the oldest then drops out. Returns whether anything was written.
bool updateRecentGroups(const QString& groupName);

// Deletes the whole section (before a new settings database is created).
void clearRecentGroups();

} // namespace talvex::app
