// aksim --scenario FILE [--link PATH] [--baud N] [--log FILE]
// Serves the scenario on a new pseudo-terminal until SIGTERM or SIGINT; prints the slave
// device path on stdout (one line) and optionally links it at PATH.
#include "aksim/aksim.h"

#include <QFile>
#include <QString>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>

namespace {

int usage() {
    std::fputs("usage: aksim --scenario FILE [--link PATH] [--baud N] [--log FILE]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QString scenarioPath;
    QString linkPath;
    QString logPath;
    int baud = -1;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        const QString value = QString::fromLocal8Bit(argv[++i]);
        if (std::strcmp(arg, "--scenario") == 0) {
            scenarioPath = value;
        } else if (std::strcmp(arg, "--link") == 0) {
            linkPath = value;
        } else if (std::strcmp(arg, "--log") == 0) {
            logPath = value;
        } else if (std::strcmp(arg, "--baud") == 0) {
            bool ok = false;
            baud = value.toInt(&ok);
            if (!ok || baud < 0)
                return usage();
        } else {
            return usage();
        }
    }
    if (scenarioPath.isEmpty())
        return usage();

    aksim::Scenario scenario;
    QString error;
    if (!aksim::loadScenario(scenarioPath, &scenario, &error)) {
        std::fprintf(stderr, "aksim: %s\n", qPrintable(error));
        return 1;
    }
    if (baud >= 0)
        scenario.baud = baud;

    // The signals are taken by sigwait() below, so the serving thread must never see them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QFile log(logPath);
    if (!logPath.isEmpty() && !log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        std::fprintf(stderr, "aksim: %s: %s\n", qPrintable(logPath), qPrintable(log.errorString()));
        return 1;
    }

    aksim::Simulator simulator(scenario);
    if (log.isOpen()) {
        simulator.setRequestObserver([&log](const aksim::LoggedRequest& r) {
            // One line per request: number, seconds since start, command word, frame as hex.
            log.write(QByteArray::number(r.number) + ' ' + QByteArray::number(r.seconds, 'f', 3) + ' ' +
                      r.command.toLatin1() + ' ' + r.bytes.toHex() + '\n');
        });
    }
    if (!simulator.start(&error)) {
        std::fprintf(stderr, "aksim: %s\n", qPrintable(error));
        return 1;
    }
    if (!linkPath.isEmpty() && !simulator.linkSlave(linkPath)) {
        std::fprintf(stderr, "aksim: cannot link %s\n", qPrintable(linkPath));
        return 1;
    }
    std::printf("%s\n", qPrintable(simulator.slaveDevice()));
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    simulator.stop();
    return 0;
}
