#pragma once

#include "aksim/aksim.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace talvex::testing {

// The register numbers of the AREG requests the simulator received, in order.
inline QList<int> registersRead(const aksim::Simulator& sim) {
    static const QRegularExpression argument(QStringLiteral("AREG .. *(\\d+)\\x03$"));
    QList<int> read;
    for (const aksim::LoggedRequest& request : sim.requests()) {
        EXPECT_EQ(request.command, "AREG");
        const QRegularExpressionMatch m = argument.match(QString::fromLatin1(request.bytes));
        EXPECT_TRUE(m.hasMatch()) << request.bytes.toStdString();
        read << m.captured(1).toInt();
    }
    return read;
}

// A 3350 on a line without a baud-rate delay whose register r is names[r - 1] with the
// value r * 1.5.
inline aksim::Scenario registerScenario(const QStringList& names) {
    aksim::Scenario scenario;
    scenario.model = "3350";
    scenario.baud = 0;
    for (int r = 1; r <= names.size(); ++r)
        scenario.registers.insert(r, aksim::Register{names[r - 1], QByteArray::number(r * 1.5)});
    return scenario;
}

} // namespace talvex::testing
