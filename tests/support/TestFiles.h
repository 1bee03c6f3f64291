#pragma once
// Files under the source tree's tests/data folder.
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The text of a file under the source tree's tests/data folder.
QString TestDataText(const QString &relativePath);
QString TestDataPath(const QString &relativePath);

// The standard output of a tool the tests read files back with (pdftotext and
// the like); a failure is logged and leaves what the tool printed.
QString RunTool(const QString &program, const QStringList &args);

// The paper of each page of a PDF as pdfinfo reads it, in whole points: "595x842".
QStringList PdfPageSizes(const QString &pdf);

// The contents on page `contents` (from 0) of a PDF's pages as pdftotext -layout
// lays them out: each entry, a heading, dots and a number, must give the page
// (from 1) its heading stands on, the first at or after the one before. Fails
// the test at the first that does not, or with fewer than five entries; the
// headings and their pages, in order.
void VerifyContentsPages(const QStringList &pages, qsizetype contents, QList<std::pair<QString, int>> &entries);
