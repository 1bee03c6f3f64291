#pragma once
// Paper, orientation, margins and sections of a document. The first section's
// page is the document's own; each later section starts on a new page with a
// paragraph that carries its page (RichProperty::SectionPage). No widgets.
#include "RichDocument.h"

#include <QList>
#include <QString>

class QTextCursor;

namespace PageLayout {

inline constexpr double PointsPerMm = 72.0 / 25.4;

struct TPaper {
    QString Name;
    double WidthMm, HeightMm; // portrait
};
// A4, A3, A5, Letter and Legal.
const QList<TPaper> &Papers();
// The paper's name, or "" for a size of its own.
QString PaperOf(const TPageLayout &page);
// The page on other paper, in the orientation it had.
TPageLayout WithPaper(const TPageLayout &page, const TPaper &paper);
TPageLayout WithOrientation(const TPageLayout &page, bool landscape);

struct TMarginSet {
    QString Name;
    double TopMm, BottomMm, LeftMm, RightMm;
};
// "Normal", "Narrow", "Moderate" and "Wide".
const QList<TMarginSet> &MarginSets();
TPageLayout WithMargins(const TPageLayout &page, double topMm, double bottomMm, double leftMm, double rightMm);
// Margins that leave room for text: each at least 0, together less than the paper less 2 cm.
bool MarginsFit(const TPageLayout &page);

struct TSection {
    int Position = 0; // where its first paragraph starts
    TPageLayout Page;
};
// Every section in order; the first starts at 0 with the document's page.
QList<TSection> Sections(const TRichDocument &doc);
// The section holding a position (an index of Sections()).
int SectionAt(const TRichDocument &doc, int position);
TPageLayout PageAt(const TRichDocument &doc, int position);
// The section holding `position` takes `page`.
void SetPageAt(TRichDocument &doc, int position, const TPageLayout &page);

// The text from the cursor on starts a new page; false inside a table, where no page can break.
bool InsertPageBreak(QTextCursor &cursor);
// The text from the cursor on starts a new section on a new page, with the page of the section it splits.
bool InsertSectionBreak(TRichDocument &doc, QTextCursor &cursor);

} // namespace PageLayout
