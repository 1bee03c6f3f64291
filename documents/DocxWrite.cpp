/*
 * Turns a rich document into the bytes of a .docx package: the body, an optional header and
 * footer, styles, two list numberings, settings, relationship parts, content types and PNG media,
 * all handed to Zip. A Writer streams one XML part into its own buffer. Body, Block, Table and
 * Frame walk the Qt text document and call ParaProps, RunProps, Text, Field and Image for each
 * paragraph and run. The header and footer writers run before the body writer and share one media
 * map and one image counter with it, so picture numbers and media paths do not repeat across
 * parts. Before any body content is written, each table's column widths are measured on a laid-out
 * copy of the body, so the file's grid follows the PDF layout.
 */
#include "Docx.h"

#include "DocxPackage.h"
#include "MergeFields.h"
#include "PageLayout.h"
#include "RichDocument.h"
#include "RichTables.h"
#include "RichTextOps.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamWriter>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <tuple>
#include <map>
#include <vector>

namespace Docx {

namespace {

// Namespace URIs for WordprocessingML, relationships and DrawingML; Begin binds each to its short
// prefix on the root element.
const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString WP = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString A = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString PIC = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
// Relationship type that Rels gives every picture of a part.
const QString RELS_IMAGE = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");

// Points to twips (twentieths of a point), rounded to the nearest whole: 10.5 pt gives "210", 72
// pt gives "1440".
QString TwipsText(double points) { return QString::number(qRound(points * 20.0)); }

// Streams one XML part into `out`. Image dereferences `source`, `media` and `imageCounter`, so all
// three must be set before a part with pictures is written. Tabs falls back to a default when
// `source` is null.
struct Writer {
    // Bound to `out` by the constructor, so everything written lands in that buffer.
    QXmlStreamWriter x;
    QByteArray out;
    const QTextDocument *source = nullptr;
    // images of this part: relationship id -> media path
    std::vector<std::pair<QString, QString>> imageRels;
    // Owned by Write and shared by every part. The key is the path inside the package
    // ("word/media/imageN.png") and the value is the PNG bytes.
    std::map<QString, QByteArray> *media = nullptr;
    // Owned by Write and shared by every part; each picture takes the next number for its file
    // name, relationship id and drawing ids.
    int *imageCounter = nullptr;
    // The width of the text on the page being written, in points and in the
    // twips the file gives it (0: not known).
    double textWidthPt = 0;
    // Header and footer writers never call SetPage, so this stays 0 for them and their tables fall
    // back to 9000 twips.
    int textTwips = 0;
    // The twips are taken from each rounded page dimension rather than from the rounded
    // difference, so they match what a reader derives from pgSz and pgMar. For example, width 595
    // and margins 72 give 11900 - 1440 - 1440 = 9020.
    void SetPage(const TPageLayout &page)
    {
        textWidthPt = page.Width - page.Left - page.Right;
        textTwips = TwipsText(page.Width).toInt() - TwipsText(page.Left).toInt() - TwipsText(page.Right).toInt();
    }
    // The paragraph being written leads from a heading into a picture: our PDF
    // keeps the three on one page.
    bool keepNext = false;
    // Column widths of each table as our layout gives them (fractions), in document order.
    std::vector<std::pair<const QTextTable *, std::vector<double>>> columns;

    Writer() : x(&out) {}

    // Writes the XML declaration and opens the root element with all five prefixes declared on it,
    // so that every later element can use them. The root stays open until End.
    void Begin(const QString &root)
    {
        x.writeStartDocument(QStringLiteral("1.0"), true);
        x.writeNamespace(W, QStringLiteral("w"));
        x.writeNamespace(R, QStringLiteral("r"));
        x.writeNamespace(WP, QStringLiteral("wp"));
        x.writeNamespace(A, QStringLiteral("a"));
        x.writeNamespace(PIC, QStringLiteral("pic"));
        x.writeStartElement(W, root);
    }
    // Closes the root element opened by Begin and ends the document; `out` is complete only after
    // this call.
    void End()
    {
        x.writeEndElement();
        x.writeEndDocument();
    }
    // Writes the `<w:name w:val="v"/>` form that most properties in the file take.
    void Val(const QString &name, const QString &v)
    {
        x.writeStartElement(W, name);
        x.writeAttribute(W, QStringLiteral("val"), v);
        x.writeEndElement();
    }
    void Empty(const QString &name) { x.writeEmptyElement(W, name); }

    // Writes a run's rPr. Bold, italic, strike-out and underline appear only when the format sets
    // them, so unset toggles come from the style. Colours come from QColor::name without its '#',
    // upper-cased to RRGGBB.
    void RunProps(const QTextCharFormat &f)
    {
        x.writeStartElement(W, QStringLiteral("rPr"));
        // Only the first family is written, into all three script slots.
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty()) {
            x.writeStartElement(W, QStringLiteral("rFonts"));
            x.writeAttribute(W, QStringLiteral("ascii"), families.first());
            x.writeAttribute(W, QStringLiteral("hAnsi"), families.first());
            x.writeAttribute(W, QStringLiteral("cs"), families.first());
            x.writeEndElement();
        }
        if (f.hasProperty(QTextFormat::FontWeight))
            Val(QStringLiteral("b"), f.fontWeight() >= QFont::Bold ? QStringLiteral("1") : QStringLiteral("0"));
        if (f.hasProperty(QTextFormat::FontItalic))
            Val(QStringLiteral("i"), f.fontItalic() ? QStringLiteral("1") : QStringLiteral("0"));
        if (f.hasProperty(QTextFormat::FontStrikeOut))
            Val(QStringLiteral("strike"), f.fontStrikeOut() ? QStringLiteral("1") : QStringLiteral("0"));
        if (f.foreground().style() != Qt::NoBrush)
            Val(QStringLiteral("color"), f.foreground().color().name().mid(1).toUpper());
        // Sizes are written in half-points, so 11 pt gives 22 and 10.25 pt rounds to 21; a size of
        // zero or less writes nothing.
        if (f.fontPointSize() > 0)
            Val(QStringLiteral("sz"), QString::number(qRound(f.fontPointSize() * 2)));
        // Either underline property causes the element to be written; if fontUnderline is false,
        // "none" is written so that an underline from the style is turned off.
        if (f.hasProperty(QTextFormat::FontUnderline) || f.hasProperty(QTextFormat::TextUnderlineStyle))
            Val(QStringLiteral("u"), f.fontUnderline() ? QStringLiteral("single") : QStringLiteral("none"));
        // A character background becomes shading with a clear pattern filled with that colour.
        if (f.background().style() != Qt::NoBrush) {
            x.writeStartElement(W, QStringLiteral("shd"));
            x.writeAttribute(W, QStringLiteral("val"), QStringLiteral("clear"));
            x.writeAttribute(W, QStringLiteral("color"), QStringLiteral("auto"));
            x.writeAttribute(W, QStringLiteral("fill"), f.background().color().name().mid(1).toUpper());
            x.writeEndElement();
        }
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            Val(QStringLiteral("vertAlign"), QStringLiteral("superscript"));
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            Val(QStringLiteral("vertAlign"), QStringLiteral("subscript"));
        x.writeEndElement();
    }

