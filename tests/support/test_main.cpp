// The main of every test program: a headless application object, a private program
// folder (TALVEX_HOME) and private per-user settings, so tests never touch the machine's.
#include "support/testenv.h"

#include "platform/programfolder.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    talvex::testing::TestEnvironment env;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvex"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
