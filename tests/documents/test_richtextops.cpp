// What the reports do to a document's text: find and replace placeholders in
// their format, fields filled with nothing leaving no gap, pasted pieces,
// version markers, and the contents following their headings to the pages.
#include "DocumentFixtures.h"
#include "PageLayout.h"
#include "RichDocument.h"
#include "RichTables.h"
#include "RichTextOps.h"
#include "TemplateSet.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QtTest>

#include <algorithm>
#include <functional>

using namespace fixture;

// Qt Test runs each private slot as one test, and runs a slot that has a matching _data slot once
// for each row that slot adds; each test builds its own documents from markup, so no state carries
// from one test to the next.
class TestRichTextOps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findReplace_data();
    void findReplace();
    void aReplacementTakesItsPlaceholdersFormat_data();
    void aReplacementTakesItsPlaceholdersFormat();
    void emptiedFieldsLeaveNoGap_data();
    void emptiedFieldsLeaveNoGap();
    void aLineOfEmptiedFieldsGoesWithItsWords_data();
    void aLineOfEmptiedFieldsGoesWithItsWords();
    void pieceKeepsPicturesAndHeadings();
    void markersAreCountedAndRemoved();
    void tableOfContentsListsHeadingsWithPages();
    void contentsFollowTheirHeadingsToAnotherLayout();
};

// Placeholders are found as plain text: any letter case, glued to other text,
// across format changes; All replaces every hit, First only the first.
void TestRichTextOps::findReplace_data()
{
    // The markup is the fixture's text with ** marking bold, and hits is the number of matches
    // counted before anything is replaced.
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QString>("find");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("hits");
    // The search text and the document's placeholder differ only in letter case, so this row
    // passes only if matching ignores case.
    QTest::newRow("another letter case") << "Dated <<soadate>>." << "<<SOADate>>" << "1 July 2026" << true
                                         << "Dated 1 July 2026." << 1;
    QTest::newRow("glued to text") << "Age:<<age1>>years" << "<<age1>>" << "67" << true << "Age:67years" << 1;
    QTest::newRow("three hits, all") << "<<Name1>>, <<Name1>> and <<NAME1>>" << "<<Name1>>" << "Jo" << true
                                     << "Jo, Jo and Jo" << 3;
    // Hits stays 3 even though only one is replaced, because the test counts before replacing;
    // afterwards FindAll must still find the two left, 3 - 1 = 2.
    QTest::newRow("three hits, first") << "<<Name1>>, <<Name1>> and <<NAME1>>" << "<<Name1>>" << "Jo" << false
                                       << "Jo, <<Name1>> and <<NAME1>>" << 3;
    // This gives "Hello world" with no blank taken away, unlike RemoveAll; the format check at the
    // end of the test is skipped because there is no new text to check.
    QTest::newRow("empty replacement deletes") << "Hello <<if_c_and>>world" << "<<if_c_and>>" << "" << true
                                               << "Hello world" << 1;
    // Nine letters replace five, so each later hit moves 4 further along, e.g. the second from 6
    // to 10; positions found before the first change would be stale.
    QTest::newRow("longer replacement, later hits still right") << "<<a>>-<<a>>-<<a>>" << "<<a>>" << "wide text"
                                                                 << true << "wide text-wide text-wide text" << 3;
    // With nothing found, ReplaceFirst must return a null range and the text must stay as it was.
    QTest::newRow("absent") << "Nothing here" << "<<Scope>>" << "x" << false << "Nothing here" << 0;
    // The placeholder is plain up to "<<Client" and bold from "Name>>", so it crosses two format
    // runs and is still found as one hit in the plain text.
    QTest::newRow("across a bold run") << "Dear <<Client**Name>>** today" << "<<ClientName>>" << "Jane" << true
                                       << "Dear Jane today" << 1;
}

