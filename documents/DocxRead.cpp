/*
 * Reads a .docx package into a fresh TRichDocument and hands it to the caller's document only at
 * the very end, so any throw on the way leaves the caller's document as it was. Read unzips the
 * package, finds the main part through the package relationships, and has a Reader load the styles
 * (merging each basedOn chain) and the numbering before it walks the body. The walk recurses
 * through paragraphs, tables and content controls into the body's QTextDocument, and section
 * properties gathered beforehand let paragraphs start new pages. A second Reader fills the header
 * and footer from the first section, and the protection attributes in settings are copied as they
 * stand.
 */
#include "Docx.h"

#include "DocumentErrors.h"
#include "DocxPackage.h"
#include "MergeFields.h"
#include "RichDocument.h"
#include "RichTables.h"
#include "RichTextOps.h"
#include "XmlDepth.h"

#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace Docx {
namespace {

// Element names without their prefix, so files with other prefixes read too.
const char *Local(const pugi::xml_node &n)
{
    // Points into the node's own name: "w:p" gives "p", and a name without a colon is returned
    // whole.
    const char *name = n.name();
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}
bool Is(const pugi::xml_node &n, const char *local) { return std::strcmp(Local(n), local) == 0; }

// The first direct child with that local name. When there is none, or `n` is itself null, this
// gives a null node, which pugixml iterates as empty and whose attributes read as absent, so
// callers can chain Child(Child(...)) without checks.
pugi::xml_node Child(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_node c : n.children())
        if (Is(c, local))
            return c;
    return {};
}

// Matches an attribute by local name and takes the first match. A missing attribute gives an empty
// string, which callers treat as "not given".
QString Attr(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_attribute a : n.attributes()) {
        const char *name = a.name();
        const char *colon = std::strchr(name, ':');
        if (std::strcmp(colon ? colon + 1 : name, local) == 0)
            return QString::fromUtf8(a.value());
    }
    return {};
}

// An on/off property: present without a value, or with "1", "true", "on".
bool OnOff(const pugi::xml_node &n)
{
    // `<w:b/>` is on, and so is `<w:b w:val="true"/>`. "0", "false", "off" or any other value
    // turns the property off.
    const QString v = Attr(n, "val");
    return v.isEmpty() || v == u"1" || v == u"true" || v == u"on";
}

// Twentieths of a point to points: "240" gives 12 pt. A value that is not a number reads as 0.
double Twips(const QString &v) { return v.toDouble() / 20.0; }
// A paragraph's indent steps, as a new document lays them out (we read none).
constexpr double kIndentWidth = 40;

// How deep elements of the text may stand. The reader walks content controls,
// links, fields and cells by recursion: a file nested deep enough would run it
// out of stack. Real documents, ours and other programs', go a few dozen deep.
constexpr int kMaxElementDepth = 256;

// Passed to NestedDeeperThan so that only elements count toward the depth limit; text nodes do
// not.
bool IsElement(const pugi::xml_node &n) { return n.type() == pugi::node_element; }

// A leading slash means the path is taken from the package root. Anything else is taken from the
// directory of `base`: with base "word/document.xml", "../media/x.png" gives "media/x.png". A ".."
// with nothing left to pop is dropped, so a path can never climb above the root.
QString ResolveTarget(const QString &base, const QString &target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    const QString dir = QFileInfo(base).path();
    QString path = dir.isEmpty() || dir == u"." ? target : dir + QLatin1Char('/') + target;
    // "word/../media/x.png" and the like
    QStringList out;
    for (const QString &seg : path.split(QLatin1Char('/')))
        if (seg == u"..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (seg != u".") {
            out.append(seg);
        }
    return out.join(QLatin1Char('/'));
}

// "word/document.xml" has its relationships in "word/_rels/document.xml.rels". A missing or
// unparsable rels part gives an empty map, and the pictures, headers and footers it would have
// pointed to are then simply not found. External targets are skipped, so every value is the name
// of a part inside the package.
QHash<QString, QString> ReadRels(const Parts &parts, const QString &part)
{
    QHash<QString, QString> rels;
    const QFileInfo fi(part);
    const QString relsName = (fi.path() == u"." ? QString() : fi.path() + QLatin1Char('/'))
                             + QStringLiteral("_rels/") + fi.fileName() + QStringLiteral(".rels");
    auto it = parts.find(relsName);
    if (it == parts.end())
        return rels;
    pugi::xml_document d;
    if (!d.load_buffer(it->second.constData(), size_t(it->second.size())))
        return rels;
    for (pugi::xml_node r : d.document_element().children())
        if (Is(r, "Relationship") && Attr(r, "TargetMode") != u"External")
            rels.insert(Attr(r, "Id"), ResolveTarget(part, Attr(r, "Target")));
    return rels;
}

// Unknown names, "none" among them, give an invalid QColor, which the caller skips.
QColor HighlightColour(const QString &name)
{
    static const QHash<QString, QColor> names{
        {QStringLiteral("yellow"), QColor(255, 255, 0)},    {QStringLiteral("green"), QColor(0, 255, 0)},
        {QStringLiteral("cyan"), QColor(0, 255, 255)},      {QStringLiteral("magenta"), QColor(255, 0, 255)},
        {QStringLiteral("blue"), QColor(0, 0, 255)},        {QStringLiteral("red"), QColor(255, 0, 0)},
        {QStringLiteral("darkBlue"), QColor(0, 0, 128)},    {QStringLiteral("darkCyan"), QColor(0, 128, 128)},
        {QStringLiteral("darkGreen"), QColor(0, 128, 0)},   {QStringLiteral("darkMagenta"), QColor(128, 0, 128)},
        {QStringLiteral("darkRed"), QColor(128, 0, 0)},     {QStringLiteral("darkYellow"), QColor(128, 128, 0)},
        {QStringLiteral("darkGray"), QColor(128, 128, 128)}, {QStringLiteral("lightGray"), QColor(192, 192, 192)},
        {QStringLiteral("black"), QColor(0, 0, 0)},         {QStringLiteral("white"), QColor(255, 255, 255)}};
    return names.value(name);
}