    // For a paragraph (`ownOnly`) alignment and spacing are written only where the
    // paragraph sets them itself; the rest comes from its style.
    // `tail` writes what ends the paragraph's properties (a section's end).
    void ParaProps(const QTextBlockFormat &f, const QTextList *list, int outline, bool ownOnly = false,
                   const std::function<void()> &tail = {})
    {
        // With `ownOnly`, spacing and alignment are written only when the paragraph carries the
        // DirectSpacing or DirectAlignment flag; without it, they are written whenever present.
        const bool spacing = !ownOnly || f.property(RichProperty::DirectSpacing).toBool();
        const bool alignment = !ownOnly || f.property(RichProperty::DirectAlignment).toBool();
        x.writeStartElement(W, QStringLiteral("pPr"));
        // The style id is written as pStyle as it stands; StylesXml clears it, so a style never
        // names itself.
        const QString style = f.property(RichProperty::StyleId).toString();
        if (!style.isEmpty())
            Val(QStringLiteral("pStyle"), style);
        // A section's first paragraph starts its page by the section break before it.
        if ((f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) && !f.hasProperty(RichProperty::SectionPage))
            Empty(QStringLiteral("pageBreakBefore"));
        // A heading stays with what follows it, as our PDF keeps it.
        if (outline > 0 || f.headingLevel() > 0 || f.property(RichProperty::KeepWithNext).toBool() || keepNext)
            Empty(QStringLiteral("keepNext"));
        if (f.nonBreakableLines())
            Empty(QStringLiteral("keepLines"));
        // The list's indent is 1-based, while ilvl is 0-based and limited to the nine levels in
        // numbering.xml: indent 1 gives 0, and indent 12 is clamped to 8.
        if (list) {
            x.writeStartElement(W, QStringLiteral("numPr"));
            Val(QStringLiteral("ilvl"), QString::number(std::clamp(list->format().indent() - 1, 0, 8)));
            const auto st = list->format().style();
            // numId 1 is NumberingXml's bullet list, chosen for disc, circle and square; every
            // other list style gets numId 2, the decimal list.
            Val(QStringLiteral("numId"), st == QTextListFormat::ListDisc || st == QTextListFormat::ListCircle
                                                  || st == QTextListFormat::ListSquare
                                              ? QStringLiteral("1")
                                              : QStringLiteral("2"));
            x.writeEndElement();
        }
        if (spacing && (f.hasProperty(QTextFormat::BlockTopMargin) || f.hasProperty(QTextFormat::BlockBottomMargin)
                        || f.hasProperty(QTextFormat::LineHeight))) {
            x.writeStartElement(W, QStringLiteral("spacing"));
            if (f.hasProperty(QTextFormat::BlockTopMargin))
                x.writeAttribute(W, QStringLiteral("before"), TwipsText(f.topMargin()));
            if (f.hasProperty(QTextFormat::BlockBottomMargin))
                x.writeAttribute(W, QStringLiteral("after"), TwipsText(f.bottomMargin()));
            if (f.hasProperty(QTextFormat::LineHeight)) {
                switch (f.lineHeightType()) {
                // The proportional height is a percentage, and 240 means a single line under the
                // "auto" rule: 100 gives 240 and 150 gives 360.
                case QTextBlockFormat::ProportionalHeight:
                    x.writeAttribute(W, QStringLiteral("line"), QString::number(qRound(f.lineHeight() * 2.4)));
                    x.writeAttribute(W, QStringLiteral("lineRule"), QStringLiteral("auto"));
                    break;
                case QTextBlockFormat::FixedHeight:
                    x.writeAttribute(W, QStringLiteral("line"), TwipsText(f.lineHeight()));
                    x.writeAttribute(W, QStringLiteral("lineRule"), QStringLiteral("exact"));
                    break;
                case QTextBlockFormat::MinimumHeight:
                    x.writeAttribute(W, QStringLiteral("line"), TwipsText(f.lineHeight()));
                    x.writeAttribute(W, QStringLiteral("lineRule"), QStringLiteral("atLeast"));
                    break;
                // Other line-height types write no line attribute; the spacing element still
                // closes with whatever margins it has.
                default:
                    break;
                }
            }
            x.writeEndElement();
        }
        Tabs(f);
        // A zero text indent writes neither firstLine nor hanging; a negative one becomes a
        // hanging indent of its magnitude, so -18 pt gives hanging "360".
        if (f.hasProperty(QTextFormat::BlockLeftMargin) || f.hasProperty(QTextFormat::BlockRightMargin)
            || f.hasProperty(QTextFormat::TextIndent)) {
            x.writeStartElement(W, QStringLiteral("ind"));
            if (f.hasProperty(QTextFormat::BlockLeftMargin))
                x.writeAttribute(W, QStringLiteral("left"), TwipsText(f.leftMargin()));
            if (f.hasProperty(QTextFormat::BlockRightMargin))
                x.writeAttribute(W, QStringLiteral("right"), TwipsText(f.rightMargin()));
            if (f.textIndent() > 0)
                x.writeAttribute(W, QStringLiteral("firstLine"), TwipsText(f.textIndent()));
            else if (f.textIndent() < 0)
                x.writeAttribute(W, QStringLiteral("hanging"), TwipsText(-f.textIndent()));
            x.writeEndElement();
        }
        if (alignment && f.hasProperty(QTextFormat::BlockAlignment)) {
            // Only the horizontal bits are tested, with centre checked first; AlignLeft, or no
            // horizontal bit at all, falls through to "left".
            const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
            Val(QStringLiteral("jc"), a & Qt::AlignHCenter   ? QStringLiteral("center")
                                      : a & Qt::AlignRight   ? QStringLiteral("right")
                                      : a & Qt::AlignJustify ? QStringLiteral("both")
                                                             : QStringLiteral("left"));
        }
        // `outline` is a 1-based heading level and outlineLvl is 0-based, so heading 1 is written
        // as 0. Block always passes 0, so only styles write it.
        if (outline > 0)
            Val(QStringLiteral("outlineLvl"), QString::number(outline - 1));
        // The tail is written last inside pPr; this is how a section's sectPr ends up in the
        // paragraph that closes it.
        if (tail)
            tail();
        x.writeEndElement();
    }