void TestRichTextOps::findReplace()
{
    QFETCH(QString, markup);
    QFETCH(QString, find);
    QFETCH(QString, replacement);
    QFETCH(bool, all);
    QFETCH(QString, expected);
    QFETCH(int, hits);
    auto doc = FromMarkup(markup);
    QTextDocument *body = doc->Body();
    // Counts before any change, so the same figure serves for both the ReplaceAll and the
    // ReplaceFirst checks.
    QCOMPARE(RichText::FindAll(body, find).size(), hits);
    // This is -1 when the text is absent, but it is used only when there was a hit; it is where
    // the first, or only, replacement begins.
    const int start = body->toPlainText().indexOf(find, 0, Qt::CaseInsensitive);
    if (all) {
        QCOMPARE(RichText::ReplaceAll(body, find, replacement), hits);
        QVERIFY(RichText::FindAll(body, find).isEmpty());
    } else {
        // The returned range covers the new text, e.g. "Jo" at 0 gives Start 0 and End 2; an empty
        // replacement gives Start equal to End.
        const TDocRange r = RichText::ReplaceFirst(body, find, replacement);
        QCOMPARE(r.IsNull(), hits == 0);
        if (!r.IsNull()) {
            QCOMPARE(r.Start, start);
            QCOMPARE(r.End, start + replacement.size());
        }
        // std::max keeps the absent row's expected count at 0 rather than -1.
        QCOMPARE(RichText::FindAll(body, find).size(), std::max(0, hits - 1));
    }
    QCOMPARE(body->toPlainText(), expected);
    // In the bold-run row the hit starts with a plain '<' at 5, so 'J' at 5 must not come out bold
    // even though the hit ends in bold text.
    if (hits && !replacement.isEmpty()) // the new text takes the format of the hit's first character
        QVERIFY(FormatAt(body, start).fontWeight() < QFont::Bold);
}

// The new text takes the format of its placeholder, whatever stands before or
// after it in the paragraph; the text after it keeps its own.
void TestRichTextOps::aReplacementTakesItsPlaceholdersFormat_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("underline");
    QTest::newRow("bold after plain text") << "Effect: **<<Impact>>** a year" << true << false;
    QTest::newRow("plain after bold text") << "**Effect:**<<Impact>> a year" << false << false;
    QTest::newRow("underlined within bold text") << "**Effect: __<<Impact>>__ a year**" << true << true;
}

void TestRichTextOps::aReplacementTakesItsPlaceholdersFormat()
{
    QFETCH(QString, markup);
    QFETCH(bool, bold);
    QFETCH(bool, underline);
    auto doc = FromMarkup(markup);
    QTextDocument *body = doc->Body();
    // "<<Impact>>" is 10 characters, and "+$1,200" is 7.
    const int start = body->toPlainText().indexOf(QStringLiteral("<<Impact>>"));
    // The character just after the placeholder is read before the replacement, so its own format
    // can be compared once the text has shrunk by 3.
    const QTextCharFormat after = FormatAt(body, start + 10);
    QCOMPARE(RichText::ReplaceAll(body, QStringLiteral("<<Impact>>"), QStringLiteral("+$1,200")), 1);
    // Positions start to start + 6 hold the new text; each of them must carry the placeholder's
    // weight and underline, not those of the text before or after.
    for (int i = start; i < start + 7; ++i) {
        // Any weight at or above Bold counts as bold.
        QCOMPARE(FormatAt(body, i).fontWeight() >= QFont::Bold, bold);
        QCOMPARE(FormatAt(body, i).fontUnderline(), underline);
    }
    // The character that followed the placeholder now sits at start + 7 and must keep the format
    // it had.
    QCOMPARE(FormatAt(body, start + 7).fontWeight(), after.fontWeight());
    QCOMPARE(FormatAt(body, start + 7).fontUnderline(), after.fontUnderline());
}

