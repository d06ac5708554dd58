#pragma once

#include "support/waituntil.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace talvex::testing {

// A temporary program folder and per-user settings folder for the whole test process.
class TestEnvironment {
public:
    TestEnvironment();
    static QString programFolder();
    static QString userSettingsFolder();

private:
    QTemporaryDir home_;
    QTemporaryDir settings_;
};

// A fresh path of this test process's own, for a link to a pseudo-terminal's slave device
// that the test opens instead of "/dev/pts/N". A serial port is locked by the name it is
// opened with, and a freed pseudo-terminal's number soon names another process's device; a
// name of the process's own is never shared. Whoever makes the link removes it when the
// device goes, so that the name cannot lead to a reused number.
QString privateDevicePath();

// Reads a whole file's bytes (empty when missing).
QByteArray readFileBytes(const QString& path);

// `request` `times` times in a row, for the requests a test expects.
QStringList repeated(const QString& request, int times);

// `count` stored records "<prefix><i>,<3i>,x", as a scripted store holds them.
QStringList storedRecords(const QString& prefix, int count);

// The register reads "AREG first" to "AREG last", in order.
QStringList areg(int first, int last);

} // namespace talvex::testing
