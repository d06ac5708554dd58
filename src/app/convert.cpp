/*
 * Converts saved instrument data files. convertDataText refuses bytes that are not text with both
 * a header line and a column-name line. For a valid file it drops the header and passes every
 * later line through convertLine. convertDataFile reads the source with a size cap, converts it
 * and writes the result with safeWriteFile. convertedFileName derives the output path beside the
 * source. The dialog's Browse button fills in the name from a file dialog, Ok converts and reports
 * the outcome in a message box before closing, and Cancel only closes.
 */
#include "app/convert.h"

#include "platform/dialogs.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "platform/regularfile.h"
#include "platform/text.h"

#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace talvex::app {

namespace {

// Used as the title of both result message boxes.
const QString kTitle = QStringLiteral("Talvex");
const QString kSuffix = QStringLiteral("_Converted.TXT");

// A line feed without a carriage return before it: a line end of another system.
bool hasLoneLineFeed(const QByteArray& bytes) {
    // For example, "a\r\nb\n" returns true at the final LF. An LF as the very first byte also
    // counts as lone.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            return true;
    return false;
}

} // namespace

QString convertedFileName(const QString& sourcePath) {
    // lastIndexOf gives -1 when neither separator is present, so nameStart becomes 0. Otherwise it
    // points just past the last separator of either kind.
    const qsizetype nameStart =
        std::max(sourcePath.lastIndexOf(QLatin1Char('/')), sourcePath.lastIndexOf(QLatin1Char('\\'))) + 1;
    // The match is case-sensitive: "run.txt" has no ".TXT" and becomes "run.txt_Converted.TXT". In
    // "C:/Data.TXT/run.TXT", the folder's ".TXT" lies before nameStart, so the result is
    // "C:/Data.TXT/run_Converted.TXT".
    const qsizetype cut = sourcePath.indexOf(QStringLiteral(".TXT"), nameStart);
    if (cut < 0)
        return sourcePath + kSuffix;
    // Everything from the first ".TXT" on is dropped: "a.TXT.bak" becomes "a_Converted.TXT".
    return sourcePath.left(cut) + kSuffix;
}

QString convertLine(const QString& line) {
    QString converted = line;
    // Commas must go first. If dots were replaced first, the new commas would then turn into
    // semicolons. For example, "1.5,2.25" becomes "1,5;2,25".
    converted.replace(QLatin1Char(','), QLatin1Char(';'));
    converted.replace(QLatin1Char('.'), QLatin1Char(','));
    return converted;
}

ConvertedText convertDataText(const QByteArray& source) {
    ConvertedText result;
    // The whole buffer is scanned before any decoding. Bytes of 0x7F and above pass this test.
    for (const char byte : source) {
        const auto code = static_cast<unsigned char>(byte);
        if (code < 0x20 && code != '\t' && code != '\r' && code != '\n') {
            result.error = QStringLiteral("it is not a data file (it holds binary data, not text)");
            return result;
        }
    }
    const QStringList lines = platform::splitAnsiLines(platform::fromAnsi(source));
    // The tests run in order, so an empty first line is reported as a missing header even when
    // more lines follow.
    if (lines.isEmpty() || lines.first().isEmpty())
        result.error = QStringLiteral("it is not a data file (it has no header line)");
    else if (lines.size() < 2 && hasLoneLineFeed(source))
        result.error = QStringLiteral("it is not a data file (its lines do not end with CR LF)");
    else if (lines.size() < 2)
        result.error = QStringLiteral("it is not a data file (it has no column-name line)");
    if (!result.ok())
        return result;
    QStringList converted;
    converted.reserve(lines.size() - 1);
    // Starting at 1 drops the header. The column-name line is kept and converted like the data
    // lines.
    for (qsizetype i = 1; i < lines.size(); ++i)
        converted.append(convertLine(lines[i]));
    result.bytes = platform::joinAnsiLines(converted);
    return result;
}

