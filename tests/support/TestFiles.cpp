/*
 * Helpers for tests that read data from the source tree's tests/data folder and inspect output
 * files with external tools such as pdfinfo. RunTool is the shared path: every tool runs as a
 * child tied to the test's lifetime through EndWithParent, with its wait bounded by
 * kLongestWaitMs. PdfPageSizes parses RunTool's output with a regular expression, and
 * VerifyContentsPages checks text pages the caller has already extracted.
 */
#include "TestFiles.h"

#include "TestRuns.h"

#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

QString TestDataPath(const QString &relativePath)
{
    // TALLYRA_SOURCE_DIR must be a string literal for this compile-time concatenation, so the path
    // is absolute and does not depend on the working directory; relativePath is appended as given.
    return QStringLiteral(TALLYRA_SOURCE_DIR "/tests/data/") + relativePath;
}

QString TestDataText(const QString &relativePath)
{
    QFile f(TestDataPath(relativePath));
    // A missing or unreadable file gives a null QString, which a comparison cannot tell apart from
    // an empty file's text.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QString RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    EndWithParent(p);
    p.start(program, args);
    // A timeout or a nonzero exit is only logged, with the program, its arguments and its standard
    // error; whatever the tool printed so far is still returned.
    if (!p.waitForFinished(kLongestWaitMs) || p.exitCode() != 0)
        qWarning() << program << args << p.readAllStandardError();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QStringList PdfPageSizes(const QString &pdf)
{
    // Asking for pages 1 to 9999 makes pdfinfo print one size line per page instead of only the
    // document's first size.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                             QStringLiteral("9999"), pdf});
    QStringList sizes;
    // The digits after the decimal point of the width are matched but dropped, and the height's
    // match stops at its point, so sizes are truncated, not rounded: "612.5 x 792.9" becomes
    // "612x792".
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +(\\d+)(?:\\.\\d+)? x (\\d+)"));
    for (auto it = size.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        sizes << m.captured(1) + QLatin1Char('x') + m.captured(2);
    }
    return sizes;
}

void VerifyContentsPages(const QStringList &pages, qsizetype contents, QList<std::pair<QString, int>> &entries)
{
    entries.clear();
    // heading, the dots that lead to its number, number
    static const QRegularExpression entryLine(QStringLiteral("^\\s*(\\S.*?\\S)\\s*\\.{3,}\\s*(\\d+)\\s*$"));
    // A failed QVERIFY returns from this void function at once, leaving entries cleared or holding
    // only the entries checked so far.
    QVERIFY(contents >= 0 && contents < pages.size());
    qsizetype from = contents + 1;
    for (const QString &line : pages[contents].split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = entryLine.match(line);
        if (!m.hasMatch())
            continue;
        // at becomes the 1-based number of the first page, from index `from` onward, that holds a
        // line equal to the heading once trimmed; 0 means the heading was not found.
        int at = 0;
        for (qsizetype p = from; p < pages.size() && !at; ++p)
            for (const QString &l : pages[p].split(QLatin1Char('\n')))
                if (l.trimmed() == m.captured(1))
                    at = int(p) + 1;
        QVERIFY2(at > 0, qPrintable(m.captured(1) + QStringLiteral(": no such heading after the contents")));
        QVERIFY2(m.captured(2).toInt() == at, qPrintable(line + QStringLiteral(": the heading is on page %1").arg(at)));
        entries.append({m.captured(1), at});
        // The next search starts on this heading's own page, so entries may share a page but never
        // go backwards: a heading found on page 4 makes the next search begin at index 3.
        from = at - 1;
    }
    QVERIFY2(entries.size() >= 5, qPrintable(pages[contents]));
}
