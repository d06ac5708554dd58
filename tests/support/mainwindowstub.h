#pragma once

// A main window as the instrument windows see it, with no list and a scheduler that may be
// driving: for tests of a window on its own.
#include "windows/framework/mainwindowlink.h"

namespace talvex::testing {

struct MainWindowStub : windows::MainWindowLink {
    bool scheduled = false;
    QString folder; // the scheduled save folder
    windows::ConnectionItemRef CurrentListItem() const override { return nullptr; }
    void setCurrentListItem(const windows::ConnectionItemRef&) override {}
    int CurrentWindowNumber() const override { return 0; }
    windows::ConnectionItemRef findListItem(const QString&) const override { return nullptr; }
    QString statusText() const override { return QString(); }
    void setStatusText(const QString&) override {}
    int firmwareVersionMismatch(const QString&) const override { return 0; }
    void setFirmwareVersionMismatch(const QString&, int) override {}
    bool ScheduledDownload() const override { return scheduled; }
    QString ScheduledSaveFolder() const override { return folder; }
};

} // namespace talvex::testing
