#include "connections/scheduledialog.h"

#include "app/programstate.h"
#include "app/settingsdb.h"
#include "connections/mainwindow/mainwindow.h"
#include "connections/scheduleprofile.h"
#include "platform/db/dberror.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>

namespace talvex::connections {

Q_LOGGING_CATEGORY(lcSchedule, "talvex.schedule")

namespace {

constexpr int kMsPerDay = 24 * 60 * 60 * 1000;
constexpr int kMinutesPerDay = 24 * 60;

QString timeOfDayText(int minutes) {
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// What a time field's text holds: hours of one or two digits, then optionally a colon and
// up to two minute digits. Acceptable when it names a time (complete when it shows two
// minute digits), Intermediate while typing can still make it one, else Invalid.
struct TypedTime {
    QValidator::State state = QValidator::Invalid;
    bool complete = false;
    int minutes = 0;
};

TypedTime readTypedTime(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})(:(\\d{0,2}))?$"));
    const QString trimmed = text.trimmed();
    TypedTime typed;
    if (trimmed.isEmpty()) {
        typed.state = QValidator::Intermediate;
        return typed;
    }
    const QRegularExpressionMatch match = form.match(trimmed);
    if (!match.hasMatch())
        return typed;
    const int hours = match.captured(1).toInt();
    const QString minuteDigits = match.captured(3);
    const int minutes = minuteDigits.isEmpty() ? 0 : minuteDigits.toInt();
    if (hours > 23 || minutes > 59)
        return typed;
    typed.state = QValidator::Acceptable;
    typed.complete = minuteDigits.size() == 2;
    typed.minutes = hours * 60 + minutes;
    return typed;
}

QPointer<ScheduleDialog> g_dialog;

// A stored check state: 0 unticked, 1 ticked, 2 greyed. A column without a value, or a
// number a check box cannot show, leaves the box as it is.
void loadCheck(QCheckBox* box, const QVariant& stored) {
    if (stored.isNull())
        return;
    bool ok = false;
    const int value = stored.toInt(&ok);
    if (!ok)
        return;
    switch (value) {
    case 0:
        box->setCheckState(Qt::Unchecked);
        break;
    case 1:
        box->setCheckState(Qt::Checked);
        break;
    case 2:
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
        break;
    default:
        break;
    }
}

int checkValue(const QCheckBox* box) {
    switch (box->checkState()) {
    case Qt::Checked:
        return 1;
    case Qt::PartiallyChecked:
        return 2;
    default:
        return 0;
    }
}

QCheckBox* checkBox(QWidget* parent, const QString& name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    // A greyed state comes only from a stored row; the operator ticks or unticks.
    QObject::connect(box, &QCheckBox::clicked, box, [box] { box->setTristate(false); });
    return box;
}

// One step of loading the row: a failing step is passed over and the next one runs.
template <typename Step> void skipping(const char* what, Step&& step) {
    try {
        step();
    } catch (const std::exception& error) {
        qCDebug(lcSchedule) << "loading the schedule:" << what << "skipped:" << error.what();
    }
}

} // namespace

// --- TimeOfDayEdit ---------------------------------------------------------------------------

TimeOfDayEdit::TimeOfDayEdit(QWidget* parent) : QAbstractSpinBox(parent) {
    setWrapping(false);
    showMinutes(0);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { takeTypedText(false); });
    connect(this, &QAbstractSpinBox::editingFinished, this, [this] { takeTypedText(true); });
}

void TimeOfDayEdit::setValue(double value) {
    if (!std::isfinite(value))
        return;
    if (value < 0.0)
        value = 0.0;
    qint64 ms = std::llround((value - std::floor(value)) * kMsPerDay);
    if (ms >= kMsPerDay)
        ms = 0;
    // A time of day keeps its exact value; one beyond a day becomes the time it shows.
    m_value = value < 1.0 ? value : double(ms) / kMsPerDay;
    showMinutes(shownMinutes());
}

int TimeOfDayEdit::shownMinutes() const {
    // Seconds are kept in the value but not shown, as "h:nn" shows none.
    const qint64 ms = std::llround(m_value * kMsPerDay);
    return int(std::clamp<qint64>(ms / 60000, 0, kMinutesPerDay - 1));
}

void TimeOfDayEdit::showMinutes(int minutes) {
    lineEdit()->setText(timeOfDayText(minutes));
}