// Applies the properties on top of whatever `f` already holds, so callers pass in the inherited
// format. Properties are applied in document order, so when one appears twice the later one wins.
void ReadRunProps(const pugi::xml_node &rPr, QTextCharFormat &f)
{
    if (!rPr)
        return;
    for (pugi::xml_node p : rPr.children()) {
        if (Is(p, "rFonts")) {
            // The "ascii" face is preferred and "hAnsi" is the fallback; the other script slots
            // are not read.
            QString face = Attr(p, "ascii");
            if (face.isEmpty())
                face = Attr(p, "hAnsi");
            if (!face.isEmpty())
                f.setFontFamilies({face});
        } else if (Is(p, "sz")) {
            // Sizes are given in half-points: "24" gives 12 pt. Zero or a value that is not a
            // number leaves the inherited size.
            const double half = Attr(p, "val").toDouble();
            if (half > 0)
                f.setFontPointSize(half / 2.0);
        } else if (Is(p, "b")) {
            f.setFontWeight(OnOff(p) ? QFont::Bold : QFont::Normal);
        } else if (Is(p, "i")) {
            f.setFontItalic(OnOff(p));
        } else if (Is(p, "u")) {
            const QString v = Attr(p, "val");
            // Any underline style except "none" becomes a plain underline. Unlike OnOff, an
            // element with no value turns underlining off.
            f.setFontUnderline(!v.isEmpty() && v != u"none");
        } else if (Is(p, "strike")) {
            f.setFontStrikeOut(OnOff(p));
        } else if (Is(p, "color")) {
            const QString v = Attr(p, "val");
            // Only six hex digits are taken; "auto" or any other form keeps the inherited colour.
            if (v != u"auto" && v.size() == 6)
                f.setForeground(QColor(QLatin1Char('#') + v));
        } else if (Is(p, "highlight")) {
            const QColor c = HighlightColour(Attr(p, "val"));
            if (c.isValid())
                f.setBackground(c);
        } else if (Is(p, "shd")) {
            // When both shading and highlight are given, the background comes from whichever
            // appears later.
            const QString fill = Attr(p, "fill");
            if (fill.size() == 6)
                f.setBackground(QColor(QLatin1Char('#') + fill));
        } else if (Is(p, "vertAlign")) {
            const QString v = Attr(p, "val");
            f.setVerticalAlignment(v == u"superscript" ? QTextCharFormat::AlignSuperScript
                                   : v == u"subscript" ? QTextCharFormat::AlignSubScript
                                                       : QTextCharFormat::AlignNormal);
        }
    }
}

// A file's tab stops count from the margin, ours from the paragraph's first
// line (`originBefore`: where that was before these properties were read). A
// style's stops come before the paragraph's and stay where they stand on the
// page; "clear" takes one away.
void ReadTabs(const pugi::xml_node &tabs, QTextBlockFormat &f, double originBefore)
{
    // `left` is the origin after this paragraph's indents were read, and `originBefore` the origin
    // before them. The inherited (style) stops are shifted by the difference so they stay at the
    // same place on the page. For example, a stop at 50 units with origin 0 becomes a stop at 10
    // once the paragraph indents its origin to 40.
    const double left = RichText::TabOrigin(f, kIndentWidth);
    QList<QTextOption::Tab> stops = f.tabPositions();
    // Nothing to add, and either no stops to move or no shift to apply.
    if (!tabs && (stops.isEmpty() || left == originBefore))
        return;
    for (QTextOption::Tab &s : stops)
        s.position += originBefore - left;
    for (pugi::xml_node t : tabs.children()) {
        if (!Is(t, "tab"))
            continue;
        const QString val = Attr(t, "val"), leader = Attr(t, "leader");
        // The file's position counts from the margin in twips. It is turned into points, then into
        // layout units (kLayoutDpi per inch), and then made relative to this paragraph's origin.
        const double at = Twips(Attr(t, "pos")) * RichText::kLayoutDpi / 72.0 - left;
        // Any stop within half a unit of this one is removed first, so a paragraph redefines a
        // style's stop instead of doubling it. With "clear" that removal is the whole effect.
        stops.erase(std::remove_if(stops.begin(), stops.end(), [at](const QTextOption::Tab &s) { return std::abs(s.position - at) < 0.5; }),
                    stops.end());
        if (val == u"clear")
            continue;
        // "left", "start", "bar" and any other value become left tabs.
        QTextOption::Tab stop(at, val == u"right" || val == u"end"  ? QTextOption::RightTab
                                  : val == u"center"                ? QTextOption::CenterTab
                                  : val == u"decimal"               ? QTextOption::DelimiterTab
                                                                    : QTextOption::LeftTab);
        // A decimal tab keeps '.' as the character it aligns on, and any leader on it is then
        // dropped.
        if (stop.type == QTextOption::DelimiterTab)
            stop.delimiter = u'.';
        else if (leader == u"dot")
            stop.delimiter = RichText::kTabLeaderDot;
        else if (leader == u"hyphen")
            stop.delimiter = u'-';
        else if (leader == u"underscore" || leader == u"heavy")
            stop.delimiter = u'_';
        else if (leader == u"middleDot")
            stop.delimiter = QChar(0xB7);
        stops.append(stop);
    }
    // The file's stops are appended after the shifted style stops, so the list has to be sorted by
    // position again.
    std::sort(stops.begin(), stops.end(), [](const QTextOption::Tab &a, const QTextOption::Tab &b) { return a.position < b.position; });
    f.setTabPositions(stops);
}