    // Our tab stops count from the paragraph's first line, a .docx's from the
    // margin; a stop past the right margin would send its text to the next line.
    void Tabs(const QTextBlockFormat &f)
    {
        const QList<QTextOption::Tab> tabs = f.tabPositions();
        if (tabs.isEmpty())
            return;
        // The origin comes from RichText::TabOrigin using the document's indent width, or 40 when
        // the writer has no source, as in StylesXml.
        const double left = RichText::TabOrigin(f, source ? source->indentWidth() : 40);
        x.writeStartElement(W, QStringLiteral("tabs"));
        for (const QTextOption::Tab &t : tabs) {
            x.writeStartElement(W, QStringLiteral("tab"));
            // A delimiter tab is written as a decimal tab, and any other type that is not right or
            // centre becomes left.
            x.writeAttribute(W, QStringLiteral("val"), t.type == QTextOption::RightTab    ? QStringLiteral("right")
                                                       : t.type == QTextOption::CenterTab ? QStringLiteral("center")
                                                       : t.type == QTextOption::DelimiterTab ? QStringLiteral("decimal")
                                                                                             : QStringLiteral("left"));
            // A null leader writes no attribute; any leader character other than hyphen,
            // underscore or middle dot is written as dots.
            const QChar leader = RichText::TabLeader(t);
            if (!leader.isNull())
                x.writeAttribute(W, QStringLiteral("leader"), leader == u'-'   ? QStringLiteral("hyphen")
                                                              : leader == u'_' ? QStringLiteral("underscore")
                                                              : leader == QChar(0xB7) ? QStringLiteral("middleDot")
                                                                                      : QStringLiteral("dot"));
            // The stop is measured in layout units from the paragraph's origin; adding the origin
            // makes it relative to the margin, and 72 / kLayoutDpi converts it to points.
            double points = (t.position + left) * 72.0 / RichText::kLayoutDpi;
            // When the text width is known, stops are clamped to the right margin; style writers
            // have a width of 0, so their stops are not clamped.
            if (textWidthPt > 0)
                points = std::min(points, textWidthPt);
            x.writeAttribute(W, QStringLiteral("pos"), TwipsText(points));
            x.writeEndElement();
        }
        x.writeEndElement();
    }

    // Writes section properties: optional references to the single header and footer, then page
    // size and margins in twips. The ids "rIdHeader1" and "rIdFooter1" must match the entries
    // Write adds to docRels.
    void SectPr(const TPageLayout &page, bool headerReference, bool footerReference)
    {
        x.writeStartElement(W, QStringLiteral("sectPr"));
        const auto reference = [&](const QString &kind, const QString &id) {
            x.writeStartElement(W, kind);
            x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("default"));
            x.writeAttribute(R, QStringLiteral("id"), id);
            x.writeEndElement();
        };
        if (headerReference)
            reference(QStringLiteral("headerReference"), QStringLiteral("rIdHeader1"));
        if (footerReference)
            reference(QStringLiteral("footerReference"), QStringLiteral("rIdFooter1"));
        x.writeStartElement(W, QStringLiteral("pgSz"));
        x.writeAttribute(W, QStringLiteral("w"), TwipsText(page.Width));
        x.writeAttribute(W, QStringLiteral("h"), TwipsText(page.Height));
        // Width and height are written as given; landscape only adds the orient attribute and does
        // not swap them.
        if (page.Landscape())
            x.writeAttribute(W, QStringLiteral("orient"), QStringLiteral("landscape"));
        x.writeEndElement();
        x.writeStartElement(W, QStringLiteral("pgMar"));
        x.writeAttribute(W, QStringLiteral("top"), TwipsText(page.Top));
        x.writeAttribute(W, QStringLiteral("right"), TwipsText(page.Right));
        x.writeAttribute(W, QStringLiteral("bottom"), TwipsText(page.Bottom));
        x.writeAttribute(W, QStringLiteral("left"), TwipsText(page.Left));
        x.writeAttribute(W, QStringLiteral("header"), TwipsText(page.Header));
        x.writeAttribute(W, QStringLiteral("footer"), TwipsText(page.Header));
        x.writeAttribute(W, QStringLiteral("gutter"), QStringLiteral("0"));
        x.writeEndElement();
        x.writeEndElement();
    }

    // Writes a merge field as fldSimple. A page field's instruction is its own name padded with
    // spaces, and any other field's comes from MergeFields::InstructionOf. The field's result is
    // written as a run with a copy of the format whose object type is cleared.
    void Field(const QTextCharFormat &f)
    {
        const QString field = f.property(RichProperty::MergeField).toString();
        const bool page = MergeFields::IsPageField(field);
        x.writeStartElement(W, QStringLiteral("fldSimple"));
        x.writeAttribute(W, QStringLiteral("instr"), page ? QLatin1Char(' ') + field + QLatin1Char(' ') : MergeFields::InstructionOf(field));
        QTextCharFormat plain = f;
        plain.setObjectType(QTextFormat::NoObject);
        // A page number's last result; word processors work it out anew.
        Text(page ? QStringLiteral("1") : f.property(RichProperty::MergeFieldText).toString(), plain);
        x.writeEndElement();
    }

