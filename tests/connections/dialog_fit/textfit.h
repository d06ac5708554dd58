#pragma once

#include <QFont>
#include <QStringList>

class QWidget;

namespace talvex::testing {

// The texts of a shown window that do not fit the room their control was given, one line
// per control: labels, push buttons, check boxes, option buttons and tool buttons with a
// caption, frame titles, every entry of a combo box, and the value of every line edit
// (spin boxes and editable combo boxes included), and every tab of a tab bar. A control that reaches beyond
// its parent is reported too, since the parent cuts it. Hidden controls do not count.
QStringList cutTexts(const QWidget* window);

// The application font `scale` times as large while it lives; the font before afterwards.
class ScaledApplicationFont {
public:
    explicit ScaledApplicationFont(double scale);
    ~ScaledApplicationFont();
    ScaledApplicationFont(const ScaledApplicationFont&) = delete;
    ScaledApplicationFont& operator=(const ScaledApplicationFont&) = delete;

private:
    QFont m_before;
};

} // namespace talvex::testing