// Applies direct paragraph properties on top of `f`. `outline` may be null; when given, it
// receives the 0-based outlineLvl plus one as a heading level.
void ReadParaProps(const pugi::xml_node &pPr, QTextBlockFormat &f, int *outline)
{
    if (!pPr)
        return;
    // Taken before any indent below changes the origin, for ReadTabs.
    const double tabOrigin = RichText::TabOrigin(f, kIndentWidth);
    for (pugi::xml_node p : pPr.children()) {
        if (Is(p, "jc")) {
            const QString v = Attr(p, "val");
            // "left", "start" and any other value become AlignLeft.
            f.setAlignment(v == u"center"                       ? Qt::AlignHCenter
                           : v == u"right" || v == u"end"      ? Qt::AlignRight
                           : v == u"both" || v == u"distribute" ? Qt::AlignJustify
                                                                : Qt::AlignLeft);
        } else if (Is(p, "spacing")) {
            // Only the attributes that are present override the inherited margins.
            if (!Attr(p, "before").isEmpty())
                f.setTopMargin(Twips(Attr(p, "before")));
            if (!Attr(p, "after").isEmpty())
                f.setBottomMargin(Twips(Attr(p, "after")));
            const QString line = Attr(p, "line");
            const QString rule = Attr(p, "lineRule");
            if (!line.isEmpty()) {
                // With the "auto" rule the value is in 240ths of a single line, so "360" gives
                // 150% proportional. "exact" gives a fixed height in points, and "atLeast" or any
                // other rule gives a minimum height.
                if (rule.isEmpty() || rule == u"auto")
                    f.setLineHeight(line.toDouble() / 240.0 * 100.0, QTextBlockFormat::ProportionalHeight);
                else
                    f.setLineHeight(Twips(line), rule == u"exact" ? QTextBlockFormat::FixedHeight
                                                                  : QTextBlockFormat::MinimumHeight);
            }
        } else if (Is(p, "ind")) {
            // "left"/"right" and "start"/"end" are both accepted; the first spelling wins.
            QString left = Attr(p, "left");
            if (left.isEmpty())
                left = Attr(p, "start");
            QString right = Attr(p, "right");
            if (right.isEmpty())
                right = Attr(p, "end");
            if (!left.isEmpty())
                f.setLeftMargin(Twips(left));
            if (!right.isEmpty())
                f.setRightMargin(Twips(right));
            // "hanging" is read after "firstLine", so when both are present the hanging (negative)
            // indent wins.
            if (!Attr(p, "firstLine").isEmpty())
                f.setTextIndent(Twips(Attr(p, "firstLine")));
            if (!Attr(p, "hanging").isEmpty())
                f.setTextIndent(-Twips(Attr(p, "hanging")));
        } else if (Is(p, "pageBreakBefore")) {
            // Turning this off does not clear a page break the style already asked for.
            if (OnOff(p))
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        } else if (Is(p, "outlineLvl") && outline) {
            *outline = Attr(p, "val").toInt() + 1;
        } else if (Is(p, "keepNext")) {
            // Unlike pageBreakBefore, an explicit "off" here does remove a KeepWithNext the style
            // set.
            if (OnOff(p))
                f.setProperty(RichProperty::KeepWithNext, true);
            else
                f.clearProperty(RichProperty::KeepWithNext);
        } else if (Is(p, "keepLines")) {
            f.setNonBreakableLines(OnOff(p));
        }
    }
    // Tabs are read after the loop so the indents are final, whatever order the file lists its
    // properties in.
    ReadTabs(Child(pPr, "tabs"), f, tabOrigin);
}

// The state for reading one part (the body, a header or a footer) into `target`. `parts` and `doc`
// are borrowed and must outlive the Reader. Styles go into `doc`, and text goes into `target`,
// which must be set before any blocks are read.
struct Reader {
    Reader(const Parts &p, TRichDocument &d) : parts(p), doc(d) {}
    const Parts &parts;
    TRichDocument &doc;
    // Pictures are added to this document as resources, and list entries are reused only when they
    // belong to it.
    QTextDocument *target = nullptr;
    // The part's own name, with `rels` resolved against it, so relationship ids in the part lead
    // to package part names.
    QString part;
    QHash<QString, QString> rels;
    // numId -> ilvl -> numFmt
    QHash<QString, QHash<int, QString>> numFormats;
    // Keyed "numId/ilvl", for example "3/1". Each level of a numbering is its own QTextList, and
    // later paragraphs with the same pair join it.
    QHash<QString, QTextList *> lists;
    // paragraph styles that number their paragraphs (a list style): style id -> numPr
    QHash<QString, std::pair<QString, int>> styleNumbering;
    // False while the current document or table cell still has its first, empty block unused; true
    // once a paragraph has taken it, so the next paragraph inserts a new block.
    bool needBlock = false;
    // The body's sections in order: page, and whether it goes on without a new page.
    std::vector<std::pair<TPageLayout, bool>> sections;
    // How many sectPr-carrying paragraphs have been passed; it is also the index of the section
    // now running.
    size_t sectionsEnded = 0;
    bool sectionPending = false; // the next top-level paragraph starts a section
    // How many tables enclose the current text. Sections start and end only at depth 0, and the
    // depth also bounds how deep tables may nest.
    int cellDepth = 0;

    // A continuous section goes on on the page before: our sections each start a page.
    void EndSection()
    {
        // A section that is continuous, or past the last one, sets nothing pending: its text flows
        // on, and its page layout is never applied to a block.
        ++sectionsEnded;
        sectionPending = sectionsEnded < sections.size() && !sections[sectionsEnded].second;
    }
    void StartSection(QTextBlockFormat &bf)
    {
        // Reached only while sectionPending is set, which EndSection allows only when
        // sectionsEnded is a valid index. The first section's page is not applied here; Read sets
        // it as the document's first page.
        bf.setProperty(RichProperty::SectionPage, sections[sectionsEnded].first.ToVariant());
        bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        sectionPending = false;
    }

    void ReadNumbering()
    {
        // numFormats[numId][ilvl] becomes that level's numFmt value, such as "decimal" or
        // "bullet". The abstract definitions are gathered in a first pass, so it does not matter
        // whether they stand before or after the nums that point to them. A num pointing to an
        // unknown abstract gets an empty map, and its paragraphs then default to bullets.
        auto it = parts.find(QStringLiteral("word/numbering.xml"));
        if (it == parts.end())
            return;
        pugi::xml_document d;
        if (!d.load_buffer(it->second.constData(), size_t(it->second.size())))
            return;
        QHash<QString, QHash<int, QString>> abstract;
        for (pugi::xml_node n : d.document_element().children())
            if (Is(n, "abstractNum"))
                for (pugi::xml_node l : n.children())
                    if (Is(l, "lvl"))
                        abstract[Attr(n, "abstractNumId")][Attr(l, "ilvl").toInt()] = Attr(Child(l, "numFmt"), "val");
        for (pugi::xml_node n : d.document_element().children())
            if (Is(n, "num"))
                numFormats.insert(Attr(n, "numId"), abstract.value(Attr(Child(n, "abstractNumId"), "val")));
    }

