#pragma once

#include <QString>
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

// Reads a whole file's bytes (empty when missing).
QByteArray readFileBytes(const QString& path);

} // namespace talvex::testing