    // Writes one run with its rPr and splits the text into w:t chunks at tabs and line breaks,
    // which become w:tab and w:br. For example, "a\tb" gives t("a"), tab, t("b"). Empty text gives
    // a run holding only its properties.
    void Text(const QString &text, const QTextCharFormat &f)
    {
        QString chunk;
        // Writes the collected characters as one w:t and empties the buffer; nothing is written
        // when it is empty, so adjacent tabs or breaks do not produce empty w:t elements.
        const auto flush = [&] {
            if (chunk.isEmpty())
                return;
            x.writeStartElement(W, QStringLiteral("t"));
            // Uses the predeclared xml prefix so that leading and trailing spaces in the chunk
            // survive reading.
            x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            x.writeCharacters(chunk);
            x.writeEndElement();
            chunk.clear();
        };
        x.writeStartElement(W, QStringLiteral("r"));
        RunProps(f);
        for (QChar ch : text) {
            if (ch == QLatin1Char('\t')) {
                flush();
                Empty(QStringLiteral("tab"));
            } else if (ch == QChar::LineSeparator || ch == QLatin1Char('\n')) {
                flush();
                Empty(QStringLiteral("br"));
            } else if (ch == QChar::ObjectReplacementCharacter) {
                // an object we cannot write (never a picture: those come separately)
            } else {
                chunk.append(ch);
            }
        }
        flush();
        x.writeEndElement();
    }

    // Writes one inline picture. The image is looked up first as a document resource and then as a
    // file path; if both fail, nothing is written and the counter is untouched. Every picture is
    // re-encoded as PNG and stored under word/media/imageN.png, with a relationship whose target
    // is relative to the word folder.
    void Image(const QTextImageFormat &f)
    {
        // Precondition: `source` is not null, because it is dereferenced here without a check.
        const QVariant res = source->resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage img = res.value<QImage>();
        if (img.isNull())
            img = QImage(f.name());
        if (img.isNull())
            return;
        // The shared counter makes n unique across the header, footer and body, and n is reused
        // for the file name, the relationship id and both drawing ids.
        const int n = ++*imageCounter;
        const QString path = QStringLiteral("media/image%1.png").arg(n);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        (*media)[QStringLiteral("word/") + path] = png;
        const QString rid = QStringLiteral("rIdImg%1").arg(n);
        imageRels.emplace_back(rid, path);
        // The size the page shows, in layout units (a 96-dpi device: 9525 EMU each);
        // a side not given follows the picture's proportions.
        double w = f.width(), h = f.height();
        // Example: with no size set, a 400x300 picture uses its pixel size. With only width 200
        // set, the height becomes 200 * 300 / 400 = 150, and the width becomes 200 * 9525 =
        // 1905000 EMU.
        if (w <= 0 && h <= 0) {
            w = img.width();
            h = img.height();
        } else if (w <= 0) {
            w = h * img.width() / img.height();
        } else if (h <= 0) {
            h = w * img.height() / img.width();
        }
        // The same extent is written twice, as the inline extent and as the shape's xfrm ext.
        const QString cx = QString::number(qRound64(w * 9525)), cy = QString::number(qRound64(h * 9525));

        x.writeStartElement(W, QStringLiteral("r"));
        x.writeStartElement(W, QStringLiteral("drawing"));
        x.writeStartElement(WP, QStringLiteral("inline"));
        x.writeEmptyElement(WP, QStringLiteral("extent"));
        x.writeAttribute(QStringLiteral("cx"), cx);
        x.writeAttribute(QStringLiteral("cy"), cy);
        x.writeEmptyElement(WP, QStringLiteral("docPr"));
        x.writeAttribute(QStringLiteral("id"), QString::number(n));
        x.writeAttribute(QStringLiteral("name"), QStringLiteral("Picture %1").arg(n));
        x.writeStartElement(A, QStringLiteral("graphic"));
        x.writeStartElement(A, QStringLiteral("graphicData"));
        x.writeAttribute(QStringLiteral("uri"), PIC);
        x.writeStartElement(PIC, QStringLiteral("pic"));
        x.writeStartElement(PIC, QStringLiteral("nvPicPr"));
        x.writeEmptyElement(PIC, QStringLiteral("cNvPr"));
        x.writeAttribute(QStringLiteral("id"), QString::number(n));
        x.writeAttribute(QStringLiteral("name"), QStringLiteral("image%1.png").arg(n));
        x.writeEmptyElement(PIC, QStringLiteral("cNvPicPr"));
        x.writeEndElement();
        x.writeStartElement(PIC, QStringLiteral("blipFill"));
        x.writeEmptyElement(A, QStringLiteral("blip"));
        x.writeAttribute(R, QStringLiteral("embed"), rid);
        x.writeStartElement(A, QStringLiteral("stretch"));
        x.writeEmptyElement(A, QStringLiteral("fillRect"));
        x.writeEndElement();
        x.writeEndElement();
        x.writeStartElement(PIC, QStringLiteral("spPr"));
        x.writeStartElement(A, QStringLiteral("xfrm"));
        x.writeEmptyElement(A, QStringLiteral("off"));
        x.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        x.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        x.writeEmptyElement(A, QStringLiteral("ext"));
        x.writeAttribute(QStringLiteral("cx"), cx);
        x.writeAttribute(QStringLiteral("cy"), cy);
        x.writeEndElement();
        x.writeStartElement(A, QStringLiteral("prstGeom"));
        x.writeAttribute(QStringLiteral("prst"), QStringLiteral("rect"));
        x.writeEndElement();
        x.writeEndElement();
        x.writeEndElement(); // pic
        x.writeEndElement(); // graphicData
        x.writeEndElement(); // graphic
        x.writeEndElement(); // inline
        x.writeEndElement(); // drawing
        x.writeEndElement(); // r
    }