    // Only paragraph styles are kept. Each style is first read on its own and then merged with its
    // basedOn ancestors. docDefaults' run properties form the base of every style's character
    // format.
    void ReadStyles()
    {
        auto it = parts.find(QStringLiteral("word/styles.xml"));
        if (it == parts.end())
            return;
        pugi::xml_document d;
        if (!d.load_buffer(it->second.constData(), size_t(it->second.size())))
            return;
        QTextCharFormat defaults;
        if (pugi::xml_node dd = Child(d.document_element(), "docDefaults"))
            ReadRunProps(Child(Child(dd, "rPrDefault"), "rPr"), defaults);
        QList<TParagraphStyle> styles;
        for (pugi::xml_node s : d.document_element().children()) {
            if (!Is(s, "style") || Attr(s, "type") != u"paragraph")
                continue;
            TParagraphStyle ps;
            ps.Id = Attr(s, "styleId");
            ps.Name = Attr(Child(s, "name"), "val");
            ps.BasedOn = Attr(Child(s, "basedOn"), "val");
            // A heading level comes from outlineLvl first; a name such as "Heading 2" below then
            // overrides it.
            ReadParaProps(Child(s, "pPr"), ps.Block, &ps.HeadingLevel);
            // Kept so that paragraphs using this style without their own numPr are still numbered.
            if (pugi::xml_node numPr = Child(Child(s, "pPr"), "numPr"))
                styleNumbering.insert(Attr(s, "styleId"), {Attr(Child(numPr, "numId"), "val"),
                                                           Attr(Child(numPr, "ilvl"), "val").toInt()});
            ReadRunProps(Child(s, "rPr"), ps.Char);
            // Case-insensitive and from 1 to 9 only: "heading 2" and "Heading 2" both give level
            // 2.
            static const QRegularExpression heading(QStringLiteral("^heading ([1-9])$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const auto m = heading.match(ps.Name);
            if (m.hasMatch())
                ps.HeadingLevel = m.captured(1).toInt();
            // When several styles are marked as default, the last one wins.
            if (Attr(s, "default") == u"1")
                doc.DefaultStyleId = ps.Id;
            // A style without an id could never be referenced, so it is dropped.
            if (!ps.Id.isEmpty())
                styles.append(ps);
        }
        // A style holds its own properties over those of the style it is based on.
        QHash<QString, int> index;
        // With duplicate ids, the later style is the one found by id.
        for (int i = 0; i < styles.size(); ++i)
            index.insert(styles[i].Id, i);
        QList<TParagraphStyle> resolved = styles;
        // The chain is built by following BasedOn upward and prepending each step, so ancestors
        // merge first and the style's own properties last, where they win. For Heading1 based on
        // Normal, the chain is [Normal, Heading1]. The walk stops at an unknown id (-1), at a
        // cycle, or after 16 links. Only Block and Char are merged; HeadingLevel is not inherited.
        for (int i = 0; i < styles.size(); ++i) {
            QList<int> chain;
            for (int at = i; at >= 0 && chain.size() < 16 && !chain.contains(at);
                 at = index.value(styles[at].BasedOn, -1))
                chain.prepend(at);
            QTextBlockFormat b;
            QTextCharFormat c = defaults;
            for (int at : chain) {
                b.merge(styles[at].Block);
                c.merge(styles[at].Char);
            }
            resolved[i].Block = b;
            resolved[i].Char = c;
        }
        // A file without usable paragraph styles keeps the styles the fresh document started with.
        if (!resolved.isEmpty())
            doc.Styles = resolved;
        // Guarantees that the default style id names a style, so later lookups of DefaultStyleId
        // succeed. When it does not, a style named after its id, holding only the docDefaults run
        // format, is put first.
        if (!doc.FindStyle(doc.DefaultStyleId)) {
            TParagraphStyle normal;
            normal.Id = doc.DefaultStyleId;
            normal.Name = doc.DefaultStyleId;
            normal.Char = defaults;
            doc.Styles.prepend(normal);
        }
    }

    // The first paragraph of a document or cell takes over the block already there instead of
    // leaving an empty one before it; every later paragraph inserts a new block.
    QTextCursor StartParagraph(QTextCursor &c, const QTextBlockFormat &bf, const QTextCharFormat &cf)
    {
        if (needBlock)
            c.insertBlock(bf, cf);
        else {
            c.setBlockFormat(bf);
            c.setBlockCharFormat(cf);
        }
        needBlock = true;
        return c;
    }

    void ReadImage(const pugi::xml_node &drawing, QTextCursor &c, const QTextCharFormat &cf)
    {
        // A depth-first search of the drawing's descendants, for a DrawingML blip or a VML
        // imagedata.
        pugi::xml_node blip = drawing.find_node([](const pugi::xml_node &n) {
            return Is(n, "blip") || Is(n, "imagedata");
        });
        if (!blip)
            return;
        // DrawingML gives the relationship in "embed" and VML in "id"; both are matched by local
        // name.
        QString id = Attr(blip, "embed");
        if (id.isEmpty())
            id = Attr(blip, "id");
        // An unknown id gives an empty path, which is no part, so nothing is inserted. An image
        // that QImage cannot decode is skipped the same way.
        const QString path = rels.value(id);
        auto it = parts.find(path);
        if (it == parts.end())
            return;
        QImage img;
        if (!img.loadFromData(it->second))
            return;
        // The picture's own pixel size is used when the drawing gives no extent.
        double w = img.width(), h = img.height();
        pugi::xml_node extent = drawing.find_node([](const pugi::xml_node &n) { return Is(n, "extent"); });
        if (extent) {
            // EMU to layout units, those of a 96-dpi device, as the page shows pictures.
            w = Attr(extent, "cx").toDouble() / 9525.0;
            h = Attr(extent, "cy").toDouble() / 9525.0;
        }
        // Named after the part it came from, so several runs showing one picture share a single
        // resource.
        const QString name = QStringLiteral("docx:") + path;
        target->addResource(QTextDocument::ImageResource, QUrl(name), img);
        QTextImageFormat f;
        f.merge(cf);
        f.setName(name);
        // A zero or negative extent leaves the width and height unset, and the picture is then
        // shown at its own size.
        if (w > 0 && h > 0) {
            f.setWidth(w);
            f.setHeight(h);
        }
        c.insertImage(f);
    }

    // `base` is the paragraph's character format, and the run's rPr is applied on top of it. `bf`
    // is needed only to start the new block that a page break creates.
    void ReadRun(const pugi::xml_node &r, QTextCursor &c, const QTextCharFormat &base, const QTextBlockFormat &bf)
    {
        QTextCharFormat cf = base;
        ReadRunProps(Child(r, "rPr"), cf);
        for (pugi::xml_node e : r.children()) {
            if (Is(e, "t")) {
                c.insertText(QString::fromUtf8(e.text().get()), cf);
            } else if (Is(e, "tab")) {
                c.insertText(QStringLiteral("\t"), cf);
            } else if (Is(e, "br") || Is(e, "cr")) {
                // Any other break, whether text-wrapping or plain, becomes a line separator inside
                // the same paragraph.
                if (Attr(e, "type") == u"page") {
                    // Qt breaks pages only between blocks: the break splits the paragraph.
                    QTextBlockFormat next = bf;
                    next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    c.insertBlock(next, cf);
                } else {
                    c.insertText(QString(QChar::LineSeparator), cf);
                }
            } else if (Is(e, "drawing") || Is(e, "pict")) {
                ReadImage(e, c, cf);
            } else if (Is(e, "noBreakHyphen")) {
                c.insertText(QString(QChar(0x2011)), cf);
            } else if (Is(e, "sym")) {
                bool ok = false;
                // The code is hex. Codes at or above 0xF000 are shifted down by 0xF000, so "F0E0"
                // inserts U+00E0; a code that is not hex inserts nothing.
                const uint code = Attr(e, "char").toUInt(&ok, 16);
                if (ok)
                    c.insertText(QString(QChar(char16_t(code >= 0xF000 ? code - 0xF000 : code))), cf);
            }
        }
    }

    // What a complex field has shown so far.
    struct TFieldState {
        bool inInstruction = false;
        QString instruction;
        QString placeholder; // of a merge field, once its instruction is read
        bool inResult = false;
        QString result;
        // The format for the field's shown text: the first result run that contributes text, on
        // top of the paragraph's format.
        QTextCharFormat format;
    };

    // The fields we keep: merge fields and page numbers.
    static QString FieldOf(const QString &instruction)
    {
        // Empty when the instruction is neither a merge field nor a page field. Merge fields are
        // checked first.
        const QString placeholder = MergeFields::PlaceholderOf(instruction);
        return placeholder.isEmpty() ? MergeFields::PageFieldOf(instruction) : placeholder;
    }
    // A merge field shows what the file showed; a page number its code until it is printed.
    static QString Shown(const QString &field, const QString &result)
    {
        return MergeFields::IsPageField(field) ? MergeFields::PageFieldCode(field) : result;
    }

    static QString RunText(const pugi::xml_node &r)
    {
        // Only the text and instruction text of one run; tabs, breaks and pictures inside it are
        // ignored.
        QString out;
        for (pugi::xml_node t : r.children())
            if (Is(t, "t") || Is(t, "instrText"))
                out += QString::fromUtf8(t.text().get());
        return out;
    }

    // Runs inside a paragraph, also inside hyperlinks, insertions and simple fields.
    // Complex fields show their result: the instruction text is skipped. A
    // merge field becomes one field showing what the file showed.
    void ReadInline(const pugi::xml_node &parent, QTextCursor &c, const QTextCharFormat &base,
                    const QTextBlockFormat &bf, TFieldState &field)
    {
        for (pugi::xml_node e : parent.children()) {
            if (Is(e, "r")) {
                // A run holding a fldChar is read only as a field marker; anything else in it is
                // skipped.
                if (pugi::xml_node fc = Child(e, "fldChar")) {
                    const QString t = Attr(fc, "fldCharType");
                    if (t == u"begin") {
                        field = TFieldState();
                        field.inInstruction = true;
                    } else if (t == u"separate") {
                        field.inInstruction = false;
                        field.placeholder = FieldOf(field.instruction);
                        // A result is collected only for the fields we keep. The result runs of
                        // any other field fall through to ReadRun below and are read as ordinary
                        // text.
                        field.inResult = !field.placeholder.isEmpty();
                    } else if (t == u"end") {
                        // A field without a separate shows its placeholder, or, for a page field,
                        // its code.
                        if (field.inInstruction) // no result: the field shows its name
                            field.placeholder = FieldOf(field.instruction);
                        // A field we do not keep inserts nothing at its end; its instruction was
                        // never shown.
                        if (!field.placeholder.isEmpty())
                            c.insertText(QString(QChar::ObjectReplacementCharacter),
                                         MergeFields::Format(field.inResult ? field.format : base, field.placeholder,
                                                             Shown(field.placeholder, field.inResult ? field.result : field.placeholder)));
                        field = TFieldState();
                    }
                    continue;
                }
                if (field.inInstruction) {
                    field.instruction += RunText(e);
                } else if (field.inResult) {
                    // While nothing has been collected yet, each run restarts the format from
                    // `base`, so the format that stays is the one of the first run that
                    // contributes text.
                    if (field.result.isEmpty()) {
                        field.format = base;
                        ReadRunProps(Child(e, "rPr"), field.format);
                    }
                    field.result += RunText(e);
                } else {
                    ReadRun(e, c, base, bf);
                }
            } else if (Is(e, "fldSimple")) {
                const QString placeholder = FieldOf(Attr(e, "instr"));
                if (placeholder.isEmpty()) {
                    ReadInline(e, c, base, bf, field);
                    continue;
                }
                QTextCharFormat f = base;
                QString shown;
                for (pugi::xml_node r : e.children())
                    if (Is(r, "r")) {
                        // Here the run formats accumulate on `f` until text appears. There is no
                        // reset between runs as with complex fields.
                        if (shown.isEmpty())
                            ReadRunProps(Child(r, "rPr"), f);
                        shown += RunText(r);
                    }
                // The whole field becomes a single object character whose format carries the
                // placeholder and the text it shows.
                c.insertText(QString(QChar::ObjectReplacementCharacter), MergeFields::Format(f, placeholder, Shown(placeholder, shown)));
            } else if (Is(e, "hyperlink") || Is(e, "ins") || Is(e, "smartTag") || Is(e, "sdt") || Is(e, "sdtContent")
                       || Is(e, "customXml")) {
                ReadInline(e, c, base, bf, field);
            }
        }
    }

    // The format is built from the resolved style, then the paragraph's direct pPr on top of it,
    // and the block is started before its runs are read.
    void ReadParagraph(const pugi::xml_node &p, QTextCursor &c)
    {
        const pugi::xml_node pPr = Child(p, "pPr");
        QString styleId = Attr(Child(pPr, "pStyle"), "val");
        // A missing or unknown style falls back to the default, and that id is what gets stored on
        // the block.
        if (styleId.isEmpty() || !doc.FindStyle(styleId))
            styleId = doc.DefaultStyleId;
        QTextBlockFormat bf;
        QTextCharFormat cf;
        int level = 0;
        if (const TParagraphStyle *s = doc.FindStyle(styleId)) {
            bf = s->Block;
            cf = s->Char;
            level = s->HeadingLevel;
        }
        ReadParaProps(pPr, bf, &level);
        bf.setHeadingLevel(level);
        // These flags mark alignment and spacing given on the paragraph itself, so they can be
        // told apart from values that came from the style.
        if (Child(pPr, "jc"))
            bf.setProperty(RichProperty::DirectAlignment, true);
        if (Child(pPr, "spacing"))
            bf.setProperty(RichProperty::DirectSpacing, true);
        bf.setProperty(RichProperty::StyleId, styleId);
        // A line of a table of contents: its number follows its heading when the pages move.
        static const QRegularExpression contents(QStringLiteral("^toc ?[1-9]$"), QRegularExpression::CaseInsensitiveOption);
        // Matches style ids such as "TOC1" or "toc 1".
        if (contents.match(styleId).hasMatch())
            bf.setProperty(RichProperty::TocEntry, true);
        // Set on the format before the block exists, so the break and the section's page go onto
        // this paragraph's own block.
        if (cellDepth == 0 && sectionPending)
            StartSection(bf);
        StartParagraph(c, bf, cf);

        QString numId;
        int ilvl = 0;
        // The paragraph's own numPr wins over its style's, and a missing ilvl counts as level 0.
        if (pugi::xml_node numPr = Child(pPr, "numPr")) {
            numId = Attr(Child(numPr, "numId"), "val");
            ilvl = Attr(Child(numPr, "ilvl"), "val").toInt();
        } else if (styleNumbering.contains(styleId)) {
            std::tie(numId, ilvl) = styleNumbering.value(styleId);
        }
        {
            // A numId of "0" means no numbering, which lets a paragraph turn off a list that its
            // style asks for.
            if (!numId.isEmpty() && numId != u"0") {
                // A level the numbering does not define defaults to a bullet.
                const QString fmt = numFormats.value(numId).value(ilvl, QStringLiteral("bullet"));
                const QString key = numId + QLatin1Char('/') + QString::number(ilvl);
                QTextList *list = lists.value(key);
                // Joins the existing list only when that list was made in the document being
                // filled now.
                if (list && list->document() == target)
                    list->add(c.block());
                else {
                    QTextListFormat lf;
                    // Level 0 gets indent 1, level 1 gets indent 2, and so on.
                    lf.setIndent(ilvl + 1);
                    // Bullets alternate by level: even levels get a disc, odd levels a circle.
                    // Number formats not named here, such as "decimalZero", become decimal.
                    lf.setStyle(fmt == u"bullet"        ? (ilvl % 2 ? QTextListFormat::ListCircle : QTextListFormat::ListDisc)
                                : fmt == u"lowerLetter" ? QTextListFormat::ListLowerAlpha
                                : fmt == u"upperLetter" ? QTextListFormat::ListUpperAlpha
                                : fmt == u"lowerRoman"  ? QTextListFormat::ListLowerRoman
                                : fmt == u"upperRoman"  ? QTextListFormat::ListUpperRoman
                                                        : QTextListFormat::ListDecimal);
                    // The new list takes the current block as its first item.
                    lists.insert(key, c.createList(lf));
                }
            }
        }
        TFieldState field;
        ReadInline(p, c, cf, bf, field);
        // The section ends after this paragraph's own text, so the paragraph that follows opens
        // the next section.
        if (cellDepth == 0 && Child(pPr, "sectPr"))
            EndSection();
    }

    // The outer edges by the top one, the inner by the horizontal one between rows.
    static RichTables::TBorders ReadBorders(const pugi::xml_node &borders)
    {
        // Border sizes are in eighths of a point: "4" gives 0.5 pt. A missing size also gives 0.5
        // pt, while a missing, "nil" or "none" edge gives 0. The colour is taken from the top edge
        // only.
        const auto width = [](const pugi::xml_node &edge) {
            const QString v = Attr(edge, "val");
            if (!edge || v == u"nil" || v == u"none")
                return 0.0;
            const QString sz = Attr(edge, "sz");
            return sz.isEmpty() ? 0.5 : sz.toDouble() / 8.0;
        };
        RichTables::TBorders b;
        const pugi::xml_node top = Child(borders, "top");
        b.OuterPt = width(top);
        b.InnerPt = width(Child(borders, "insideH"));
        const QString colour = Attr(top, "color");
        b.Colour = colour.isEmpty() || colour == u"auto" ? QColor(Qt::black) : QColor(QLatin1Char('#') + colour);
        return b;
    }

    // A throw here abandons the whole Read, so the caller's document stays unchanged.
    void ReadTable(const pugi::xml_node &tbl, QTextCursor &c)
    {
        // Refused before anything lays it out: the cost doubles with each level.
        if (cellDepth >= RichTables::kMaxNesting)
            throw EDocumentError(RichTables::TooDeepText());
        // Each tc fills one cell in order, and the table is as wide as its widest row, so a
        // shorter row leaves its last cells empty.
        std::vector<std::vector<pugi::xml_node>> rows;
        int cols = 0;
        for (pugi::xml_node tr : tbl.children()) {
            if (!Is(tr, "tr"))
                continue;
            rows.emplace_back();
            for (pugi::xml_node tc : tr.children())
                if (Is(tc, "tc"))
                    rows.back().push_back(tc);
            cols = std::max(cols, int(rows.back().size()));
        }
        // An empty table is skipped. A pending section then stays pending and opens with the next
        // paragraph.
        if (rows.empty() || cols == 0)
            return;
        if (cellDepth == 0 && sectionPending) {
            // A section that begins with a table: an empty paragraph before it starts the page.
            QTextBlockFormat bf;
            QTextCharFormat cf;
            if (const TParagraphStyle *s = doc.FindStyle(doc.DefaultStyleId)) {
                bf = s->Block;
                cf = s->Char;
            }
            bf.setProperty(RichProperty::StyleId, doc.DefaultStyleId);
            StartSection(bf);
            StartParagraph(c, bf, cf);
        }
        // Inserted at the end of the paragraph before it: Qt puts the table between blocks.
        QTextTableFormat tf = StandardTableFormat();
        int headerRows = 0;
        // Only the unbroken run of tblHeader rows at the top counts as header rows.
        for (pugi::xml_node tr : tbl.children()) { // the rows repeated on every page lead the table
            if (!Is(tr, "tr"))
                continue;
            if (!Child(Child(tr, "trPr"), "tblHeader"))
                break;
            ++headerRows;
        }
        tf.setHeaderRowCount(std::min(headerRows, int(rows.size())));
        const pugi::xml_node tblPr = Child(tbl, "tblPr");
        // The room round the cells' text, as the file gives it beside the text.
        if (const pugi::xml_node margins = Child(tblPr, "tblCellMar")) {
            pugi::xml_node side = Child(margins, "left");
            if (!side)
                side = Child(margins, "start");
            // Only the left (or start) margin is read, and only when it is in twips: "115" gives
            // 5.75 pt. That single value becomes the padding on every side of every cell.
            if (side && (Attr(side, "type").isEmpty() || Attr(side, "type") == u"dxa"))
                tf.setCellPadding(RichText::PointsToUnits(Twips(Attr(side, "w"))));
        }
        // A table of fixed layout keeps the widths of its grid; one that fits
        // its text (the default) is laid out by its text, as its writer did.
        if (Attr(Child(tblPr, "tblLayout"), "type") == u"fixed") {
            // Negative widths count as 0. The grid is used only when it has one entry per column
            // and its sum is positive; then each column gets its share as a percentage, so 2000
            // and 6000 give 25% and 75%.
            std::vector<double> grid;
            for (pugi::xml_node g : Child(tbl, "tblGrid").children())
                if (Is(g, "gridCol"))
                    grid.push_back(std::max(0.0, Attr(g, "w").toDouble()));
            const double sum = std::accumulate(grid.begin(), grid.end(), 0.0);
            if (int(grid.size()) == cols && sum > 0) {
                QList<QTextLength> widths;
                for (double w : grid)
                    widths << QTextLength(QTextLength::PercentageLength, 100.0 * w / sum);
                tf.setColumnWidthConstraints(widths);
            }
        }
        QTextTable *table = c.insertTable(int(rows.size()), cols, tf);
        ++cellDepth;
        for (int r = 0; r < int(rows.size()); ++r)
            for (int k = 0; k < int(rows[r].size()); ++k) {
                // Each cell starts with its own empty block, so needBlock is cleared while the
                // cell is read and restored afterward for the text around the table.
                QTextCursor cc = table->cellAt(r, k).firstCursorPosition();
                const bool saved = needBlock;
                needBlock = false;
                ReadBlocks(rows[r][k], cc);
                needBlock = saved;
            }
        --cellDepth;
        // After the text: a cell's format is its first paragraph's, which reading it sets.
        if (pugi::xml_node borders = Child(Child(tbl, "tblPr"), "tblBorders"))
            RichTables::SetBorders(table, ReadBorders(borders));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int k = 0; k < int(rows[r].size()); ++k) {
                // Fills of "auto" or no fill leave the cell unshaded.
                const QString fill = Attr(Child(Child(rows[r][k], "tcPr"), "shd"), "fill");
                if (!fill.isEmpty() && fill != u"auto")
                    RichTables::Shade(table, r, k, 1, 1, QColor(QLatin1Char('#') + fill));
            }
        // Qt keeps a block after every table. The cursor moves there, and needBlock is cleared so
        // the next paragraph takes that block instead of adding another.
        c = table->lastCursorPosition();
        c.movePosition(QTextCursor::NextBlock);
        needBlock = false;
    }

    void ReadBlocks(const pugi::xml_node &parent, QTextCursor &c)
    {
        // Only paragraphs, tables and block-level content controls are read; sectPr, bookmarks and
        // any other elements at this level are ignored.
        for (pugi::xml_node e : parent.children()) {
            if (Is(e, "p"))
                ReadParagraph(e, c);
            else if (Is(e, "tbl"))
                ReadTable(e, c);
            else if (Is(e, "sdt"))
                ReadBlocks(Child(e, "sdtContent"), c);
        }
    }

    // Used for parts the document cannot do without. A missing or unparsable part is reported as
    // not a package, and the depth check runs before any recursive reading of the part begins.
    pugi::xml_node Load(pugi::xml_document &d, const QString &name)
    {
        auto it = parts.find(name);
        if (it == parts.end() || !d.load_buffer(it->second.constData(), size_t(it->second.size())))
            NotAPackage();
        if (NestedDeeperThan(d, kMaxElementDepth, IsElement))
            throw EDocumentError(QStringLiteral("The document's text is nested more than %1 levels deep (content controls, "
                                                "links or fields one inside another); this program reads text nested "
                                                "at most %1 levels deep.")
                                     .arg(kMaxElementDepth));
        return d.document_element();
    }
};

// A section's page; what the section does not say stays as in `base`.
TPageLayout ReadPage(const pugi::xml_node &sect, const TPageLayout &base)
{
    // Only positive page sizes are taken. Once pgMar is present, all four margins are set from it,
    // and a missing attribute gives 0. Top and bottom are taken as their magnitude; the header
    // distance changes only when it is given.
    TPageLayout page = base;
    if (pugi::xml_node pg = Child(sect, "pgSz")) {
        if (Attr(pg, "w").toDouble() > 0)
            page.Width = Twips(Attr(pg, "w"));
        if (Attr(pg, "h").toDouble() > 0)
            page.Height = Twips(Attr(pg, "h"));
    }
    if (pugi::xml_node m = Child(sect, "pgMar")) {
        page.Left = Twips(Attr(m, "left"));
        page.Right = Twips(Attr(m, "right"));
        page.Top = std::abs(Twips(Attr(m, "top")));
        page.Bottom = std::abs(Twips(Attr(m, "bottom")));
        if (!Attr(m, "header").isEmpty())
            page.Header = Twips(Attr(m, "header"));
    }
    return page;
}

// The target of the package relationship whose Type ends in "/officeDocument", resolved from the
// root. When there is none, the usual main part name is assumed.
QString MainPart(const Parts &parts)
{
    auto it = parts.find(QStringLiteral("_rels/.rels"));
    if (it != parts.end()) {
        pugi::xml_document d;
        if (d.load_buffer(it->second.constData(), size_t(it->second.size())))
            for (pugi::xml_node r : d.document_element().children())
                if (Attr(r, "Type").endsWith(QStringLiteral("/officeDocument")))
                    return ResolveTarget(QString(), Attr(r, "Target"));
    }
    return QStringLiteral("word/document.xml");
}

} // namespace