// A field filled with nothing goes with one blank beside it; a table's column
// or row of fields that all filled with nothing goes with them, and one that
// shows anything stays.
void TestRichTextOps::emptiedFieldsLeaveNoGap_data()
{
    QTest::addColumn<QString>("markup");
    // Each entry splits at its first '='; an empty value means the field is filled with nothing.
    QTest::addColumn<QStringList>("fill"); // field=value, in order
    QTest::addColumn<QString>("expected"); // the text, a table's cells one to a line between blank ones
    // Each removal takes one blank with it, so the three fields and the three blanks before them
    // go, and the full stop closes up to "Smith".
    QTest::newRow("names in a sentence") << "for Mr Jo Smith <<and>> <<Title2>> <<Name2>>. Done"
                                         << QStringList{"<<and>>=", "<<Title2>>=", "<<Name2>>="} << "for Mr Jo Smith. Done";
    // Only the empty title goes with one blank, leaving "and Raj" with a single space.
    QTest::newRow("a partner with no title") << "for Jo <<and>> <<Title2>> <<Name2>>."
                                             << QStringList{"<<and>>=and", "<<Title2>>=", "<<Name2>>=Raj"} << "for Jo and Raj.";
    // At the start the blank after the field goes; inside the brackets there is no blank to take,
    // so "()" is left.
    QTest::newRow("at the start, glued") << "<<Lead>> first (<<x>>)" << QStringList{"<<Lead>>=", "<<x>>="} << "first ()";
    // The whole second column goes, including its heading "Your partner", which is plain text,
    // because every field in it came out empty.
    QTest::newRow("a partner's column") << "| | You | Your partner |\n| Name | <<Name1>> | <<Name2>> <<Surname2>> |\n| Age | <<age1>> | <<age2>> |"
                                        << QStringList{"<<Name1>>=Jo", "<<Name2>>=", "<<Surname2>>=", "<<age1>>=59", "<<age2>>="}
                                        << "\n\nYou\nName\nJo\nAge\n59\n";
    QTest::newRow("a couple's column stays") << "| | You | Your partner |\n| Name | <<Name1>> | <<Name2>> |"
                                             << QStringList{"<<Name1>>=Jo", "<<Name2>>=Raj"} << "\n\nYou\nYour partner\nName\nJo\nRaj\n";
    // The row whose cells all came out empty goes, its field-named first cell included.
    QTest::newRow("a partner's row") << "| | Now | Planned |\n| You | <<a1>> | <<b1>> |\n| <<Partner?>> | <<a2>> | <<b2>> |"
                                     << QStringList{"<<a1>>=65", "<<b1>>=67", "<<Partner?>>=", "<<a2>>=", "<<b2>>="}
                                     << "\n\nNow\nPlanned\nYou\n65\n67\n";
    // The "Cash" row's empty cell holds no field, and "0" counts as showing something, so nothing
    // is removed.
    QTest::newRow("a column partly blank stays") << "| Debt | Years |\n| Cash | |\n| Loan | <<n>> |"
                                                 << QStringList{"<<n>>=0"} << "\nDebt\nYears\nCash\n\nLoan\n0\n";
    // A row named in its first cell goes once the fields after the name fill with nothing.
    const QString supers = "| Asset | Amount |\n| Super (you) | <<s1>> |\n| Super (partner) | <<s2>> |";
    // A first cell of plain words names the row; the row goes because every field after it came
    // out empty.
    QTest::newRow("a partner's named row") << supers << QStringList{"<<s1>>=320,000", "<<s2>>="}
                                           << "\nAsset\nAmount\nSuper (you)\n320,000\n";
    // A value of "0" shows, so the named row stays.
    QTest::newRow("a named row with a figure stays") << supers << QStringList{"<<s1>>=320,000", "<<s2>>=0"}
                                                     << "\nAsset\nAmount\nSuper (you)\n320,000\nSuper (partner)\n0\n";
    QTest::newRow("a row named by a field that shows stays") << "| Who | Age |\n| <<n>> | |" << QStringList{"<<n>>=Jo"}
                                                             << "\nWho\nAge\nJo\n\n";
    // The comma that joins a field to its neighbour goes with it.
    QTest::newRow("a name without a qualification") << "Prepared by <<N>>, <<Q>>" << QStringList{"<<N>>=Alex", "<<Q>>="}
                                                    << "Prepared by Alex";
    // With the first field empty, the comma and blank after it go instead.
    QTest::newRow("a qualification without a name") << "Prepared by <<N>>, <<Q>>" << QStringList{"<<N>>=", "<<Q>>=CFP"}
                                                    << "Prepared by CFP";
    QTest::newRow("the second address line alone") << "<<A1>>, <<A2>>" << QStringList{"<<A1>>=", "<<A2>>=Sydney"}
                                                   << "Sydney";
    // Only one of the two commas goes, so the list keeps a single ", " between its words.
    QTest::newRow("amid a list") << "Cash, <<x>>, shares" << QStringList{"<<x>>="} << "Cash, shares";
}

