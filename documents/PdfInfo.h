#pragma once
// The document properties of a PDF that QPdfWriter cannot write (it has a
// title and a creator only): added as an update at the end of the file, as
// PDF allows, so the pages Qt wrote stay byte for byte. No widgets.
#include <QByteArray>
#include <QString>

struct TPdfDocumentInfo {
    QString Title, Author, Subject, Creator;
};

// The PDF with the given title, author, subject and creator in its document
// information, and readers asked to show the title rather than the file name.
// A PDF whose end cannot be read, or empty properties, come back unchanged.
QByteArray WithDocumentInfo(const QByteArray &pdf, const TPdfDocumentInfo &info);
