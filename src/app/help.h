#pragma once

#include <QString>

class QTextBrowser;
class QWidget;

// The program's help: an HTML page delivered beside the executable, shown in a help window when F1 is
// pressed in any window of the program.
namespace talvex::app {

void setHelpFile(const QString& path);
QString helpFile();

// Shows the help file in the help window (one for the program, reused), owned by `owner`.
void showHelp(QWidget* owner);
// The help window while it exists (tests).
QTextBrowser* helpWindow();

// Lets F1 open the help in every window of the program (installed once).
void installHelpKey();
// Sends F1 to the program as if the operator had pressed it, without waiting for it.
void sendHelpKey(QWidget* fallback);

} // namespace talvex::app
