#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;

namespace talvex::app {

// The small window that shows a running download of stored records: a bar that advances
// with each request that brought records, and the count of records received. It has no
// behaviour of its own; the download drives its two controls (see DownloadProgress).
// The operator cannot close it: it has no close box and refuses every close request.
class DownloadProgressWindow : public QWidget {
    Q_OBJECT
public:
    explicit DownloadProgressWindow(QWidget* owner = nullptr);

    QProgressBar* pbCount1() const { return m_bar; }
    QLabel* lblCount() const { return m_label; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QProgressBar* m_bar;
    QLabel* m_label;
};

// One download's use of the progress window: the constructor creates an instance of its own,
// shows it modeless owned by the instrument window and gives it the focus; recordsReceived
// is called after every request that brought records; the destructor hides and releases it
// however the download ends (completed, aborted or failed).
class DownloadProgress {
public:
    explicit DownloadProgress(QWidget* instrumentWindow);
    ~DownloadProgress();
    DownloadProgress(const DownloadProgress&) = delete;
    DownloadProgress& operator=(const DownloadProgress&) = delete;

    // Advances the bar by one while it is below 100 and shows the running total.
    void recordsReceived(int totalSoFar);

    DownloadProgressWindow* window() const { return m_window.data(); }

private:
    QPointer<DownloadProgressWindow> m_window;
};

} // namespace talvex::app