// A line whose fields all fill with nothing goes whole, the words that only
// lead into them with it; a line with anything filled, or a field still to
// fill, stays; table cells are the table lines' business.
void TestRichTextOps::aLineOfEmptiedFieldsGoesWithItsWords_data()
{
    QTest::addColumn<QString>("markup");
    QTest::addColumn<QStringList>("fill"); // field=value, in order
    QTest::addColumn<QString>("expected");
    // Lines marked @centre come out without the marker in the expected text, so it is markup
    // rather than text; "Freedom" and "The end" hold no fields and always stay.
    const QString adviser = "Freedom\n@centre Prepared by <<N>>, <<Q>>\n@centre <<C>>\n@centre <<A1>>, <<A2>>\n"
                            "@centre Telephone <<P>>\nThe end";
    QTest::newRow("no adviser details") << adviser
                                        << QStringList{"<<N>>=", "<<Q>>=", "<<C>>=", "<<A1>>=", "<<A2>>=", "<<P>>="}
                                        << "Freedom\nThe end";
    // The name line keeps "Prepared by Alex" and loses only the comma; the address line keeps "1
    // Quay St"; the telephone line goes whole.
    QTest::newRow("some adviser details")
        << adviser << QStringList{"<<N>>=Alex", "<<Q>>=", "<<C>>=Harbour", "<<A1>>=1 Quay St", "<<A2>>=", "<<P>>="}
        << "Freedom\nPrepared by Alex\nHarbour\n1 Quay St\nThe end";
    // "<<later>>" is not in the fill list, so its line stays with only x and its blank taken away;
    // the goal line goes whole, words and full stop included.
    QTest::newRow("a field still to fill keeps its line")
        << "You told us <<goal>>.\nYou plan <<later>> <<x>>." << QStringList{"<<goal>>=", "<<x>>="} << "You plan <<later>>.";
    QTest::newRow("letter case ignored") << "First\nTelephone <<Phone>>" << QStringList{"<<PHONE>>="} << "First";
    QTest::newRow("the only line") << "Telephone <<P>>" << QStringList{"<<P>>="} << "";
    QTest::newRow("the last two lines") << "First\nTelephone <<P>>\nFax <<F>>" << QStringList{"<<P>>=", "<<F>>="} << "First";
    // The line after the table goes, and the table's cells are kept as they were.
    QTest::newRow("after a table") << "| | You |\n| Name | <<a>> |\n| Age | <<b>> |\nTelephone <<P>>\nAfter"
                                   << QStringList{"<<a>>=Jo", "<<b>>=", "<<P>>="} << "\n\nYou\nName\nJo\nAfter";
    // Removing the last line still leaves the empty line that ends the text after the table.
    QTest::newRow("last, after a table") << "| | You |\n| Name | <<a>> |\nTelephone <<P>>"
                                         << QStringList{"<<a>>=Jo", "<<P>>="} << "\n\nYou\nName\nJo\n";
    // "Bequest" stays in its cell and the row stays as well, since FillFields removes lines only
    // outside tables.
    QTest::newRow("a cell is no line") << "| Name | Bequest <<b>> |\n| Age | 59 |" << QStringList{"<<b>>="}
                                       << "\nName\nBequest\nAge\n59\n";
}

