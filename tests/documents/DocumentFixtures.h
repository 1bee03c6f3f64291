#pragma once
// What the tests of the document layer share: python and its peers run on our
// files, files read and written whole, and documents built from the markup of
// our templates.
#include "RichDocument.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <QTextImageFormat>

#include <memory>

class QTextDocument;

namespace fixture {

inline const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a python snippet; returns its standard output, fails the test on an error.
QString RunPython(const QString &code, const QStringList &args = {}, int timeoutMs = 60000);

// The file's bytes; none when it cannot be read.
QByteArray ReadAll(const QString &path);

// Writes the bytes whole; false when it could not.
bool WriteAll(const QString &path, const QByteArray &bytes);

// The text with its line and paragraph breaks as blanks, white space folded.
QString Normalised(QString s);

// A document built from the markup our templates are written in.
std::unique_ptr<TRichDocument> FromMarkup(const QString &markup);

// The format of the character at `position`.
QTextCharFormat FormatAt(const QTextDocument *doc, int position);

// Every picture of the document, in order.
QList<QTextImageFormat> Images(const QTextDocument *doc);

// A picture of one colour.
QImage Solid(const QColor &c, int w = 20, int h = 10);

} // namespace fixture
