#include "app/progress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>

namespace talvex::app {

namespace {

// 4695 twips wide and five sixths of an inch high, at 15 twips per pixel.
constexpr int kWidth = 313;
constexpr int kHeight = 80;

} // namespace

frmProgress::frmProgress(QWidget* owner)
    // A tool window stays off the task bar; without a close box the operator cannot end it.
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_bar(new QProgressBar(this)), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Down load progress"));
    setFixedSize(kWidth, kHeight);

    m_bar->setObjectName(QStringLiteral("pbCount1"));
    m_bar->setGeometry(16, 8, 281, 25);
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);

    m_label->setObjectName(QStringLiteral("lblCount"));
    m_label->setGeometry(16, 48, 281, 17);
}

void frmProgress::showEvent(QShowEvent* event) {
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

void frmProgress::closeEvent(QCloseEvent* event) {
    // Only the download that owns the window removes it (it hides and releases it).
    event->ignore();
}

DownloadProgress::DownloadProgress(QWidget* instrumentWindow) : m_window(new frmProgress(instrumentWindow)) {
    m_window->show();
    m_window->activateWindow();
    m_window->setFocus();
}

DownloadProgress::~DownloadProgress() {
    // The owner may have gone first; it then took the window with it.
    if (m_window) {
        m_window->hide();
        delete m_window.data();
    }
}

void DownloadProgress::recordsReceived(int totalSoFar) {
    if (!m_window)
        return;
    QProgressBar* bar = m_window->pbCount1();
    if (bar->value() < 100)
        bar->setValue(bar->value() + 1);
    m_window->lblCount()->setText(QString::number(totalSoFar) + QStringLiteral(" Records downloaded"));
}

} // namespace talvex::app
