#pragma once

#include <QHash>
#include <QStringList>

#include <optional>

// Where the instrument's storage pointer of a record kind stands, as far as the window knows.
// The window keeps it from one download to the next, so that a Continue after a failed run
// reads exactly the records the kind lacks, or says that it cannot.
namespace talvex::windows {

struct StoreCursor {
    enum class Pointer {
        // Behind the records received last, less `skip`; in a new window, or after the
        // storage tools moved it, wherever it stands: a Continue reads on from there.
        AsLeft,
        // A read whose reply never came may have moved it up to a batch past that.
        OneReadAhead,
        // A failure left it where nothing tells.
        Unknown,
    };
    Pointer pointer = Pointer::AsLeft;
    // The records received from the store's first record on: known since a Start whose rewind
    // was answered, and as long as the window alone moved the pointer.
    std::optional<qint64> count;
    // The latest records received, oldest first. None: the grid's last rows stand for them.
    std::optional<QStringList> tail;
    // Records that the next read brings again although the kind holds them already.
    int skip = 0;
};

// By record kind; the windows with one store keep one, under 0.
using StoreCursors = QHash<int, StoreCursor>;

} // namespace talvex::windows
