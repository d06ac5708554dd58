#pragma once

#include <QAbstractSpinBox>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace talvex::platform {
class Recordset;
}

namespace talvex::connections {

Q_DECLARE_LOGGING_CATEGORY(lcSchedule)

class MainWindow;

// A time of day held as a fraction of a day (0 is 0:00, 0.5 is 12:00), shown "h:nn" and
// stepped by one minute. The value stays within one day: a time of day at or past 24:00
// would be listed and found due again at every scheduler tick.
//
// The time is typed as plain text in the shown form ("20:21", "7:05"), so a whole time can
// be typed over the field in one go; keys that cannot lead to a time are refused. Hours
// alone ("20") or a one-digit minute ("20:7") are completed when the edit ends (Enter or
// leaving the field); an emptied field goes back to the time it held.
class TimeOfDayEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TimeOfDayEdit(QWidget* parent = nullptr);

    double Value() const { return m_value; }
    // A value of a day or more is brought into the day (its time-of-day part), a negative
    // one is 0:00, and a value that is no number is refused.
    void setValue(double value);

    // A step is one minute, wherever the cursor stands.
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    StepEnabled stepEnabled() const override;

private:
    int shownMinutes() const;
    void showMinutes(int minutes);
    void takeTypedText(bool finished);

    double m_value = 0.0;
};

// The download schedule of one connection ("Download scheduling"): weekdays, four times of
// day, the record kinds, all data or from the storage pointer, and the save folder; one row
// of the table Schedule. Shown without blocking the main window; while it is open the
// scheduler does nothing. It closes only through OK (stores the row, asks the scheduler to
// rebuild) or Cancel (stores nothing).
class ScheduleDialog : public QWidget {
    Q_OBJECT
public:
    explicit ScheduleDialog(MainWindow& owner);
    ~ScheduleDialog() override;

    // The connection key of the schedule being edited.
    QString Tag() const { return m_tag; }
    void setTag(const QString& key) { m_tag = key; }
    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& text) { setWindowTitle(text); }

    // Shows and hides the record-kind boxes, and sets their texts, for a model; a text that
    // is none of the twelve models leaves them as they are.
    void setModel(const QString& model);

    // Pauses the scheduler and loads the Schedule row of the connection selected in the
    // main window's list; a missing row leaves the controls as they are, and a step that
    // fails is passed over.
    void Display();

    // The buttons: 0 OK, 1 Cancel.
    void Command1_Click(int index);

    QGroupBox* Frame1() const { return m_frame1; }
    QGroupBox* Frame2() const { return m_frame2; }
    QCheckBox* Check1(int day) const { return m_days.value(day); }
    QCheckBox* Check2(int slot) const { return m_slotUsed.value(slot); }
    TimeOfDayEdit* CWNumEdit1(int slot) const { return m_times.value(slot); }
    QCheckBox* Check3(int kind) const { return m_kinds.value(kind); }
    QRadioButton* Option1(int index) const { return index == 0 ? m_all : m_fromPointer; }
    QPushButton* Command1(int index) const { return index == 0 ? m_ok : m_cancel; }
    // The save folder as chosen (its full path) and the button that chooses it.
    QLineEdit* Dir1() const { return m_dir; }
    QToolButton* chooseFolderButton() const { return m_chooseFolder; }

    // The dialog of the schedule command while it is open, else null.
    static ScheduleDialog* openDialog();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void chooseFolder();
    void saveRow();
    void storeRow(platform::Recordset& cursor);
    void unload();

    MainWindow& m_owner;
    QString m_tag;
    bool m_unloading = false;
    QGroupBox* m_frame1;
    QGroupBox* m_frame2;
    QList<QCheckBox*> m_days;
    QList<QCheckBox*> m_slotUsed;
    QList<TimeOfDayEdit*> m_times;
    QList<QCheckBox*> m_kinds;
    QLineEdit* m_dir;
    QToolButton* m_chooseFolder;
    QRadioButton* m_all;
    QRadioButton* m_fromPointer;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// The schedule command (ID_Sched): prepares the dialog for the connection selected in the
// list (loading it unless it is open already) and shows it modeless. Nothing happens while
// the list is empty.
void runScheduleCommand(MainWindow& window);

} // namespace talvex::connections
