#pragma once

#include <QListView>
#include <QString>

namespace talvex::platform {

class CheckListModel;

// The check-box list of the instrument windows (the register list, the plot list): items
// with a tick each, kept in the order they were added. Indexes count from 0.
class CheckList : public QListView {
    Q_OBJECT
public:
    explicit CheckList(QWidget* parent = nullptr);
    ~CheckList() override;

    // Appends an unticked item.
    void AddItem(const QString& text);
    void Clear();
    int ListCount() const;
    // The text of item `index`; empty out of range.
    QString List(int index) const;

    // The tick of item `index` (out of range: false, and setting does nothing). Setting it
    // from code raises no Click.
    bool Selected(int index) const;
    void setSelected(int index, bool ticked);

    // The current item, -1 for none.
    int ListIndex() const;
    void setListIndex(int index);

Q_SIGNALS:
    // The operator ticked or unticked an item, or moved to another item.
    void Click();
    // The operator changed the tick of item `index`.
    void ItemCheck(int index);

private:
    CheckListModel* m_model;
    bool m_settingCurrent = false;
};

} // namespace talvex::platform
