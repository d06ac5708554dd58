#include "platform/printer.h"

#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

namespace talvex::platform {

namespace {

class QtPrinter : public Printer {
public:
    bool printPage(QWidget* parent, const std::function<void(QPainter&)>& drawPage) override {
        QPrinter printer;
        QPrintDialog dialog(&printer, parent);
        // A cancelled dialog returns false before drawPage is called.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        QPainter painter;
        if (!painter.begin(&printer))
            return false;
        drawPage(painter);
        // Ending the painter ends the job, which sends the page.
        return painter.end();
    }
};

} // namespace

template <> Printer* Seam<Printer>::override_ = nullptr;

Printer& Printer::production() {
    static QtPrinter printer;
    return printer;
}

bool ScriptedPrinter::printPage(QWidget*, const std::function<void(QPainter&)>& drawPage) {
    ++shownCount;
    // Each call is counted. An empty answer queue or a false answer declines without drawing.
    if (answers.isEmpty() || !answers.takeFirst())
        return false;
    QImage page(pageSize, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    drawPage(painter);
    painter.end();
    pages << page;
    return true;
}

} // namespace talvex::platform
