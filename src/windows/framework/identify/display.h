#pragma once

#include "app/prcreader.h"
#include "windows/framework/identify/identification.h"
#include "windows/framework/requests/task.h"
#include "windows/framework/windowstate.h"

// Display's steps that act on the window, built on the pure identification functions: the
// starting caption and status, the default identification with its PRC search, choice and
// mismatch report, the failures, and the views that depend on the register list.
namespace talvex::windows {

class WindowContext;

// The starting version and serial of the window state, the first caption and "PRC
// Filename", as far as the window's profile shows them.
void startDisplay(WindowContext& window);

// Whether Display sends the connection command: a window whose profile asks for a line
// sends none when it was opened without one.
bool sendsConnectionCommand(const WindowContext& window);

// The connection's name and model as its list item shows them (the window's model without one).
QString connectionName(const WindowContext& window);
QString connectionModel(const WindowContext& window);
// The window's own status bar, where it has one.
void setWindowStatus(WindowContext& window, const QString& text);
// The names in List1 in their order, replacing what it held.
void showInList1(WindowContext& window, const QStringList& names);
// The program folder's PRC files of `prefix` and the profile's pattern, in the order the
// folder lists them; they stand in List1 until the reader replaces them with the registers.
QStringList listPrcFilesIntoList1(WindowContext& window, const QString& prefix);
// The PRC file matches no firmware version: the report once per model and run (never
// unattended, where it is a download-log line), the caption and the main window's status.
void reportMismatch(WindowContext& window);

// The default identification: the PRC search into List1, the contact test, the PRC choice
// (with the mismatch report), the serial read, the identified caption and "Connected".
// A failure is reported (F1 or F2) and leaves DisplayFailed set. True when identified.
// Awaits its requests through the window's queue, inside Display's job.
Task<bool> identifyByDefault(WindowContext& window);

// A failed Display: the message box (unattended: the download-log line), then caption and
// the main window's status; List1 emptied and DisplayFailed set.
void failDisplay(WindowContext& window, DisplayFailure failure);

// The model's PRC reader over List1, Grid1 and the column-name table `names`, with the
// window's dichotomous sections where it has them, given the file's version or, for a reader
// given a path, its full path. Names the file does not give stay; what the reader filled
// before a failure stays.
app::PrcResult readPrcIntoWindow(WindowContext& window, const QString& versionOrPath, HeaderTable& names);
// The same into PrcHeaders emptied first: the window takes the file's names only.
app::PrcResult readPrcIntoWindow(WindowContext& window, const QString& versionOrPath);

// Whether prepareRegisterViews reads the PRC file the window chose, or builds on what a
// reader already left in Grid1.
enum class RegisterViewsSource { ChosenPrcFile, ReadAlready };

// After the identification: the model's PRC reader over List1, Grid1 and PrcHeaders with
// the version the window chose, the register list rebuilt from Grid1 with its rows hidden,
// the legends' swatches, one hidden real-time plot per register (in place of any made
// before, with the plot list and legend), the filter editor's first entry and the record
// grids emptied down to their names row.
void prepareRegisterViews(WindowContext& window,
                          RegisterViewsSource source = RegisterViewsSource::ChosenPrcFile);

} // namespace talvex::windows
