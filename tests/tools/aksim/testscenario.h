#pragma once

#include "aksim/aksim.h"

#include <gtest/gtest.h>

#include <memory>

namespace aksimtest {

// A small instrument for protocol tests: two stores, a few registers, a 3 x 8 text screen,
// unpaced output.
inline const char* const BaseScenario = R"({
  "model": "T1",
  "station": 4,
  "channel": "K0",
  "baud": 0,
  "registers": {
    "1": {"name": "Firmware Version", "value": "1.100"},
    "2": {"name": "Serial Number", "value": "4567"},
    "5": {"name": "Label", "value": "a b"},
    "6": {"name": "Empty", "value": ""},
    "38": {"name": "Store Select", "value": "1"}
  },
  "storeRegister": 38,
  "stores": [
    {"name": "Filter Data", "select": 1, "header": "Date,Time,Volume", "records": ["r1", "r2", "r3", "r4"]},
    {"name": "Interval Data", "select": 2, "records": ["i1,1", "i2,2"]}
  ],
  "texts": {"akid": "T1 1.100", "lcfg": "1", "ldat": "31 a,b,c,d", "ldhd": "H0,H1", "lsav": "1,2,3", "crsr": "1 0 5 2"},
  "screen": {"type": "text", "rows": 3, "cols": 8, "lines": ["ABC", "def \"q\""]}
})";

inline aksim::Scenario scenarioFrom(const QByteArray& json) {
    aksim::Scenario s;
    QString error;
    EXPECT_TRUE(aksim::parseScenario(json, &s, &error)) << error.toStdString();
    return s;
}

// The base scenario with one more top-level key.
inline aksim::Scenario baseScenarioWith(const char* key, const QByteArray& valueJson) {
    QByteArray json = BaseScenario;
    json.truncate(json.lastIndexOf('}'));
    return scenarioFrom(json + ", \"" + key + "\": " + valueJson + "}");
}

inline std::unique_ptr<aksim::Simulator> startSimulator(aksim::Scenario scenario) {
    auto sim = std::make_unique<aksim::Simulator>(std::move(scenario));
    QString error;
    EXPECT_TRUE(sim->start(&error)) << error.toStdString();
    return sim;
}

// The reply bytes: STX, the frame text, ETX, CR LF and the tail.
inline QByteArray reply(const QByteArray& text, const QByteArray& tail = {}) {
    return '\x02' + text + "\x03\r\n" + tail;
}

} // namespace aksimtest
