#pragma once
// The OpenXML word-processing package (.docx) read into and written from a
// TRichDocument: paragraphs and runs, paragraph styles and headings, alignment
// and spacing, lists, tables, inline pictures, page breaks, the first
// section's page header and the document protection.
#include <QByteArray>

class TRichDocument;

namespace Docx {

// Replaces the document's content with the package's. Throws EDocumentError
// when the bytes are not a word-processing package; the document is then unchanged.
void Read(const QByteArray &package, TRichDocument &doc);

// The document as a package.
QByteArray Write(const TRichDocument &doc);

} // namespace Docx