namespace {

using TFields = QList<std::pair<QString, QString>>;

// The row's "markup" with its "fill" (field=value, in order) filled in by
// `apply`, and its text then as the row's "expected" says.
void FilledAsExpected(const std::function<void(QTextDocument *, const TFields &)> &apply)
{
    // QFETCH reads the current data row, so this works from any function that is called while a
    // test slot runs.
    QFETCH(QString, markup);
    QFETCH(QStringList, fill);
    QFETCH(QString, expected);
    TFields fields;
    for (const QString &f : std::as_const(fill))
        fields.append({f.section(QLatin1Char('='), 0, 0), f.section(QLatin1Char('='), 1)});
    auto doc = FromMarkup(markup);
    apply(doc->Body(), fields);
    // A failed QCOMPARE inside apply returns only from apply, so this stops the helper before it
    // runs a second comparison that would mislead.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(doc->Body()->toPlainText(), expected);
}

} // namespace

// FillFields takes the body and the fields in one call, so it is passed directly as apply.
void TestRichTextOps::aLineOfEmptiedFieldsGoesWithItsWords() { FilledAsExpected(RichText::FillFields); }

void TestRichTextOps::emptiedFieldsLeaveNoGap()
{
    FilledAsExpected([](QTextDocument *body, const TFields &fields) {
        // The lines that hold only fields are recorded while their placeholders still stand,
        // before any of them is filled, and the record is handed to RemoveBlankLines at the end.
        const RichText::TFieldLines lines = RichText::FieldOnlyLines(body);
        for (const auto &[field, value] : fields) {
            // Every field must be found exactly once; empty values go through RemoveAll rather
            // than ReplaceAll with "", which is what takes the neighbouring blank or comma.
            if (value.isEmpty())
                QCOMPARE(RichText::RemoveAll(body, field), 1);
            else
                QCOMPARE(RichText::ReplaceAll(body, field, value), 1);
        }
        RichText::RemoveBlankLines(lines);
    });
}

