#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace talvex::windows {
class InstrumentWindow;
}

namespace talvex::connections {

// The window type a model string names ("fControl" + model, from the model registry); empty
// for a model string that names none (the hidden 3245, or anything else).
QString windowTypeForModel(const QString& model);
// The model strings that have a window type, in the registry's order.
QStringList windowModels();

// Creates and loads, hidden, a new instrument window of the model's type through the
// windows layer's factory. Null for a model without a window type. The window enters the
// program's loaded windows and reaches the main window through its link.
windows::InstrumentWindow* createInstrumentWindow(const QString& model, QWidget* parent = nullptr);

} // namespace talvex::connections
