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

// The largest data file read. A download of the largest instrument memory stays far below
// it; the cap only keeps a file that is no data file from filling memory.
inline constexpr qint64 DataFileMaxBytes = 64 * 1024 * 1024;

struct ConvertedText {
    QByteArray bytes; // lines 2 to the last, converted, each ended by CR LF
    QString error;    // why the source is not a data file; empty when converted
    bool ok() const { return error.isEmpty(); }
};

// Converts the bytes of a data file. A data file is text (no control characters but tab,
// CR and LF) of at least a header line and a column-name line, its lines ended by CR LF
// (a lone CR also ends a line); anything else is refused, so that no empty copy is written
// for a file of another kind.
ConvertedText convertDataText(const QByteArray& source);

// Writes the converted copy of `sourcePath` to `outputPath`. A source that is missing, not
// a regular file, too large or not a data file is refused. The output appears only
// complete: a failed read or write leaves no partial file. On failure `error` says why.
bool convertDataFile(const QString& sourcePath, const QString& outputPath, QString* error);

// The conversion dialog, shown without making it modal; Ok and Cancel close it.
class DataFileConversionDialog : public QDialog {
    Q_OBJECT
public:
    explicit DataFileConversionDialog(QWidget* parent = nullptr);

    // True when the file is a regular file that can be opened for reading.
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
