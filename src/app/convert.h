#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Conversion of a saved instrument data file into a copy with ";" between fields and ","
// as decimal mark, its header line dropped, saved beside the source.
namespace talvex::app {

// The converted file's name: the path up to the first ".TXT" of its file-name part (never
// of a folder name), followed by "_Converted.TXT"; a name without ".TXT" gets
// "_Converted.TXT" appended.
QString convertedFileName(const QString& sourcePath);

// One line converted: every "," becomes ";", then every "." becomes ",".
QString convertLine(const QString& line);

// Writes the converted copy of `sourcePath` (lines 2 to the last, CR LF ended) to
// `outputPath`. The output appears only complete: a failed read or write leaves no partial
// file and says why in `error`.
bool convertDataFile(const QString& sourcePath, const QString& outputPath, QString* error);

// The conversion dialog, shown without making it modal; Ok and Cancel close it.
class frmConvertDataFile : public QDialog {
    Q_OBJECT
public:
    explicit frmConvertDataFile(QWidget* parent = nullptr);

    // True when the file can be opened for reading.
    static bool FileExists(const QString& path);

    QLineEdit* txtFileName() const { return m_fileName; }
    QPushButton* cmdBrowse() const { return m_browse; }
    QPushButton* cmdOk() const { return m_ok; }
    QPushButton* cmdCancel() const { return m_cancel; }

    void cmdBrowse_Click();
    void cmdOk_Click();
    void cmdCancel_Click();

private:
    QLabel* m_label;
    QLineEdit* m_fileName;
    QPushButton* m_browse;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace talvex::app
