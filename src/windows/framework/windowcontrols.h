#pragma once

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTimer;
class QWidget;

namespace talvex::platform {
class CheckList;
class GraphLegend;
class PlotGraph;
class RecordGrid;
} // namespace talvex::platform

// The controls of an instrument window, made from the model's profile alone (windowlayout).
// Each control carries the name the window's callers look it up by ("SSTab1", "G1(0)",
// "Timer2") as its objectName, and is reached by the window's parts through WindowControls.
namespace talvex::windows {

struct WindowControls {
    QTabWidget* SSTab1 = nullptr;            // the main tabs
    QTabWidget* SSTab2 = nullptr;            // the record sub-tabs, on main tab 0
    QList<platform::RecordGrid*> G1;         // the record grids by index; null where no grid exists
    platform::CheckList* List1 = nullptr;    // register names with their ticks
    platform::RecordGrid* Grid1 = nullptr;   // the register grid: PRC number, name, value
    platform::CheckList* List4 = nullptr;    // the registers to plot
    platform::PlotGraph* CWGraph1 = nullptr; // the real-time graph
    platform::GraphLegend* ListView1 = nullptr;
    platform::PlotGraph* CWGraph2 = nullptr; // the download graph
    platform::GraphLegend* ListView2 = nullptr;
    QList<QLabel*> Label1;             // the storage lines' captions, by kind position in the profile
    QList<QLabel*> RecData;            // the storage lines' texts by RecData index; null where none
    QWidget* keyPad = nullptr;         // the keypad buttons and their mode label; null: no keypad
    QList<QPushButton*> Command7;      // the keypad buttons by index; null where none
    QPushButton* changeFont = nullptr; // "Change Font" (Command1 or Command2); null: none
    QPushButton* cmdRefresh = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* prcFileLabel = nullptr;    // "Using PRC file:"
    QLabel* keypadModeLabel = nullptr; // the keypad's mode ("", "Shift", "CTRL"); null: no modes
    platform::RecordGrid* gFilter = nullptr;
    QComboBox* Combo1 = nullptr;
    QList<QLineEdit*> MaskEdBox2;
    QPushButton* uploadButton = nullptr; // "Start Upload >>", no action
    QTimer* Timer1 = nullptr;            // real-time graph poll
    QTimer* Timer2 = nullptr;            // screen and keypad poll
    QTimer* Timer3 = nullptr;            // line watchdog; null where the model has none
};

} // namespace talvex::windows
