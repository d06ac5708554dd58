#pragma once

// An instrument window for the scheduler's tests: it has the members an unattended download
// uses (Tag, the tool bar ATB1, the tabs SSTab1 and SSTab2, the common dialog CD1) and records
// every tool pressed, with what the run had set when it was pressed.
#include "connections/mainwindow/flist.h"
#include "connections/schedulerstate.h"
#include "platform/toolbar/toolbarhost.h"

#include <QStringList>
#include <QTabWidget>
#include <QWidget>
#include <functional>

namespace talvex::testing {

class RecordingWindow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Tag MEMBER m_tag)
public:
    explicit RecordingWindow(const QString& key)
        : QWidget(nullptr, Qt::Window), m_tag(key), m_tools(new platform::ToolBarHost(this)),
          m_tab1(new QTabWidget(this)), m_tab2(new QTabWidget(this)), m_dialog(new QObject(this)) {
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
        m_dialog->setObjectName(QStringLiteral("CD1"));
        m_dialog->setProperty("InitDir", QString());
        connect(m_tools, &platform::ToolBarHost::toolClick, this,
                [this](platform::Tool* tool) { pressed(tool); });
        connections::registerLoadedWindow(this);
    }

    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }
    QString initDir() const { return m_dialog->property("InitDir").toString(); }

    // "ID_Clear 1" (with the sub-tab shown), "ID_Save <InitDir> <ScheduledSaveFolder>", else the ID.
    QStringList presses;
    // When set, every press is also written here (it outlives the window).
    QStringList* log = nullptr;
    // Every press happened in unattended mode with the download tab shown.
    bool allUnattended = true;
    // Runs inside a press, as a download's waits let other events run.
    std::function<void(const QString& id)> duringPress;

private:
    void pressed(platform::Tool* tool) {
        const QString& id = tool->id();
        allUnattended = allUnattended && connections::ScheduledDownload && m_tab1->currentIndex() == 0;
        if (id == QLatin1String("ID_Clear"))
            presses << id + ' ' + QString::number(m_tab2->currentIndex());
        else if (id == QLatin1String("ID_Save"))
            presses << id + ' ' + initDir() + ' ' + connections::ScheduledSaveFolder;
        else
            presses << id;
        if (log)
            log->append(presses.last());
        if (duringPress)
            duringPress(id);
    }

    QString m_tag;
    platform::ToolBarHost* m_tools;
    QTabWidget* m_tab1;
    QTabWidget* m_tab2;
    QObject* m_dialog;
};

} // namespace talvex::testing