void TimeOfDayEdit::stepBy(int steps) {
    const int minutes = std::clamp(shownMinutes() + steps, 0, kMinutesPerDay - 1);
    m_value = double(minutes) / kMinutesPerDay;
    showMinutes(minutes);
}

QAbstractSpinBox::StepEnabled TimeOfDayEdit::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (shownMinutes() > 0)
        enabled |= StepDownEnabled;
    if (shownMinutes() < kMinutesPerDay - 1)
        enabled |= StepUpEnabled;
    return enabled;
}

QValidator::State TimeOfDayEdit::validate(QString& input, int&) const {
    const TypedTime typed = readTypedTime(input);
    if (typed.state == QValidator::Acceptable && !typed.complete)
        return QValidator::Intermediate; // completed when the edit ends
    return typed.state;
}

void TimeOfDayEdit::fixup(QString& input) const {
    const TypedTime typed = readTypedTime(input);
    if (typed.state == QValidator::Acceptable)
        input = timeOfDayText(typed.minutes);
}

void TimeOfDayEdit::takeTypedText(bool finished) {
    const TypedTime typed = readTypedTime(lineEdit()->text());
    if (typed.state == QValidator::Acceptable && (typed.complete || finished))
        m_value = double(typed.minutes) / kMinutesPerDay;
    if (finished)
        showMinutes(shownMinutes()); // the time in its own form, or the one held before
}

QSize TimeOfDayEdit::sizeHint() const {
    ensurePolished();
    // Room for the widest time and the step buttons.
    QSize text(fontMetrics().horizontalAdvance(QStringLiteral("23:59 ")) + 2,
               lineEdit()->sizeHint().height());
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_SpinBox, &option, text, this);
}

// --- ScheduleDialog ------------------------------------------------------------------------------