bool convertDataFile(const QString& sourcePath, const QString& outputPath, QString* error) {
    const platform::FileContents source = platform::readRegularFile(sourcePath, DataFileMaxBytes);
    // Conversion runs only after a successful read, and the read's error is reported before the
    // conversion's.
    const ConvertedText converted = source.ok() ? convertDataText(source.bytes) : ConvertedText{};
    if (!source.ok() || !converted.ok()) {
        if (error)
            *error = source.ok() ? converted.error : source.error;
        return false;
    }
    // safeWriteFile supplies the result and, on failure, the message in `error`.
    return platform::safeWriteFile(outputPath, converted.bytes, error);
}

DataFileConversionDialog::DataFileConversionDialog(QWidget* parent)
    : QDialog(parent), m_label(new QLabel(QStringLiteral("Select File"), this)),
      m_fileName(new QLineEdit(this)), m_browse(new QPushButton(QStringLiteral("Browse"), this)),
      m_ok(new QPushButton(QStringLiteral("Ok"), this)),
      m_cancel(new QPushButton(QStringLiteral("Cancel"), this)) {
    setObjectName(QStringLiteral("frmConvertDataFile"));
    setWindowTitle(QStringLiteral("Convert Data File"));
    m_label->setObjectName(QStringLiteral("Label1"));
    m_fileName->setObjectName(QStringLiteral("txtFileName"));
    // Room for a usual path; a longer one scrolls.
    m_fileName->setMinimumWidth(m_fileName->fontMetrics().averageCharWidth() * 48);
    m_browse->setObjectName(QStringLiteral("cmdBrowse"));
    m_ok->setObjectName(QStringLiteral("cmdOk"));
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));

    // The file row, and below it Ok and Cancel under the name's right end and Browse.
    auto* layout = new QGridLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_label, 0, 0);
    // The name spans columns 1 and 2, and only column 1 stretches. Ok, in column 2, therefore sits
    // under the name's right end.
    layout->addWidget(m_fileName, 0, 1, 1, 2);
    layout->addWidget(m_browse, 0, 3);
    layout->addWidget(m_ok, 1, 2);
    layout->addWidget(m_cancel, 1, 3);
    layout->setColumnStretch(1, 1);
    // No default or cancel button.
    for (QPushButton* button : {m_browse, m_ok, m_cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // With `this` as context, these connections end when the dialog is destroyed.
    connect(m_browse, &QPushButton::clicked, this, [this] { cmdBrowse_Click(); });
    connect(m_ok, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
}

bool DataFileConversionDialog::FileExists(const QString& path) {
    return platform::regularFileProblem(path).isEmpty();
}

void DataFileConversionDialog::cmdBrowse_Click() {
    // The dialog starts in the Data folder under the program folder and shows *.txt files.
    const QString chosen = platform::DialogSeam::get().openFileName(
        this, QStringLiteral("Open File"), QDir(platform::programFolder()).filePath(QStringLiteral("Data")),
        QStringLiteral("*.txt"));
    // A cancelled dialog leaves the name as it was.
    if (!chosen.isEmpty())
        m_fileName->setText(chosen);
}

void DataFileConversionDialog::cmdOk_Click() {
    const QString source = m_fileName->text();
    // A file that is missing or no data file is reported like any other failure, never
    // passed over: the operator would otherwise take an empty copy for a conversion.
    if (!source.isEmpty()) {
        // The output goes beside the source, named by convertedFileName.
        const QString output = convertedFileName(source);
        QString error;
        if (convertDataFile(source, output, &error))
            platform::messageBox(source + QStringLiteral(" is converted successfully and saved as ") + output,
                                 platform::MsgButtons::OK, platform::MsgIcon::None, kTitle, this);
        else
            platform::messageBox(source + QStringLiteral(" could not be converted: ") + error,
                                 platform::MsgButtons::OK, platform::MsgIcon::Exclamation, kTitle, this);
    }
    // The dialog closes in every case, including an empty file name that converts nothing.
    close();
}

void DataFileConversionDialog::cmdCancel_Click() {
    close();
}

} // namespace talvex::app
