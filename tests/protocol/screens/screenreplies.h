#pragma once

#include <QByteArray>
#include <QList>

#include <initializer_list>

// Builders of screen replies as they arrive from an instrument, for the screen tests.
namespace screentest {

// The frame of a graphic reply: STX, station 4, the word, status 0, ETX, CR LF; the
// compressed data follows.
inline QByteArray graphicHeader(const char* word = "SCRF") {
    return QByteArray("\x02") + "4" + word + " 0\x03\r\n";
}

// Codes packed two to a group of three bytes, written out by hand from the wire format so
// that the tests do not share the packer they check; an odd count gets a zero second code.
inline QByteArray packCodes(std::initializer_list<int> codes) {
    QList<int> list(codes);
    if (list.size() % 2 == 1)
        list.append(0);
    QByteArray out;
    for (qsizetype i = 0; i < list.size(); i += 2) {
        const int a = list[i];
        const int b = list[i + 1];
        out.append(char(a % 256));
        out.append(char((a / 256) * 16 + b / 256));
        out.append(char(b % 256));
    }
    return out;
}

// One block: its row byte and its codes (end codes included).
inline QByteArray block(int row, std::initializer_list<int> codes) {
    return QByteArray(1, char(row)) + packCodes(codes);
}

} // namespace screentest
