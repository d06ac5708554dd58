#pragma once

#include "app/models/modelprofile.h"
#include "protocol/propertybag.h"
#include "windows/framework/instrumentwindow.h"

#include <QString>

class QWidget;

// The instrument window factory: one window class for every model, made from the model's
// profile, the windows layer's own data of the model and the model's hooks.
namespace talvex::windows {

// What a model's window differs in where every window is alike: the protocol control's
// stored properties and two closing and line-watch policies (WindowTraits).
WindowTraits windowTraits(const app::ModelProfile& profile);
sondex::PropertyBag storedProperties(const app::ModelProfile& profile);

// A new instrument window of the model, hidden, with its own line and protocol control.
InstrumentWindow* createInstrumentWindow(const app::ModelProfile& profile, QWidget* parent = nullptr);
// The same by model string; null for a text that names no model of the registry.
InstrumentWindow* createInstrumentWindow(const QString& model, QWidget* parent = nullptr);

} // namespace talvex::windows