    // `tail` writes what ends the paragraph's properties.
    void Block(const QTextBlock &b, const std::function<void()> &tail = {})
    {
        x.writeStartElement(W, QStringLiteral("p"));
        const QTextBlockFormat bf = b.blockFormat();
        // Set only while ParaProps runs and cleared right after, so the extra keepNext applies to
        // this paragraph alone.
        keepNext = LeadsIntoPicture(b);
        ParaProps(bf, b.textList(), 0, !bf.property(RichProperty::StyleId).toString().isEmpty(), tail);
        keepNext = false;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat()) {
                // one fragment may hold several copies of the same picture
                for (int i = 0; i < frag.length(); ++i)
                    Image(f.toImageFormat());
            } else if (MergeFields::IsField(f)) {
                // Each character of a field fragment is a separate field, so a fragment of length
                // 2 writes two fldSimple elements.
                for (int i = 0; i < frag.length(); ++i)
                    Field(f);
            } else {
                Text(frag.text(), f);
            }
        }
        x.writeEndElement();
    }

    // Writes a table at full text width. Borders, cell padding and the column grid come first,
    // then one tc for every grid position of every row. Nested tables inside a cell are written by
    // recursion.
    void Table(const QTextTable *t)
    {
        x.writeStartElement(W, QStringLiteral("tbl"));
        x.writeStartElement(W, QStringLiteral("tblPr"));
        x.writeStartElement(W, QStringLiteral("tblW"));
        // Percentage widths are in fiftieths of a percent, so 5000 means 100%.
        x.writeAttribute(W, QStringLiteral("w"), QStringLiteral("5000"));
        x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("pct"));
        x.writeEndElement();
        const RichTables::TBorders borders = RichTables::BordersOf(t);
        x.writeStartElement(W, QStringLiteral("tblBorders"));
        for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            // The two inside sides (whose names start with 'i') take the inner width and the four
            // outer sides take the outer width; a width of zero writes "nil".
            const double pt = side[0] == 'i' ? borders.InnerPt : borders.OuterPt;
            x.writeStartElement(W, QString::fromLatin1(side));
            x.writeAttribute(W, QStringLiteral("val"), pt > 0 ? QStringLiteral("single") : QStringLiteral("nil"));
            if (pt > 0) {
                // Eighths of a point, with a minimum of 2: 0.5 pt gives 4, and 0.1 pt rounds to 1
                // and is raised to 2.
                x.writeAttribute(W, QStringLiteral("sz"), QString::number(std::max(2, qRound(pt * 8)))); // eighths of a point
                x.writeAttribute(W, QStringLiteral("space"), QStringLiteral("0"));
                x.writeAttribute(W, QStringLiteral("color"), borders.Colour.name().mid(1).toUpper());
            }
            x.writeEndElement();
        }
        x.writeEndElement();
        // The room round each cell's text as ours: another word processor's own is wider and wraps the text.
        const QString padding = TwipsText(t->format().cellPadding() * 72.0 / RichText::kLayoutDpi);
        x.writeStartElement(W, QStringLiteral("tblCellMar"));
        for (const char *side : {"top", "left", "bottom", "right"}) {
            x.writeStartElement(W, QString::fromLatin1(side));
            x.writeAttribute(W, QStringLiteral("w"), padding);
            x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeEndElement();
        // The columns as wide as our layout makes them, so that another word
        // processor need not guess them from the text.
        std::vector<double> widths(size_t(std::max(1, t->columns())), 1.0 / std::max(1, t->columns()));
        for (const auto &[table, fractions] : columns)
            if (table == t && fractions.size() == widths.size())
                widths = fractions;
        // In whole twips of the text's width as the file gives the page, the
        // edges rounded rather than each width: the columns fill the table,
        // and the file read again writes the same grid.
        const int tableTwips = textTwips > 0 ? textTwips : 9000;
        std::vector<int> twips;
        double edge = 0;
        for (int k = 0, last = 0; k < t->columns(); ++k) {
            edge += widths[size_t(k)];
            const int at = qRound(edge * tableTwips);
            twips.push_back(at - last);
            last = at;
        }
        x.writeStartElement(W, QStringLiteral("tblGrid"));
        for (int k = 0; k < t->columns(); ++k) {
            x.writeStartElement(W, QStringLiteral("gridCol"));
            x.writeAttribute(W, QStringLiteral("w"), QString::number(twips[size_t(k)]));
            x.writeEndElement();
        }
        x.writeEndElement();
        for (int r = 0; r < t->rows(); ++r) {
            x.writeStartElement(W, QStringLiteral("tr"));
            // The first headerRowCount rows are marked so that they repeat on every page.
            if (r < t->format().headerRowCount()) {
                x.writeStartElement(W, QStringLiteral("trPr"));
                Empty(QStringLiteral("tblHeader"));
                x.writeEndElement();
            }
            for (int k = 0; k < t->columns(); ++k) {
                // A spanned position returns the cell that covers it; content is written only at
                // the cell's own origin, and every other covered position gets its own tc holding
                // one empty paragraph.
                const QTextTableCell cell = t->cellAt(r, k);
                x.writeStartElement(W, QStringLiteral("tc"));
                x.writeStartElement(W, QStringLiteral("tcPr"));
                x.writeStartElement(W, QStringLiteral("tcW"));
                x.writeAttribute(W, QStringLiteral("w"), QString::number(twips[size_t(k)]));
                x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("dxa"));
                x.writeEndElement();
                // The fill comes from RichTables::ShadingOf per position; an invalid colour writes
                // no shading.
                if (const QColor fill = RichTables::ShadingOf(t, r, k); fill.isValid()) {
                    x.writeStartElement(W, QStringLiteral("shd"));
                    x.writeAttribute(W, QStringLiteral("val"), QStringLiteral("clear"));
                    x.writeAttribute(W, QStringLiteral("color"), QStringLiteral("auto"));
                    x.writeAttribute(W, QStringLiteral("fill"), fill.name().mid(1).toUpper());
                    x.writeEndElement();
                }
                x.writeEndElement();
                // Only paragraphs count here, so a cell whose content is only a nested table also
                // gets an empty paragraph after it.
                bool any = false;
                if (cell.row() == r && cell.column() == k)
                    for (auto it = cell.begin(); !it.atEnd(); ++it) {
                        if (it.currentBlock().isValid()) {
                            Block(it.currentBlock());
                            any = true;
                        } else if (auto *inner = qobject_cast<QTextTable *>(it.currentFrame())) {
                            Table(inner);
                        }
                    }
                if (!any) // a cell needs at least one paragraph
                    Empty(QStringLiteral("p"));
                x.writeEndElement();
            }
            x.writeEndElement();
        }
        x.writeEndElement();
    }

    // The body: a paragraph that ends a section holds that section's page, the
    // body's own sectPr the last section's. The first carries the header and footer.
    void Body(const TRichDocument &doc, bool header, bool footer)
    {
        // The first section starts with the document's first page; widths must be measured before
        // any table is written, because Table reads `columns`.
        TPageLayout page = doc.FirstPage();
        SetPage(page);
        MeasureColumns(doc);
        bool first = true;
        const QTextFrame *root = doc.Body()->rootFrame();
        for (auto it = root->begin(); !it.atEnd(); ++it) {
            const QTextBlock b = it.currentBlock();
            // Top-level tables and other frames are written without section checks, so only a
            // paragraph can close a section.
            if (auto *t = qobject_cast<QTextTable *>(it.currentFrame())) {
                Table(t);
                continue;
            }
            if (!b.isValid()) {
                Frame(it.currentFrame());
                continue;
            }
            TPageLayout starts;
            // A SectionPage property on any block after position 0 starts a new section with that
            // page; the first block's own property is ignored because FirstPage already covers it.
            if (b.position() > 0 && TPageLayout::FromVariant(b.blockFormat().property(RichProperty::SectionPage), starts))
                page = starts;
            SetPage(page);
            auto next = it;
            ++next;
            TPageLayout following;
            // This paragraph ends the current section when the next item is a block that starts a
            // new one; a table or frame next to it does not count.
            const bool endsSection = !next.atEnd() && next.currentBlock().isValid()
                                     && TPageLayout::FromVariant(next.currentBlock().blockFormat().property(RichProperty::SectionPage), following);
            if (!endsSection) {
                Block(b);
                continue;
            }
            // Only the first section written carries the header and footer references.
            Block(b, [&] { SectPr(page, header && first, footer && first); });
            first = false;
        }
        // The body's final sectPr holds the last section's page; it carries the references only if
        // no section-ending paragraph has already taken them.
        SectPr(page, header && first, footer && first);
    }

    // A heading needs a heading level and some non-blank text, so an empty heading paragraph does
    // not count.
    static bool IsHeading(const QTextBlock &b) { return b.blockFormat().headingLevel() > 0 && !b.text().trimmed().isEmpty(); }
    // Any object replacement character counts here, not only a picture.
    static bool HoldsPicture(const QTextBlock &b) { return b.text().contains(QChar::ObjectReplacementCharacter); }
    // Returns the nearest block in the given direction whose text is not blank, skipping empty
    // paragraphs; it returns an invalid block when there is none.
    static QTextBlock NextContent(QTextBlock b, bool forward)
    {
        for (b = forward ? b.next() : b.previous(); b.isValid(); b = forward ? b.next() : b.previous())
            if (!b.text().trimmed().isEmpty())
                return b;
        return {};
    }
    // True for a plain, non-blank paragraph whose nearest non-blank paragraph before it is a
    // heading and whose nearest non-blank paragraph after it holds an object. For example, heading
    // "Results", then a caption, then a picture paragraph: the caption gets keepNext, and the
    // heading already has it through its level.
    static bool LeadsIntoPicture(const QTextBlock &b)
    {
        if (IsHeading(b) || HoldsPicture(b) || b.text().trimmed().isEmpty())
            return false;
        const QTextBlock before = NextContent(b, false), after = NextContent(b, true);
        return before.isValid() && IsHeading(before) && after.isValid() && HoldsPicture(after);
    }

    // Lays copies of the body out across the text of each section's page, as
    // our PDF does, and reads each table's column widths from the copy of its section.
    void MeasureColumns(const TRichDocument &doc)
    {
        // Collects tables depth-first through nested frames; the clone walked the same way yields
        // the same order, so index i refers to the same table in the original and in the copy.
        const auto tablesOf = [](const QTextDocument *d) {
            std::vector<QTextTable *> out;
            std::function<void(QTextFrame *)> walk = [&](QTextFrame *f) {
                for (QTextFrame *child : f->childFrames()) {
                    if (auto *t = qobject_cast<QTextTable *>(child))
                        out.push_back(t);
                    walk(child);
                }
            };
            walk(d->rootFrame());
            return out;
        };
        const std::vector<QTextTable *> ours = tablesOf(doc.Body());
        // Tables are grouped by their section's text width, so the body is cloned and laid out
        // once for each distinct width.
        std::map<double, std::vector<size_t>> byWidth; // the text's width in points -> the tables laid out across it
        for (size_t i = 0; i < ours.size(); ++i) {
            const TPageLayout page = PageLayout::PageAt(doc, ours[i]->firstPosition());
            byWidth[page.Width - page.Left - page.Right].push_back(i);
        }
        for (const auto &[width, which] : byWidth) {
            std::unique_ptr<QTextDocument> copy(doc.Body()->clone());
            RichText::UseLayoutDevice(copy.get());
            // With no document margin and the text width set in layout units, the copy's tables
            // are laid out across exactly that section's text.
            copy->setDocumentMargin(0);
            copy->setTextWidth(RichText::PointsToUnits(width));
            const std::vector<QTextTable *> laid = tablesOf(copy.get());
            QAbstractTextDocumentLayout *layout = copy->documentLayout();
            for (const size_t i : which) {
                // Skips an index that the copy does not have.
                if (i >= laid.size())
                    continue;
                QTextTable *t = laid[i];
                const int n = t->columns();
                const QRectF frame = layout->frameBoundingRect(t);
                // Where each column's text begins: its first cell of its own, less that paragraph's indent.
                std::vector<double> left(size_t(n), -1);
                // For each column, this looks down the rows for the first cell that starts in that
                // column and spans only that column. The column's left edge is that cell's first
                // paragraph box minus its margin and indent; the value stays -1 when no such cell
                // is found.
                for (int k = 0; k < n; ++k)
                    for (int r = 0; r < t->rows() && left[size_t(k)] < 0; ++r) {
                        const QTextTableCell cell = t->cellAt(r, k);
                        if (cell.column() != k || cell.columnSpan() != 1)
                            continue;
                        const QTextBlock first = cell.firstCursorPosition().block();
                        left[size_t(k)] = layout->blockBoundingRect(first).left() - first.blockFormat().leftMargin()
                                          - first.blockFormat().indent() * copy->indentWidth();
                    }
                // A table with no width, or with any column that has no single-column cell, keeps
                // the equal default fractions.
                if (frame.width() <= 0 || std::count(left.begin(), left.end(), -1.0) > 0)
                    continue;
                std::vector<double> widths(static_cast<size_t>(n));
                for (int k = 0; k < n; ++k)
                    widths[size_t(k)] = (k + 1 < n ? left[size_t(k) + 1] : frame.right() + left[0] - frame.left()) - left[size_t(k)];
                if (std::any_of(widths.begin(), widths.end(), [](double w) { return w <= 0; }))
                    continue;
                // Normalises the widths into fractions that add up to 1, so Table can scale them
                // to any width in twips.
                const double sum = std::accumulate(widths.begin(), widths.end(), 0.0);
                for (double &w : widths)
                    w /= sum;
                // Stored against the original table, not the copy, because Table looks it up by
                // the original pointer.
                columns.emplace_back(ours[i], widths);
            }
        }
    }

    // Writes a frame's paragraphs and tables in order and recurses into other frames; no markup
    // for the frame itself and no section handling are written. It is used for header and footer
    // roots and for frames in the body.
    void Frame(const QTextFrame *frame)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (it.currentBlock().isValid())
                Block(it.currentBlock());
            else if (auto *t = qobject_cast<QTextTable *>(it.currentFrame()))
                Table(t);
            else if (it.currentFrame())
                Frame(it.currentFrame());
        }
    }

    // Builds a part's relationships: first the given entries, then one entry per picture this
    // writer wrote, in the order they were written. The picture targets are relative to the word
    // folder.
    QByteArray Rels(const std::vector<std::tuple<QString, QString, QString>> &extra) const
    {
        QByteArray b;
        QXmlStreamWriter w(&b);
        w.writeStartDocument(QStringLiteral("1.0"), true);
        w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships"));
        w.writeStartElement(QStringLiteral("Relationships"));
        for (const auto &[id, type, target] : extra) {
            w.writeEmptyElement(QStringLiteral("Relationship"));
            w.writeAttribute(QStringLiteral("Id"), id);
            w.writeAttribute(QStringLiteral("Type"), type);
            w.writeAttribute(QStringLiteral("Target"), target);
        }
        for (const auto &[id, target] : imageRels) {
            w.writeEmptyElement(QStringLiteral("Relationship"));
            w.writeAttribute(QStringLiteral("Id"), id);
            w.writeAttribute(QStringLiteral("Type"), RELS_IMAGE);
            w.writeAttribute(QStringLiteral("Target"), target);
        }
        w.writeEndElement();
        w.writeEndDocument();
        return b;
    }
};

