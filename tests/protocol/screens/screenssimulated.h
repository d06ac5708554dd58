#pragma once

// A control on a line to the simulator with a graphic screen, and what its surface shows.
#include "aksim/graphic/graphicscreen.h"
#include "aksim/graphic/monobitmap.h"
#include "protocol/simulatedcontrol.h"
#include "protocol/vqsondex.h"

#include <QImage>
#include <QJsonDocument>

namespace screentest {

inline QJsonObject settings(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// The rows of the control's painted surface that differ from the picture.
inline QList<int> rowsDifferingFrom(sondex::VQSondex& control, const aksim::MonoBitmap& picture) {
    const QImage shown = control.grab().toImage();
    QList<int> rows;
    for (int y = 0; y < aksim::MonoBitmap::Height; ++y) {
        for (int x = 0; x < aksim::MonoBitmap::Width; ++x) {
            const bool black = shown.pixelColor(x, y) == QColor(Qt::black);
            if (black != picture.pixel(x, y)) {
                rows.append(y);
                break;
            }
        }
    }
    return rows;
}

class ScreensSimulated : public sondex::testing::SimulatedControl {
protected:
    void startGraphic(const QJsonObject& screen, int baud = 0) {
        aksim::Scenario scenario = sondex::testing::instrument();
        scenario.screen = screen;
        scenario.baud = baud;
        start(std::move(scenario));
        control->setScreenType(sondex::vqGraphic);
        control->resize(aksim::MonoBitmap::Width, aksim::MonoBitmap::Height);
    }

    // A text screen of 4 rows of 20 columns (`lines` a JSON array) whose cursor reply
    // carries `cursor` ("on edit column row"); the control sized to match.
    void startText(const char* lines, const QByteArray& cursor) {
        aksim::Scenario scenario = sondex::testing::instrument();
        scenario.screen = settings(
            (QByteArray(R"({"type": "text", "rows": 4, "cols": 20, "lines": )") + lines + "}").constData());
        scenario.texts.insert("crsr", cursor);
        start(std::move(scenario));
        control->setRows(4);
        control->setCols(20);
    }

    // What the simulator sends for a full screen of these settings: the reply frame, its
    // ending and the compressed picture.
    static int fullScreenBytes(const QJsonObject& screen) {
        const auto provider = aksim::GraphicScreen::create(screen);
        return int(QByteArray("\x02"
                              "4SCRF 0\x03\r\n")
                       .size() +
                   provider->fullScreen().tail.size());
    }
};

} // namespace screentest