// A pasted piece brings its pictures under names of its own (the destination
// has one of the same name), takes the destination's character format, and its
// headings stay headings.
void TestRichTextOps::pieceKeepsPicturesAndHeadings()
{
    const QString same = QStringLiteral("docx:word/media/image1.png");
    // The placeholder sits inside an italic run, so the pasted text can be checked for italic.
    auto dest = FromMarkup(QStringLiteral("*Before <<Piece>>* after\n"));
    dest->Body()->addResource(QTextDocument::ImageResource, QUrl(same), Solid(Qt::red));
    QTextCursor end(dest->Body());
    end.movePosition(QTextCursor::End);
    QTextImageFormat red;
    red.setName(same);
    // The destination's own red picture goes at its end under the shared name.
    end.insertImage(red);

    auto piece = FromMarkup(QStringLiteral("# Saving more\nExtra **savings** help.\n"));
    piece->Body()->addResource(QTextDocument::ImageResource, QUrl(same), Solid(Qt::blue));
    QTextCursor pc(piece->Body());
    pc.movePosition(QTextCursor::End);
    QTextImageFormat blue;
    blue.setName(same);
    // The blue picture is given a size of its own, 30 by 15.
    blue.setWidth(30);
    blue.setHeight(15);
    pc.insertImage(blue);

    // The empty replacement leaves Start equal to End at the former placeholder, and the piece
    // goes in there.
    const TDocRange hit = RichText::ReplaceFirst(dest->Body(), QStringLiteral("<<Piece>>"), QString());
    QVERIFY(!hit.IsNull());
    RichText::InsertPiece(*dest, hit.End, *piece, true);
    QTextDocument *body = dest->Body();
    QVERIFY2(body->toPlainText().contains(QStringLiteral("Saving more")), qPrintable(body->toPlainText()));

    const QList<QTextImageFormat> images = Images(body);
    // There are exactly two pictures: the destination's and the pasted one.
    QCOMPARE(images.size(), 2);
    QStringList colours;
    for (const QTextImageFormat &f : images)
        colours << body->resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>().pixelColor(1, 1).name();
    // Blue must still be present, so the pasted picture was not bound to the destination's red
    // resource that has the same name.
    QVERIFY2(colours.contains(QColor(Qt::red).name()) && colours.contains(QColor(Qt::blue).name()),
             qPrintable(colours.join(u',')));
    QVERIFY(images[0].name() != images[1].name());

    bool headingFound = false;
    for (QTextBlock b = body->begin(); b.isValid(); b = b.next()) {
        if (b.text().contains(QStringLiteral("Saving more"))) {
            headingFound = true;
            // The heading keeps both its level and its style id.
            QCOMPARE(b.blockFormat().headingLevel(), 1);
            QCOMPARE(b.blockFormat().property(RichProperty::StyleId).toString(), QStringLiteral("Heading1"));
        }
        const int at = b.text().indexOf(QStringLiteral("savings"));
        if (at >= 0) // destination's format: italic, not the piece's bold
            QVERIFY(FormatAt(body, b.position() + at).fontItalic());
    }
    QVERIFY(headingFound);
    // The piece itself is untouched.
    QCOMPARE(Images(piece->Body())[0].name(), same);

    // A section placed where a new page begins still begins that page.
    auto outline = FromMarkup(QStringLiteral("Contents\n@pagebreak\n<<Scope>>\n"));
    // The placeholder stood alone in the paragraph that follows the page break, so that paragraph
    // is empty once it is removed.
    const TDocRange at = RichText::ReplaceFirst(outline->Body(), QStringLiteral("<<Scope>>"), QString());
    RichText::InsertPiece(*outline, at.End, *piece, true);
    const QTextBlock placed = outline->Body()->findBlock(at.Start);
    QCOMPARE(placed.text(), QStringLiteral("Saving more"));
    // The page break belongs to the block where the piece begins, which is now the heading; the
    // policy is a set of flags, hence the &.
    QVERIFY(placed.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
    QCOMPARE(placed.blockFormat().headingLevel(), 1);
}

void TestRichTextOps::markersAreCountedAndRemoved()
{
    // The marker's text is taken from Templates so that the test follows whatever it is.
    const QString marker = QString::fromLatin1(Templates::kVersionMarker);
    // The body holds the marker and a second version line, and both are counted.
    auto twice = FromMarkup(marker + QStringLiteral("\nText\nversion 0.1 ALPHA\n"));
    QCOMPARE(Templates::RemoveVersionMarkers(twice->Body()), 2);
    QVERIFY(RichText::FindAll(twice->Body(), marker).isEmpty());
    auto none = FromMarkup(QStringLiteral("Text only\n"));
    QCOMPARE(Templates::RemoveVersionMarkers(none->Body()), 0);
}

void TestRichTextOps::tableOfContentsListsHeadingsWithPages()
{
    // The page break puts Scope on page 1, and Risks with Market risk on page 2.
    auto doc = FromMarkup(QStringLiteral("<<TOC>>\n# Scope\nText\n@pagebreak\n# Risks\n## Market risk\nText\n"));
    const TDocRange at = RichText::ReplaceFirst(doc->Body(), QStringLiteral("<<TOC>>"), QString());
    // Every heading, of either level, gets one entry, so 3 are counted.
    QCOMPARE(RichText::InsertTableOfContents(*doc, at.Start), 3);
    QStringList entries;
    for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().property(RichProperty::TocEntry).toBool())
            entries << b.text();
    // Each entry is the heading text, a tab, and its page number.
    QCOMPARE(entries, (QStringList{QStringLiteral("Scope\t1"), QStringLiteral("Risks\t2"), QStringLiteral("Market risk\t2")}));
    // An update rebuilds it in place instead of adding a second table.
    QCOMPARE(RichText::UpdateTableOfContents(*doc, 0), 3);
    int count = 0;
    for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
        count += b.blockFormat().property(RichProperty::TocEntry).toBool();
    QCOMPARE(count, 3);
    // With one table of three entries ahead of it, the first heading sits at block 3; a second
    // table would push it further down.
    QCOMPARE(doc->Body()->findBlockByNumber(3).text(), QStringLiteral("Scope"));
}

