#include "app/downloadprogress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace talvex::app {

DownloadProgressWindow::DownloadProgressWindow(QWidget* owner)
    // A tool window stays off the task bar; without a close box the operator cannot end it.
    : QWidget(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_bar(new QProgressBar(this)), m_label(new QLabel(this)) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("Down load progress"));

    m_bar->setObjectName(QStringLiteral("pbCount1"));
    m_bar->setRange(0, 100);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(m_bar->fontMetrics().averageCharWidth() * 40);

    m_label->setObjectName(QStringLiteral("lblCount"));
    // Room for a count of seven digits, so that the window keeps its size as the count grows.
    m_label->setMinimumWidth(
        m_label->fontMetrics().horizontalAdvance(QStringLiteral("0000000 Records downloaded")));
    m_label->setMinimumHeight(m_label->fontMetrics().height());

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_bar);
    layout->addWidget(m_label);
}

void DownloadProgressWindow::showEvent(QShowEvent* event) {
    if (QWidget* owner = parentWidget()) {
        QRect frame = frameGeometry();
        frame.moveCenter(owner->frameGeometry().center());
        move(frame.topLeft());
    }
    QWidget::showEvent(event);
}

void DownloadProgressWindow::closeEvent(QCloseEvent* event) {
    // Only the download that owns the window removes it (it hides and releases it).
    event->ignore();
}

DownloadProgress::DownloadProgress(QWidget* instrumentWindow)
    : m_window(new DownloadProgressWindow(instrumentWindow)) {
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
