/*
 * Opens and saves workbook files by the type their extension gives. An .xlsx or .xlsm goes
 * straight to or from TXlsxWorkbook. An .xls passes through ssconvert in a temporary folder.
 * Opening converts it to .xlsx, which is then loaded. Saving writes the workbook as .xlsx with the
 * forSsconvert adjustments, converts that to BIFF8 and copies the result to the target through
 * WriteFileWhole. Each failure surfaces as EWorkbookError, with the converter's own output where
 * it gave any.
 */
#include "WorkbookFile.h"

#include "SaveFile.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Two minutes; a conversion still running then is killed.
constexpr int kConvertMs = 120000;

// Runs ssconvert; the message says why when it did not produce `out`.
void convert(const QString &in, const QString &importType, const QString &out, const QString &exportType,
             const QString &what)
{
    QProcess p;
    // Merged channels let one readAll collect both stdout and stderr for the error message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The import type is explicit: otherwise a text file named .xls is read as CSV, and exits 0.
    p.start(SsconvertProgram(), {QStringLiteral("--import-type=") + importType,
                                 QStringLiteral("--export-type=") + exportType, in, out});
    if (!p.waitForStarted())
        throw EWorkbookError(QStringLiteral("%1: the converter ssconvert could not be started (%2).")
                                 .arg(what, p.errorString()));
    if (!p.waitForFinished(kConvertMs)) {
        // Waiting after the kill lets the process end before the QProcess object is destroyed.
        p.kill();
        p.waitForFinished();
        throw EWorkbookError(QStringLiteral("%1: the conversion took too long.").arg(what));
    }
    const QString log = QString::fromLocal8Bit(p.readAll()).trimmed();
    // Success needs a normal exit, code 0 and a non-empty output file; only the last 600
    // characters of the log go into the message.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || QFileInfo(out).size() <= 0)
        throw EWorkbookError(log.isEmpty() ? what : QStringLiteral("%1:\n%2").arg(what, log.right(600)));
}

void writeAtomically(const QString &fileName, const QByteArray &bytes)
{
    // WriteFileWhole returns an empty string on success and the reason otherwise.
    if (const QString why = WriteFileWhole(fileName, bytes); !why.isEmpty())
        throw EWorkbookError(QStringLiteral("The workbook could not be saved as %1: %2").arg(fileName, why));
}

QTemporaryDir &checked(QTemporaryDir &dir)
{
    // Returns the folder so the caller can chain filePath on it; an unusable temporary folder
    // stops the conversion before ssconvert runs.
    if (!dir.isValid())
        throw EWorkbookError(QStringLiteral("No temporary folder for the conversion: %1").arg(dir.errorString()));
    return dir;
}

} // namespace

QString SsconvertProgram()
{
    // An empty or unset TALLYRA_SSCONVERT falls back to "ssconvert" found on the path.
    const QString p = qEnvironmentVariable("TALLYRA_SSCONVERT");
    return p.isEmpty() ? QStringLiteral("ssconvert") : p;
}

TWorkbookType WorkbookTypeOf(const QString &fileName)
{
    // The suffix is lower-cased, so "report.XLS" is Xls; a missing or unknown suffix gives Xlsx.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        return TWorkbookType::Xls;
    if (suffix == QLatin1String("xlsm"))
        return TWorkbookType::Xlsm;
    return TWorkbookType::Xlsx;
}

std::unique_ptr<TXlsxWorkbook> OpenWorkbookFile(const QString &fileName)
{
    if (WorkbookTypeOf(fileName) != TWorkbookType::Xls)
        return TXlsxWorkbook::Load(fileName);
    // Opening the file first turns a missing or unreadable file into a plain message instead of
    // the converter's output.
    QFile probe(fileName);
    if (!probe.open(QIODevice::ReadOnly))
        throw EWorkbookError(QStringLiteral("The workbook %1 could not be opened: %2").arg(fileName, probe.errorString()));
    probe.close();
    QTemporaryDir dir;
    const QString tmp = checked(dir).filePath(QStringLiteral("in.xlsx"));
    convert(fileName, QStringLiteral("Gnumeric_Excel:excel"), tmp, QStringLiteral("Gnumeric_Excel:xlsx2"),
            QStringLiteral("%1 could not be read as an Excel workbook").arg(fileName));
    // Load reads the whole converted file into memory, so the temporary folder may be removed when
    // this returns.
    return TXlsxWorkbook::Load(tmp);
}

void SaveWorkbookFile(TXlsxWorkbook &wb, const QString &fileName)
{
    const TWorkbookType type = WorkbookTypeOf(fileName);
    if (type != TWorkbookType::Xls) {
        // An .xlsm name gives the macro-enabled workbook content type.
        writeAtomically(fileName, wb.SaveToBytes(type == TWorkbookType::Xlsm));
        return;
    }
    QTemporaryDir dir;
    const QString in = checked(dir).filePath(QStringLiteral("out.xlsx"));
    const QString out = dir.filePath(QStringLiteral("out.xls"));
    QFile f(in);
    // The second argument swaps row and column breaks and spells out default column widths for
    // Gnumeric.
    const QByteArray bytes = wb.SaveToBytes(false, true);
    // A short write counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw EWorkbookError(QStringLiteral("The workbook could not be written for conversion: %1").arg(f.errorString()));
    f.close();
    convert(in, QStringLiteral("Gnumeric_Excel:xlsx"), out, QStringLiteral("Gnumeric_Excel:excel_biff8"),
            QStringLiteral("The workbook could not be converted to %1").arg(fileName));
    QFile conv(out);
    if (!conv.open(QIODevice::ReadOnly))
        throw EWorkbookError(QStringLiteral("The converted workbook could not be read: %1").arg(conv.errorString()));
    writeAtomically(fileName, conv.readAll());
}
