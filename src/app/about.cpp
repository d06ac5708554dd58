/*
 * Builds the About box and decides how it closes. Three bold, centred labels (title, version,
 * platform) sit in a boxed frame. The dialog is sized to fit that frame and centred on the primary
 * screen. keyPressEvent accepts on any key that types text. The dialog filters the frame's events,
 * so a mouse release on the frame accepts too, while the labels stop their own clicks from
 * reaching it.
 */
#include "app/about.h"

#include "app/programstate.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace talvex::app {

// For example, 2, 1, 7 and true give "Version 2.1.7 Beta".
QString versionText(int major, int minor, int revision, bool beta) {
    QString text = QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
    if (beta)
        text += QStringLiteral(" Beta");
    return text;
}

// The branch is chosen at compile time, so a build returns a single fixed line.
QString platformText() {
#if defined(Q_OS_LINUX)
    return QStringLiteral("For Linux desktops (X11 and Wayland)");
#elif defined(Q_OS_WIN)
    return QStringLiteral("For Windows 10 and Windows 11");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("For macOS");
#else
    return QStringLiteral("For desktops with Qt 6");
#endif
}

namespace {

// The label is parented to `parent`, so Qt frees it together with the frame.
QLabel* label(QWidget* parent, const QString& name, const QString& text, qreal points) {
    auto* shown = new QLabel(text, parent);
    shown->setObjectName(name);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(true);
    shown->setFont(font);
    shown->setAlignment(Qt::AlignCenter);
    // A click on a label stays there and does not reach the frame.
    shown->setAttribute(Qt::WA_NoMousePropagation);
    return shown;
}

} // namespace

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_frame(new QFrame(this)) {
    setObjectName(QStringLiteral("fTalvexAbout"));
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFrameShape(QFrame::Box);
    // Without this filter, eventFilter would never see the frame's mouse releases.
    m_frame->installEventFilter(this);

    const QString title = QStringLiteral("Talvex");
    m_productName = label(m_frame, QStringLiteral("lblProductName"), title, 36);
    m_productName->setForegroundRole(QPalette::Highlight);
    m_version =
        label(m_frame, QStringLiteral("lblCompanyProduct"),
              versionText(TALVEX_VERSION_MAJOR, TALVEX_VERSION_MINOR, TALVEX_VERSION_REVISION, IsBeta), 18);
    m_platform = label(m_frame, QStringLiteral("lblPlatform"), platformText(), 15.75);
    setWindowTitle(title);

    // The three lines centred one below the other, with room around them inside the frame.
    const int room = QFontMetrics(m_platform->font()).height();
    auto* lines = new QVBoxLayout(m_frame);
    lines->setContentsMargins(room, room, room, room);
    lines->setSpacing(room / 2);
    lines->addWidget(m_productName);
    lines->addWidget(m_version);
    lines->addWidget(m_platform);
    auto* layout = new QVBoxLayout(this);
    // The dialog takes the layout's size hint and cannot be resized by the operator.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_frame);

    // Centred on the screen, whoever owns it.
    adjustSize();
    // adjustSize must come first so that rect() already has the final size. With no primary
    // screen, the dialog stays where Qt put it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void AboutDialog::keyPressEvent(QKeyEvent* event) {
    // Keys that type nothing, such as arrows or a modifier alone, fall through to QDialog's
    // handling.
    if (!event->text().isEmpty()) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool AboutDialog::eventFilter(QObject* watched, QEvent* event) {
    // It acts on the release, not the press, and consumes the event.
    if (watched == m_frame && event->type() == QEvent::MouseButtonRelease) {
        accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace talvex::app