ScheduleDialog::ScheduleDialog(MainWindow& owner)
    : QWidget(&owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_owner(owner),
      m_frame1(new QGroupBox(QStringLiteral("Days"), this)),
      m_frame2(new QGroupBox(QStringLiteral("Times"), this)), m_dir(new QLineEdit(this)),
      m_chooseFolder(new QToolButton(this)),
      m_all(new QRadioButton(QStringLiteral("Down load all data"), this)),
      m_fromPointer(new QRadioButton(QStringLiteral("Down load from storage pointer"), this)),
      m_ok(new QPushButton(QStringLiteral("OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("fs3310"));
    setWindowTitle(QStringLiteral("Download scheduling"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_frame1->setObjectName(QStringLiteral("Frame1"));
    auto* days = new QVBoxLayout(m_frame1);
    days->setSpacing(0);
    const char* const dayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                    "Thursday", "Friday", "Saturday"};
    for (int i = 0; i < 7; ++i) {
        m_days << checkBox(m_frame1, QStringLiteral("Check1_%1").arg(i), QString::fromLatin1(dayNames[i]));
        days->addWidget(m_days.last());
    }
    days->addStretch();

    // Each slot's box on the line of its time.
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    auto* times = new QGridLayout(m_frame2);
    for (int i = 0; i < 4; ++i) {
        m_slotUsed << checkBox(m_frame2, QStringLiteral("Check2_%1").arg(i), QString());
        auto* time = new TimeOfDayEdit(m_frame2);
        time->setObjectName(QStringLiteral("CWNumEdit1_%1").arg(i));
        m_times << time;
        times->addWidget(m_slotUsed.last(), i, 0, Qt::AlignVCenter);
        times->addWidget(time, i, 1, Qt::AlignVCenter);
        times->setRowStretch(i, 1); // the rows spread over the frame's height
    }

    // No drive letters here: the folder is shown by its full path and chosen in the
    // system's folder dialog.
    m_dir->setObjectName(QStringLiteral("Dir1"));
    m_dir->setReadOnly(true);
    m_dir->setText(QDir::currentPath());
    m_dir->setToolTip(m_dir->text());
    // Room for a usual path; a longer one scrolls and is whole in the tool tip.
    m_dir->setMinimumWidth(m_dir->fontMetrics().averageCharWidth() * 32);
    m_chooseFolder->setObjectName(QStringLiteral("Drive1"));
    m_chooseFolder->setText(QStringLiteral("..."));
    connect(m_chooseFolder, &QToolButton::clicked, this, [this] { chooseFolder(); });
    auto* folder = new QHBoxLayout;
    folder->setSpacing(2);
    folder->addWidget(m_dir, 1);
    folder->addWidget(m_chooseFolder);
    auto* folderColumn = new QVBoxLayout;
    folderColumn->addLayout(folder);
    folderColumn->addStretch();

    m_all->setObjectName(QStringLiteral("Option1_0"));
    m_all->setChecked(true);
    m_fromPointer->setObjectName(QStringLiteral("Option1_1"));

    m_ok->setObjectName(QStringLiteral("Command1_0"));
    m_cancel->setObjectName(QStringLiteral("Command1_1"));
    connect(m_ok, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { Command1_Click(1); });

    const char* const kinds[] = {"Filter Data", "Interval Data", "Input Data",
                                 "Input Data",  "Input Data",    "Input Data"};
    for (int i = 0; i < 6; ++i) {
        m_kinds << checkBox(this, QStringLiteral("Check3_%1").arg(i), QString::fromLatin1(kinds[i]));
        // A model's hidden kinds keep their place, so the dialog does not change shape.
        QSizePolicy policy = m_kinds.last()->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_kinds.last()->setSizePolicy(policy);
    }

    // Days, times and folder side by side; under them the download choice with OK and
    // Cancel at the right, and the record kinds in two columns.
    auto* top = new QHBoxLayout;
    top->addWidget(m_frame1);
    top->addWidget(m_frame2);
    top->addLayout(folderColumn, 1);
    auto* bottom = new QGridLayout;
    bottom->addWidget(m_all, 0, 0, 1, 2);
    bottom->addWidget(m_fromPointer, 1, 0, 1, 2);
    for (int i = 0; i < 6; ++i)
        bottom->addWidget(m_kinds[i], 2 + i % 3, i / 3);
    bottom->addWidget(m_ok, 0, 3);
    bottom->addWidget(m_cancel, 1, 3);
    bottom->setColumnStretch(2, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addLayout(bottom);

    adjustSize();
    QRect frame = frameGeometry();
    frame.moveCenter(owner.frameGeometry().center());
    move(frame.topLeft());
}

ScheduleDialog::~ScheduleDialog() = default;

ScheduleDialog* ScheduleDialog::openDialog() {
    return g_dialog && !g_dialog->m_unloading ? g_dialog.data() : nullptr;
}

void ScheduleDialog::setModel(const QString& model) {
    const ScheduleProfile* profile = scheduleProfile(model);
    if (!profile)
        return;
    if (profile->singleStore)
        m_kinds[0]->setCheckState(Qt::Checked);
    for (int i = 0; i < 6; ++i) {
        const char* caption = profile->kindCaptions[size_t(i)];
        if (caption)
            m_kinds[i]->setText(QString::fromLatin1(caption));
        m_kinds[i]->setVisible(caption != nullptr);
    }
}

void ScheduleDialog::Display() {
    app::SchedulerPaused = true;
    platform::Recordset* cursor = nullptr;
    bool found = false;
    skipping("find", [&] {
        cursor = &app::settingsDb().ScheduleCursor();
        const ListItem selected = m_owner.ListView1().selectedItem();
        cursor->FindFirst(QStringLiteral("Key"), selected.key());
        found = !cursor->NoMatch();
    });
    if (!found)
        return;

    skipping("Text", [&] { setCaption(cursor->value(QStringLiteral("Text")).toString()); });
    skipping("Key", [&] { m_tag = cursor->value(QStringLiteral("Key")).toString(); });
    for (int i = 0; i < 7; ++i)
        skipping("Days", [&] { loadCheck(m_days[i], cursor->value(QStringLiteral("Days%1").arg(i + 1))); });
    for (int i = 0; i < 4; ++i) {
        skipping("Times", [&] {
            const QVariant time = cursor->value(QStringLiteral("Times%1").arg(i + 1));
            if (!time.isNull())
                m_times[i]->setValue(time.toDouble());
        });
        skipping("TimesC",
                 [&] { loadCheck(m_slotUsed[i], cursor->value(QStringLiteral("TimesC%1").arg(i + 1))); });
    }
    skipping("Path", [&] {
        // A folder that no longer exists leaves the choice where it is.
        const QString path = cursor->value(QStringLiteral("Path")).toString();
        if (!path.isEmpty() && QDir(path).exists()) {
            m_dir->setText(path);
            m_dir->setToolTip(path);
        }
    });
    skipping("Storage", [&] {
        const bool all = cursor->value(QStringLiteral("Storage")).toBool();
        m_all->setChecked(all);
        if (!all)
            m_fromPointer->setChecked(true);
    });
    for (int i = 0; i < 6; ++i)
        skipping("Complete",
                 [&] { loadCheck(m_kinds[i], cursor->value(QStringLiteral("Complete%1").arg(i + 1))); });
}

void ScheduleDialog::chooseFolder() {
    const QString chosen = platform::DialogSeam::get().existingFolder(this, QString(), m_dir->text());
    if (chosen.isEmpty())
        return;
    m_dir->setText(chosen);
    m_dir->setToolTip(chosen);
}

void ScheduleDialog::Command1_Click(int index) {
    if (index == 0) {
        // The row could not be stored: say so and stay open with what the operator entered,
        // so that it can be tried again or cancelled; nothing of the schedule changed.
        try {
            if (!app::retryWhileLocked(
                    [this] { saveRow(); },
                    app::notSavedWhileLocked(QStringLiteral("The schedule"),
                                             QStringLiteral("to leave the dialog open as it is")),
                    this, m_owner.windowTitle()))
                return;
        } catch (const platform::DbError& error) {
            qCWarning(lcSchedule) << "storing the schedule failed:" << error.message();
            platform::messageBox(error.description(), platform::MsgButtons::OK, platform::MsgIcon::None,
                                 m_owner.windowTitle(), this);
            return;
        }
        app::ScheduleChanged = true;
    }
    // Cancel leaves a rebuild that another command asked for standing.
    app::SchedulerPaused = false;
    unload();
}

void ScheduleDialog::saveRow() {
    platform::Recordset& cursor = app::settingsDb().ScheduleCursor();
    try {
        storeRow(cursor);
    } catch (const platform::DbError&) {
        // The cursor keeps no half-made row: a try again starts afresh.
        try {
            cursor.CancelUpdate();
        } catch (const platform::DbError&) {
        }
        throw;
    }
}

void ScheduleDialog::storeRow(platform::Recordset& cursor) {
    cursor.FindFirst(QStringLiteral("Key"), m_tag);
    if (cursor.NoMatch())
        cursor.AddNew();
    else
        cursor.Edit();
    cursor.setValue(QStringLiteral("Text"), Caption());
    cursor.setValue(QStringLiteral("Key"), m_tag);
    for (int i = 0; i < 7; ++i)
        cursor.setValue(QStringLiteral("Days%1").arg(i + 1), checkValue(m_days[i]));
    for (int i = 0; i < 4; ++i) {
        cursor.setValue(QStringLiteral("Times%1").arg(i + 1), m_times[i]->Value());
        cursor.setValue(QStringLiteral("TimesC%1").arg(i + 1), checkValue(m_slotUsed[i]));
    }
    cursor.setValue(QStringLiteral("Storage"), m_all->isChecked());
    cursor.setValue(QStringLiteral("Drive"), QString(QLatin1String("")));
    cursor.setValue(QStringLiteral("Path"), m_dir->text());
    for (int i = 0; i < 6; ++i)
        cursor.setValue(QStringLiteral("Complete%1").arg(i + 1), checkValue(m_kinds[i]));
    cursor.Update();
}

void ScheduleDialog::unload() {
    m_unloading = true;
    close();
}

void ScheduleDialog::closeEvent(QCloseEvent* event) {
    // No close box: only OK and Cancel end the dialog.
    if (m_unloading)
        QWidget::closeEvent(event);
    else
        event->ignore();
}

void runScheduleCommand(MainWindow& window) {
    ConnectionListView& list = window.ListView1();
    if (list.count() == 0)
        return;
    const ListItem selected = list.selectedItem();
    ScheduleDialog* dialog = ScheduleDialog::openDialog();
    if (!dialog) {
        dialog = new ScheduleDialog(window);
        g_dialog = dialog;
    }
    dialog->setTag(selected.key());
    dialog->setModel(selected.subItem(ModelColumn));
    dialog->setCaption(selected.text());
    dialog->Display();
    dialog->show();
}

} // namespace talvex::connections
