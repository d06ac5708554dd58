#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;

namespace talvex::platform {

// The state of one line as the information display reports it.
struct LineState {
    QString device;
    int portType = 1;
    QString settings;
    qint32 handShaking = 0;
    QString status;
    bool open = false;
};

// The system information: this machine's serial ports, the configured modems and dialing
// locations, and the state of the asking line.
QString lineInformation(const LineState& line);

// A plain window that shows the information text.
class LineInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit LineInfoDialog(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;

private:
    QPlainTextEdit* m_text;
};

} // namespace talvex::platform