void Read(const QByteArray &package, TRichDocument &doc)
{
    // Throws EDocumentError when the bytes are not a zip, or unpack beyond the document limits.
    const Parts parts = Unzip(package);
    const QString main = MainPart(parts);
    if (parts.find(main) == parts.end())
        NotAPackage();

    // Everything is read into this fresh document. The caller's document is touched only at the
    // end.
    TRichDocument fresh;
    Reader rd{parts, fresh};
    // Both must come before the body: paragraphs look up styles, style numbering and number
    // formats.
    rd.ReadStyles();
    rd.ReadNumbering();

    pugi::xml_document d;
    pugi::xml_node root = rd.Load(d, main);
    pugi::xml_node body = Child(root, "body");
    if (!body)
        NotAPackage();
    // Set only after the main part has loaded; ReadBlocks needs all three.
    rd.target = fresh.Body();
    rd.part = main;
    rd.rels = ReadRels(parts, main);
    // The default style's face and size become the body's default font, for text that names no
    // font of its own.
    if (const TParagraphStyle *s = fresh.FindStyle(fresh.DefaultStyleId)) {
        QFont f = fresh.Body()->defaultFont();
        if (!s->Char.fontFamilies().toStringList().isEmpty())
            f.setFamilies(s->Char.fontFamilies().toStringList());
        if (s->Char.fontPointSize() > 0)
            f.setPointSizeF(s->Char.fontPointSize());
        fresh.Body()->setDefaultFont(f);
    }
    // The sections: each paragraph that ends one holds its sectPr, the body the last one's.
    std::vector<pugi::xml_node> sectPrs;
    for (pugi::xml_node e : body.children()) {
        if (Is(e, "p")) {
            if (pugi::xml_node sp = Child(Child(e, "pPr"), "sectPr"))
                sectPrs.push_back(sp);
        } else if (Is(e, "sectPr")) {
            sectPrs.push_back(e);
        }
    }
    // Each section starts from the page of the section before it, so a value one section does not
    // give carries over. The first section starts from the fresh document's own page.
    TPageLayout page = fresh.FirstPage();
    for (const pugi::xml_node &sp : sectPrs) {
        page = ReadPage(sp, page);
        rd.sections.emplace_back(page, Attr(Child(sp, "type"), "val") == u"continuous");
    }
    // The first section's page is set on the document itself; later sections carry theirs on the
    // block that starts them.
    if (!rd.sections.empty())
        fresh.SetFirstPage(rd.sections.front().first);
    QTextCursor c(fresh.Body());
    rd.ReadBlocks(body, c);

    // The header and the footer: the first section's.
    pugi::xml_node sect = sectPrs.empty() ? pugi::xml_node() : sectPrs.front();
    // Uses the first reference of type "default", with its id resolved through the main part's
    // relationships. The second Reader shares the number formats, but not the style numbering or
    // the lists, and it has no sections, so no page breaks start inside the header or footer.
    const auto readPart = [&](const char *reference, QTextDocument *into) {
        for (pugi::xml_node h : sect.children())
            if (Is(h, reference) && Attr(h, "type") == u"default") {
                const QString hp = rd.rels.value(Attr(h, "id"));
                if (parts.find(hp) == parts.end())
                    return;
                Reader hr{parts, fresh};
                hr.numFormats = rd.numFormats;
                hr.target = into;
                hr.part = hp;
                hr.rels = ReadRels(parts, hp);
                // Header and footer text without a font of its own then matches the body's
                // default.
                hr.target->setDefaultFont(fresh.Body()->defaultFont());
                pugi::xml_document hd;
                QTextCursor hc(hr.target);
                hr.ReadBlocks(hr.Load(hd, hp), hc);
                return;
            }
    };
    if (sect) {
        readPart("headerReference", fresh.Header());
        readPart("footerReference", fresh.Footer());
    }

    // A missing or unparsable settings part leaves the protection empty. Otherwise each
    // documentProtection attribute is copied by local name with its value as written, and none of
    // them is interpreted here.
    auto settings = parts.find(QStringLiteral("word/settings.xml"));
    if (settings != parts.end()) {
        pugi::xml_document sd;
        if (sd.load_buffer(settings->second.constData(), size_t(settings->second.size())))
            if (pugi::xml_node p = Child(sd.document_element(), "documentProtection"))
                for (pugi::xml_attribute a : p.attributes()) {
                    const char *name = a.name();
                    const char *colon = std::strchr(name, ':');
                    fresh.Protection.insert(QString::fromUtf8(colon ? colon + 1 : name), QString::fromUtf8(a.value()));
                }
    }
    // Reached only once everything above has read without throwing.
    doc.Assign(fresh);
}

} // namespace Docx