// Writes every paragraph style as a w:style, marks as default the style whose id matches
// DefaultStyleId, and falls back to the id when a style has no name. The style writer has no
// source and no page, so tab stops use the default origin and are not clamped.
QByteArray StylesXml(const TRichDocument &doc)
{
    Writer w;
    w.Begin(QStringLiteral("styles"));
    for (const TParagraphStyle &s : doc.Styles) {
        w.x.writeStartElement(W, QStringLiteral("style"));
        w.x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("paragraph"));
        if (s.Id == doc.DefaultStyleId)
            w.x.writeAttribute(W, QStringLiteral("default"), QStringLiteral("1"));
        w.x.writeAttribute(W, QStringLiteral("styleId"), s.Id);
        w.Val(QStringLiteral("name"), s.Name.isEmpty() ? s.Id : s.Name);
        if (!s.BasedOn.isEmpty())
            w.Val(QStringLiteral("basedOn"), s.BasedOn);
        w.Val(QStringLiteral("qFormat"), QStringLiteral("1"));
        QTextBlockFormat b = s.Block;
        // Clearing the style id keeps the style from naming itself in pStyle; the Direct* flags
        // are cleared as well, and ParaProps is called without `ownOnly`, so all spacing and
        // alignment is written.
        b.clearProperty(RichProperty::StyleId);
        b.clearProperty(RichProperty::DirectAlignment);
        b.clearProperty(RichProperty::DirectSpacing);
        // The style's heading level is passed as the outline level, which adds keepNext and
        // outlineLvl to headings.
        w.ParaProps(b, nullptr, s.HeadingLevel);
        w.RunProps(s.Char);
        w.x.writeEndElement();
    }
    w.End();
    return w.out;
}

