#pragma once
// The plain-text sources of our templates, turned into documents.
//
//   # / ## / ###  TEXT   a heading of level 1 to 3
//   @title TEXT          the title style;  @subtitle TEXT  the subtitle style
//   - TEXT               a bullet;  1. TEXT  a numbered paragraph
//   | A | B |            a table row (consecutive rows make one table)
//   @pagebreak           the next paragraph starts a new page
//   @header TEXT         a paragraph of the page header
//   @footer TEXT         a paragraph of the page footer; {PAGE} and {NUMPAGES}
//                        are the page number and the number of pages
//   @protect             the document is protected (read only)
//   @centre TEXT         a centred paragraph
//   // TEXT              a comment
//   other lines          a paragraph; **bold**, *italic* and __underlined__ inline
#include <QString>

class TRichDocument;

namespace TemplateMarkup {

// Builds the document from the source text (the document is emptied first).
void Build(const QString &source, TRichDocument &doc);

} // namespace TemplateMarkup
