/*
 * Maps model strings to instrument windows through the model registry: type names and the model
 * list are read from its profiles, and creation hands the found profile to the windows layer's
 * factory.
 */
#include "connections/windowfactory.h"

#include "app/models/modelprofile.h"
#include "connections/instrumentwindows.h"
#include "connections/mainwindow/mainwindow.h"
#include "windows/framework/windowfactory.h"

namespace talvex::connections {

QString windowTypeForModel(const QString& model) {
    const app::ModelProfile* profile = app::findModelProfile(model);
    return profile ? profile->windowType() : QString();
}

QStringList windowModels() {
    QStringList models;
    // Registry order is kept, so the list follows modelProfiles().
    for (const app::ModelProfile& profile : app::modelProfiles())
        models << profile.model;
    return models;
}

windows::InstrumentWindow* createInstrumentWindow(const QString& model, QWidget* parent) {
    const app::ModelProfile* profile = app::findModelProfile(model);
    // An unknown model returns before the main-window link is touched.
    if (!profile)
        return nullptr;
    windows::setMainWindowLink(&mainWindowLinkForWindows());
    windows::InstrumentWindow* window = windows::createInstrumentWindow(*profile, parent);
    registerLoadedWindow(window);
    return window;
}

} // namespace talvex::connections
