/*
 * Lists, for a shown window, each visible control whose text does not fit the room its style gives
 * it, and scales the application font for a scope. cutTexts walks every descendant of the window
 * once. It measures combo box entries, tab texts and line edit values against the style's own text
 * rectangles. Labels, buttons and frames go through needed, which compares a size hint with the
 * control's size. Every control that shows something is then checked by outside against each of
 * its parents up to the window.
 */
#include "connections/dialog_fit/textfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QToolButton>

namespace talvex::testing {

namespace {

// Gives the "WxH" form used in every report, e.g. 120x23.
QString sizeText(QSize size) {
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// The report's prefix: the object name when set, then the class name and the quoted text, e.g.
// okButton QPushButton "OK".
QString describe(const QWidget* control, const QString& text) {
    const QString name = control->objectName().isEmpty() ? QString() : control->objectName() + u' ';
    return QStringLiteral("%1%2 \"%3\"")
        .arg(name, QString::fromLatin1(control->metaObject()->className()), text);
}

// Where a line edit draws its text: the contents less the text margins and the edit's own
// margins (two pixels across, one down).
QSize lineEditRoom(const QLineEdit* edit) {
    // The option is filled the way the line edit fills its own before painting, so the style
    // returns the rectangle the text is really drawn in.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    // A frameless edit gets no frame width, which leaves its text more room.
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    // For example, contents of 100x20 leave 96x18 for the text.
    return {contents.width() - 4, contents.height() - 2};
}

// The room is the edit field sub-control: the combo box less its frame and arrow.
QSize comboRoom(const QComboBox* combo) {
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.rect = combo->rect();
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    return combo->style()
        ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
        .size();
}

// A control drawn partly outside one of its parents is cut by that parent.
QString outside(const QWidget* control, const QWidget* window) {
    // The geometry is relative to the immediate parent; each step up moves it into the next
    // parent's coordinates.
    QRect place = control->geometry();
    for (const QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        if (!parent->rect().contains(place))
            return QStringLiteral("reaches outside %1 (%2 at %3,%4 in %5)")
                .arg(parent->objectName().isEmpty() ? QString::fromLatin1(parent->metaObject()->className())
                                                    : parent->objectName(),
                     sizeText(place.size()))
                .arg(place.x())
                .arg(place.y())
                .arg(sizeText(parent->size()));
        // The check stops at the window, so the window's own place on screen is never weighed.
        if (parent == window)
            break;
        // For example, a control at 5,5 inside a frame at 10,20 stands at 15,25 in the frame's
        // parent.
        place.translate(parent->pos());
    }
    return QString();
}

// The room a control needs for its text, or an invalid size when it shows none.
QSize needed(const QWidget* control, QString* text) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        *text = label->text();
        if (text->isEmpty())
            return {};
        // A wrapping label can always narrow its lines, so only the height needed at its present
        // width is checked; width 0 always fits.
        if (label->wordWrap())
            return {0, label->heightForWidth(label->width())};
        return label->sizeHint();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        *text = button->text();
        const auto* tool = qobject_cast<const QToolButton*>(control);
        // An icon-only tool button shows no caption, so there is nothing to cut.
        if (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            return {};
        if (text->isEmpty()) {
            // A push button that shows a picture instead of a caption needs room for it.
            if (tool || button->icon().isNull())
                return {};
            *text = QStringLiteral("(picture)");
        }
        return button->sizeHint();
    }
    if (const auto* frame = qobject_cast<const QGroupBox*>(control)) {
        *text = frame->title();
        // The minimum size hint covers the title, so a frame narrower than it cuts the title.
        return text->isEmpty() ? QSize() : frame->minimumSizeHint();
    }
    // Any other control reports an invalid size and is skipped whole, including the outside check.
    return {};
}

} // namespace

QStringList cutTexts(const QWidget* window) {
    QStringList cut;
    const auto report = [&](const QWidget* control, const QString& text, const QString& problem) {
        cut << describe(control, text) + QStringLiteral(": ") + problem;
    };
    // findChildren searches every level below the window. Child windows such as menus are left
    // out, and so is any control hidden directly or through an ancestor.
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (control->isWindow() || !control->isVisibleTo(window))
            continue;
        QString text;
        bool shows = false;
        if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
            const QSize room = comboRoom(combo);
            const QFontMetrics metrics(combo->font());
            for (int i = 0; i < combo->count(); ++i) {
                // Every entry is measured, not only the current one, since any of them can come to
                // stand in the field.
                int width = metrics.horizontalAdvance(combo->itemText(i));
                // An entry's icon takes its icon width plus four pixels of spacing before the
                // text.
                if (!combo->itemIcon(i).isNull())
                    width += combo->iconSize().width() + 4;
                if (width > room.width() || metrics.height() > room.height())
                    report(control, combo->itemText(i),
                           QStringLiteral("entry needs %1, has %2")
                               .arg(sizeText({width, metrics.height()}), sizeText(room)));
            }
            // The current text only names the control if outside reports it.
            text = combo->currentText();
            shows = true;
        } else if (const auto* tabs = qobject_cast<const QTabBar*>(control)) {
            // A tab bar that does not scroll cuts the tabs beyond its width.
            const QFontMetrics metrics(tabs->font());
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i))
                    continue;
                const QRect tab = tabs->tabRect(i);
                const int width = metrics.horizontalAdvance(tabs->tabText(i));
                // A tab is cut when it lies partly outside the bar or when its text is wider than
                // the tab.
                if (!tabs->rect().contains(tab) || width > tab.width())
                    report(control, tabs->tabText(i),
                           QStringLiteral("tab needs %1 wide, has %2 at %3 in %4")
                               .arg(width)
                               .arg(tab.width())
                               .arg(tab.x())
                               .arg(sizeText(tabs->size())));
            }
            shows = true;
        } else if (const auto* edit = qobject_cast<const QLineEdit*>(control)) {
            text = edit->displayText();
            const QSize room = lineEditRoom(edit);
            const QFontMetrics metrics(edit->font());
            const QSize width(metrics.horizontalAdvance(text), metrics.height());
            if (width.width() > room.width() || width.height() > room.height())
                report(control, text,
                       QStringLiteral("value needs %1, has %2").arg(sizeText(width), sizeText(room)));
            shows = true;
        } else {
            const QSize need = needed(control, &text);
            if (!need.isValid())
                continue;
            shows = true;
            // Either dimension alone is enough to report the control.
            if (need.width() > control->width() || need.height() > control->height())
                report(control, text,
                       QStringLiteral("needs %1, has %2").arg(sizeText(need), sizeText(control->size())));
        }
        // Only controls that show a text, value or picture are tested for reaching outside a
        // parent.
        if (shows)
            if (const QString problem = outside(control, window); !problem.isEmpty())
                report(control, text, problem);
    }
    return cut;
}

// The earlier font is copied first, so the destructor can put it back.
ScaledApplicationFont::ScaledApplicationFont(double scale) : m_before(QApplication::font()) {
    QFont font = m_before;
    // For example, a 9 point font at scale 1.5 becomes 13.5 points.
    font.setPointSizeF(font.pointSizeF() * scale);
    QApplication::setFont(font);
}

ScaledApplicationFont::~ScaledApplicationFont() {
    // Restoring the font here keeps one test case's scale from leaking into the next case.
    QApplication::setFont(m_before);
}

} // namespace talvex::testing
