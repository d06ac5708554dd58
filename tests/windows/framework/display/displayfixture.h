#pragma once

// A real model window on a scripted instrument, with a main window of the test's own and
// PRC files in the private program folder.
#include "platform/beep.h"
#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "support/scriptedlink.h"
#include "windows/framework/instrumentwindow.h"
#include "windows/framework/mainwindowlink.h"
#include "windows/framework/windowfactory.h"

#include "support/taskrun.h"
#include <QDir>
#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

#include <memory>

namespace talvex::testing {

class TestItem : public windows::ConnectionItemHandle {
public:
    TestItem(QString key, QString text, QString model) : m_key(key), m_text(text), m_model(model) {}
    bool isValid() const override { return true; }
    QString key() const override { return m_key; }
    QString text() const override { return m_text; }
    QString subItem(int column) const override {
        return column == windows::ModelSubItem ? m_model : QString();
    }
    void setSubItem(int, const QString&) override {}
    bool sameItem(const ConnectionItemHandle& other) const override { return &other == this; }

private:
    QString m_key, m_text, m_model;
};

class TestMainWindow : public windows::MainWindowLink {
public:
    windows::ConnectionItemRef current;
    QStringList statuses;
    QHash<QString, int> flags;
    bool scheduled = false;
    QString folder; // the scheduled save folder

    windows::ConnectionItemRef CurrentListItem() const override { return current; }
    void setCurrentListItem(const windows::ConnectionItemRef& item) override { current = item; }
    int CurrentWindowNumber() const override { return 3; }
    windows::ConnectionItemRef findListItem(const QString&) const override { return nullptr; }
    QString statusText() const override { return statuses.value(statuses.size() - 1); }
    void setStatusText(const QString& text) override { statuses << text; }
    int firmwareVersionMismatch(const QString& model) const override { return flags.value(model); }
    void setFirmwareVersionMismatch(const QString& model, int value) override { flags[model] = value; }
    bool ScheduledDownload() const override { return scheduled; }
    QString ScheduledSaveFolder() const override { return folder; }
};

// The operator's message boxes and file dialogs scripted, and the beeps counted, for the
// life of the object.
struct OperatorSeams {
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    platform::ScriptedDialogs dialogs;
    platform::DialogSeam::Override useDialogs{dialogs};
    platform::CountingBeeper beeper;
    platform::BeepSeam::Override useBeeper{beeper};
};

// Empties the program folder of PRC files, then copies the sample file of `model` under
// each of `names` (the content parses; the name carries the version).
inline void putPrcFiles(const QString& sample, const QStringList& names) {
    QDir folder(platform::programFolder());
    for (const QString& old : folder.entryList({QStringLiteral("VQ*")}, QDir::Files))
        folder.remove(old);
    for (const QString& name : names)
        QFile::copy(QStringLiteral(TALVEX_SOURCE_DIR "/tools/aksim/prc/") + sample, folder.filePath(name));
}

class ModelWindowTest : public ::testing::Test {
protected:
    void SetUp() override { windows::setMainWindowLink(&main); }
    void TearDown() override {
        window.reset();
        windows::setMainWindowLink(nullptr);
    }
    // A new window of `model`, on the scripted link, for the connection "Roof".
    windows::InstrumentWindow& open(const QString& model) {
        window.reset(windows::createInstrumentWindow(model));
        EXPECT_NE(window, nullptr) << model.toStdString();
        auto owned = std::make_unique<ScriptedLink>();
        link = owned.get();
        window->setInstrumentLink(std::move(owned));
        main.current = std::make_shared<TestItem>(QStringLiteral("K1"), QStringLiteral("Roof"), model);
        return *window;
    }
    // Display to the end of its job, with every caption it showed on the way.
    QStringList display() {
        QStringList captions;
        QObject witness;
        QObject::connect(window.get(), &QWidget::windowTitleChanged, &witness,
                         [&](const QString& caption) { captions << caption; });
        EXPECT_TRUE(displayWindow(*window)) << "Display did not end";
        return captions;
    }

    TestMainWindow main;
    platform::ScriptedMessageBoxes boxes;
    platform::MessageBoxSeam::Override useBoxes{boxes};
    std::unique_ptr<windows::InstrumentWindow> window;
    ScriptedLink* link = nullptr;
};

inline ScriptedLink::Step registerRead(int prc, const QVariant& value,
                                       const QString& reply = QStringLiteral("OK")) {
    ScriptedLink::Step step;
    step.request = QStringLiteral("AREG %1").arg(prc);
    step.reply = reply;
    step.prcValue = value;
    return step;
}

// LCFG answered with `configuration`.
inline ScriptedLink::Step configurationRead(const QVariant& configuration,
                                            const QString& reply = QStringLiteral("OK")) {
    ScriptedLink::Step step;
    step.request = QStringLiteral("LCFG");
    step.reply = reply;
    step.configuration = configuration;
    return step;
}

} // namespace talvex::testing