// Landscape pages hold fewer lines: the headings move on, and the contents
// follow them, their numbers at the right edge of the wider text.
void TestRichTextOps::contentsFollowTheirHeadingsToAnotherLayout()
{
    QString markup = QStringLiteral("<<TOC>>\n# Scope\n");
    // Sixty lines of text put Market risk well below Scope.
    for (int i = 1; i <= 60; ++i)
        markup += QStringLiteral("Line %1 of the scope.\n").arg(i);
    markup += QStringLiteral("## Market risk\nText\n");
    auto doc = FromMarkup(markup);
    const TDocRange at = RichText::ReplaceFirst(doc->Body(), QStringLiteral("<<TOC>>"), QString());
    QCOMPARE(RichText::InsertTableOfContents(*doc, at.Start), 2);
    // Each entry: its number, the page its heading starts on, and its stop from the margin.
    struct TEntry {
        int Shown, Page;
        double Stop;
    };
    // The entries are rebuilt from the current layout on every call, so they can be compared
    // before and after the change of orientation.
    const auto entries = [&doc] {
        QList<TEntry> out;
        const QList<int> pages = RichText::BlockPages(*doc);
        for (QTextBlock b = doc->Body()->begin(); b.isValid(); b = b.next())
            if (b.blockFormat().property(RichProperty::TocEntry).toBool())
                for (QTextBlock h = b.next(); h.isValid(); h = h.next())
                    if (h.blockFormat().headingLevel() > 0 && h.text() == b.text().section(u'\t', 0, 0)) {
                        // pages.value gives 0 for a block number that BlockPages does not list.
                        out.append({b.text().section(u'\t', 1).toInt(), pages.value(h.blockNumber()),
                                    b.blockFormat().tabPositions().value(0).position + RichText::TabOrigin(b.blockFormat(), 40)});
                        break;
                    }
        return out;
    };
    const QList<TEntry> upright = entries();
    QCOMPARE(upright.size(), 2);
    for (const TEntry &e : upright)
        QCOMPARE(e.Shown, e.Page);
    // RenumberTableOfContents returns false when it has nothing to change.
    QVERIFY(!RichText::RenumberTableOfContents(*doc)); // they hold already

    // Only the first page's layout is set to landscape.
    PageLayout::SetPageAt(*doc, 0, PageLayout::WithOrientation(doc->FirstPage(), true));
    QVERIFY(RichText::RenumberTableOfContents(*doc));
    const QList<TEntry> wide = entries();
    QCOMPARE(wide.size(), 2);
    // Market risk starts on a later page once the page is landscape.
    QVERIFY2(wide[1].Page > upright[1].Page, qPrintable(QString::number(wide[1].Page)));
    const TPageLayout page = doc->FirstPage();
    for (const TEntry &e : wide) {
        QCOMPARE(e.Shown, e.Page);
        // The stop sits 1 unit inside the right edge of the text width, page width minus both
        // margins, converted to units.
        QCOMPARE(e.Stop, RichText::PointsToUnits(page.Width - page.Left - page.Right) - 1);
    }
    // The wider text area moves the stop right by more than 200 units.
    QVERIFY(wide[0].Stop > upright[0].Stop + 200);
    // A second renumber finds nothing to change.
    QVERIFY(!RichText::RenumberTableOfContents(*doc));
}

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestRichTextOps)
#include "test_richtextops.moc"