// Writes two nine-level list definitions, bullets (0) and decimal (1), plus numId 1 and numId 2
// that point to them, matching the numId that ParaProps picks.
QByteArray NumberingXml()
{
    Writer w;
    w.Begin(QStringLiteral("numbering"));
    const auto abstractNum = [&](int id, bool bullet) {
        w.x.writeStartElement(W, QStringLiteral("abstractNum"));
        w.x.writeAttribute(W, QStringLiteral("abstractNumId"), QString::number(id));
        for (int lvl = 0; lvl < 9; ++lvl) {
            w.x.writeStartElement(W, QStringLiteral("lvl"));
            w.x.writeAttribute(W, QStringLiteral("ilvl"), QString::number(lvl));
            w.Val(QStringLiteral("start"), QStringLiteral("1"));
            w.Val(QStringLiteral("numFmt"), bullet ? QStringLiteral("bullet") : QStringLiteral("decimal"));
            // QString::arg replaces only the %1 and leaves the first '%' in place, so level 0 gets
            // "%1.", level 1 gets "%2.", and so on.
            w.Val(QStringLiteral("lvlText"), bullet ? QString(QChar(0x2022)) : QStringLiteral("%%1.").arg(lvl + 1));
            w.x.writeStartElement(W, QStringLiteral("pPr"));
            w.x.writeStartElement(W, QStringLiteral("ind"));
            // Each level indents 720 twips further, with a 360-twip hanging indent for the marker:
            // level 0 is at 720 and level 2 at 2160.
            w.x.writeAttribute(W, QStringLiteral("left"), QString::number(720 * (lvl + 1)));
            w.x.writeAttribute(W, QStringLiteral("hanging"), QStringLiteral("360"));
            w.x.writeEndElement();
            w.x.writeEndElement();
            w.x.writeEndElement();
        }
        w.x.writeEndElement();
    };
    abstractNum(0, true);
    abstractNum(1, false);
    for (int id = 1; id <= 2; ++id) {
        w.x.writeStartElement(W, QStringLiteral("num"));
        w.x.writeAttribute(W, QStringLiteral("numId"), QString::number(id));
        w.Val(QStringLiteral("abstractNumId"), QString::number(id - 1));
        w.x.writeEndElement();
    }
    w.End();
    return w.out;
}

