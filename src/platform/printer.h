#pragma once

#include "platform/seam.h"

#include <QImage>
#include <QList>

#include <functional>

class QPainter;
class QWidget;

namespace talvex::platform {

// The printer: the operator chooses one in the printer dialog, then one page is drawn and
// printed. False when the operator cancelled (nothing is printed).
class Printer {
public:
    virtual ~Printer() = default;
    // `drawPage` paints the page; its origin is the top-left corner of the page's printable
    // area.
    virtual bool printPage(QWidget* parent, const std::function<void(QPainter&)>& drawPage) = 0;
    static Printer& production();
};

using PrinterSeam = Seam<Printer>;
template <> Printer* Seam<Printer>::override_;

// Test stand-in: answers the printer dialog from a queue (empty queue: cancel) and keeps each
// printed page as an image of `pageSize`, white where nothing was drawn.
class ScriptedPrinter : public Printer {
public:
    bool printPage(QWidget* parent, const std::function<void(QPainter&)>& drawPage) override;

    QList<bool> answers; // true: the operator pressed OK
    QSize pageSize{850, 1100};
    QList<QImage> pages;
    int shownCount = 0;
};

} // namespace talvex::platform
