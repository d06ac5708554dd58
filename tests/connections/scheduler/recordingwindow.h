#pragma once

// An instrument window for the scheduler's tests: it offers the driving interface an
// unattended download uses (Tag, the tool bar ATB1, the tabs SSTab1 and SSTab2, the save
// folder of CD1) and records every tool pressed, with what the run had set when it was
// pressed.
#include "app/programstate.h"
#include "connections/mainwindow/mainwindow.h"
#include "platform/toolbar/toolbarhost.h"
#include "windows/framework/drivablewindow.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <utility>

namespace talvex::testing {

class RecordingWindow : public QWidget, public windows::DrivableWindow {
    Q_OBJECT
public:
    explicit RecordingWindow(const QString& key)
        : QWidget(nullptr, Qt::Window), m_tag(key), m_tools(new platform::ToolBarHost(this)),
          m_tab1(new QTabWidget(this)), m_tab2(new QTabWidget(this)) {
        setObjectName(QStringLiteral("fControlTest"));
        setAttribute(Qt::WA_DeleteOnClose);
        m_tools->setObjectName(QStringLiteral("ATB1"));
        for (const char* id :
             {"ID_Clear", "ID_All", "ID_FilterData", "ID_IntervalData", "ID_InputData", "ID_SetPoint",
              "ID_DataScreen", "ID_Calibration", "ID_CycleData", "ID_DataLogger", "ID_SystemLog",
              "ID_FlashData", "ID_AuditData", "ID_AqueousData", "ID_Start", "ID_Continue", "ID_Save"}) {
            platform::ToolSpec spec;
            spec.id = spec.name = QString::fromLatin1(id);
            m_tools->addTool(spec);
        }
        m_tab1->setObjectName(QStringLiteral("SSTab1"));
        m_tab2->setObjectName(QStringLiteral("SSTab2"));
        for (int i = 0; i < 3; ++i)
            m_tab1->addTab(new QWidget, QString::number(i));
        for (int i = 0; i < 6; ++i)
            m_tab2->addTab(new QWidget, QString::number(i));
        m_tab1->setCurrentIndex(2);
        m_tab2->setCurrentIndex(4);
        connect(m_tools, &platform::ToolBarHost::toolClick, this,
                [this](platform::Tool* tool) { pressed(tool); });
        connections::registerLoadedWindow(this);
    }

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    QString initDir() const { return m_initDir; }

    QString Tag() const override { return m_tag; }
    bool isDownloadIdle() const override { return true; }
    bool pressTool(const QString& id) override {
        platform::Tool* tool = m_tools->tool(id);
        if (!tool) {
            noteMissing(id);
            return false;
        }
        tool->setState(1);
        return true;
    }
    bool selectTab(windows::TabControl control, int index) override {
        QTabWidget* tabs = control == windows::TabControl::Main ? m_tab1 : m_tab2;
        if (index < 0 || index >= tabs->count()) {
            noteMissing(QStringLiteral("tab %1").arg(index));
            return false;
        }
        tabs->setCurrentIndex(index);
        return true;
    }
    void setSaveFolder(const QString& folder) override { m_initDir = folder; }
    // The work of a press ends at the next turn, or, while `holdWork` names the tool pressed
    // last, only once endWork() is called or the window goes.
    void whenRequestsIdle(std::function<void()> done) override {
        if (m_working) {
            m_idleWaiters << std::move(done);
            return;
        }
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
    }
    void endWork() {
        m_working = false;
        for (std::function<void()>& done : std::exchange(m_idleWaiters, {}))
            QTimer::singleShot(0, QCoreApplication::instance(), std::move(done));
    }
    ~RecordingWindow() override { endWork(); }
    QString holdWork;

    // The tools and tabs asked for that the window lacks; each is also written to the log
    // as "missing <what>", so that a test comparing the presses fails on it.
    QStringList missing;

    // "ID_Clear 1" (with the sub-tab shown), "ID_Save <InitDir> <ScheduledSaveFolder>", else the ID.
    QStringList presses;
    // When set, every press is also written here (it outlives the window).
    QStringList* log = nullptr;
    // Every press happened in unattended mode with the download tab shown.
    bool allUnattended = true;
    // Runs inside a press, as a download's waits let other events run.
    std::function<void(const QString& id)> duringPress;

private:
    void noteMissing(const QString& what) {
        missing << what;
        if (log)
            log->append(QStringLiteral("missing ") + what);
    }
    void pressed(platform::Tool* tool) {
        const QString& id = tool->id();
        allUnattended = allUnattended && app::ScheduledDownload && m_tab1->currentIndex() == 0;
        if (id == QLatin1String("ID_Clear"))
            presses << id + ' ' + QString::number(m_tab2->currentIndex());
        else if (id == QLatin1String("ID_Save"))
            presses << id + ' ' + initDir() + ' ' + app::ScheduledSaveFolder;
        else
            presses << id;
        if (log)
            log->append(presses.last());
        m_working = m_working || id == holdWork;
        if (duringPress)
            duringPress(id);
    }

    QString m_tag;
    platform::ToolBarHost* m_tools;
    QTabWidget* m_tab1;
    QTabWidget* m_tab2;
    QString m_initDir;
    bool m_working = false;
    QList<std::function<void()>> m_idleWaiters;
};

} // namespace talvex::testing