// Copies the document's protection attributes one by one as w: attributes; when there are none,
// the settings element stays empty.
QByteArray SettingsXml(const TRichDocument &doc)
{
    Writer w;
    w.Begin(QStringLiteral("settings"));
    if (!doc.Protection.isEmpty()) { // enforced or not, as it was read
        w.x.writeStartElement(W, QStringLiteral("documentProtection"));
        for (auto it = doc.Protection.begin(); it != doc.Protection.end(); ++it)
            w.x.writeAttribute(W, it.key(), it.value());
        w.x.writeEndElement();
    }
    w.End();
    return w.out;
}

} // namespace

// Writes the header and footer parts first, so their pictures take the lowest numbers, and then
// the body. It then builds the relationships and content types that match which optional parts
// exist, and zips every part together with the media.
QByteArray Write(const TRichDocument &doc)
{
    // Keyed by full package path, so its entries go straight into the part list.
    std::map<QString, QByteArray> media;
    int images = 0;
    const bool header = doc.HasHeader();
    const QString relsBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

    const bool footer = doc.HasFooter();
    // A header or footer part and its relationships.
    const auto part = [&](QTextDocument *source, const QString &root) {
        Writer h;
        h.source = source;
        h.media = &media;
        h.imageCounter = &images;
        h.Begin(root);
        h.Frame(h.source->rootFrame());
        h.End();
        return std::pair(h.out, h.Rels({}));
    };
    QByteArray headerXml, headerRels, footerXml, footerRels;
    if (header)
        std::tie(headerXml, headerRels) = part(const_cast<TRichDocument &>(doc).Header(), QStringLiteral("hdr"));
    if (footer)
        std::tie(footerXml, footerRels) = part(const_cast<TRichDocument &>(doc).Footer(), QStringLiteral("ftr"));

    Writer d;
    d.source = doc.Body();
    d.media = &media;
    d.imageCounter = &images;
    d.Begin(QStringLiteral("document"));
    d.x.writeStartElement(W, QStringLiteral("body"));
    d.Body(doc, header, footer);
    d.x.writeEndElement(); // body
    d.End();

    // These ids must match the ones SectPr writes and the relationships the body needs; header and
    // footer entries are added only when those parts exist.
    std::vector<std::tuple<QString, QString, QString>> docRels{
        {QStringLiteral("rIdStyles"), relsBase + QStringLiteral("styles"), QStringLiteral("styles.xml")},
        {QStringLiteral("rIdNumbering"), relsBase + QStringLiteral("numbering"), QStringLiteral("numbering.xml")},
        {QStringLiteral("rIdSettings"), relsBase + QStringLiteral("settings"), QStringLiteral("settings.xml")}};
    if (header)
        docRels.emplace_back(QStringLiteral("rIdHeader1"), relsBase + QStringLiteral("header"), QStringLiteral("header1.xml"));
    if (footer)
        docRels.emplace_back(QStringLiteral("rIdFooter1"), relsBase + QStringLiteral("footer"), QStringLiteral("footer1.xml"));

    // The png default covers every media file, since Image re-encodes them all as PNG; the two
    // placeholders add overrides only for the header and footer that exist.
    const QString ct = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Default Extension=\"png\" ContentType=\"image/png\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
        "<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>"
        "<Override PartName=\"/word/settings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml\"/>"
        "%1%2</Types>")
                         .arg(header ? QStringLiteral("<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>")
                                     : QString(),
                              footer ? QStringLiteral("<Override PartName=\"/word/footer1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>")
                                     : QString());
    // The package's root relationship points to the main document part.
    const QByteArray rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>";

    std::vector<std::pair<QString, QByteArray>> parts{
        {QStringLiteral("[Content_Types].xml"), ct.toUtf8()},
        {QStringLiteral("_rels/.rels"), rootRels},
        {QStringLiteral("word/document.xml"), d.out},
        {QStringLiteral("word/_rels/document.xml.rels"), d.Rels(docRels)},
        {QStringLiteral("word/styles.xml"), StylesXml(doc)},
        {QStringLiteral("word/numbering.xml"), NumberingXml()},
        {QStringLiteral("word/settings.xml"), SettingsXml(doc)}};
    if (header) {
        parts.emplace_back(QStringLiteral("word/header1.xml"), headerXml);
        parts.emplace_back(QStringLiteral("word/_rels/header1.xml.rels"), headerRels);
    }
    if (footer) {
        parts.emplace_back(QStringLiteral("word/footer1.xml"), footerXml);
        parts.emplace_back(QStringLiteral("word/_rels/footer1.xml.rels"), footerRels);
    }
    // Media names already include the "word/" prefix, so they are added to the package as they
    // stand.
    for (auto &[name, bytes] : media)
        parts.emplace_back(name, bytes);
    return Zip(parts);
}

} // namespace Docx
