#pragma once
// Files under the source tree's tests/data folder.
#include <QString>
#include <QStringList>

// The text of a file under the source tree's tests/data folder.
QString TestDataText(const QString &relativePath);
QString TestDataPath(const QString &relativePath);

// The standard output of a tool the tests read files back with (pdftotext and
// the like); a failure is logged and leaves what the tool printed.
QString RunTool(const QString &program, const QStringList &args);

// The paper of each page of a PDF as pdfinfo reads it, in whole points: "595x842".
QStringList PdfPageSizes(const QString &pdf);
