#pragma once

#include <QDialog>
#include <QString>

class QFrame;
class QLabel;

namespace talvex::app {

// "Version major.minor.revision", followed by " Beta" for a beta build.
QString versionText(int major, int minor, int revision, bool beta);
// The line that names the platforms this build runs on.
QString platformText();

// The About box: the program's title and version. Any key that types a character, or a
// click on the frame, closes it; a click on a label does nothing.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QFrame* Frame1() const { return m_frame; }
    QLabel* lblProductName() const { return m_productName; }
    QLabel* lblCompanyProduct() const { return m_version; }
    QLabel* lblPlatform() const { return m_platform; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFrame* m_frame;
    QLabel* m_productName;
    QLabel* m_version;
    QLabel* m_platform;
};

} // namespace talvex::app
