/*
 * Reads word-processing packages into a TRichDocument and writes them back. Read unzips under size
 * limits, finds the main part through the package relationships, and loads styles and numbering
 * into a Reader. It then walks the body into the document's body QTextDocument, takes page size,
 * margins and the default header from the first sectPr, and takes protection attributes from the
 * settings part. It fills a fresh document and assigns it only at the end. Write runs one Writer
 * per XML part over the QTextDocument frames, gathers pictures as PNG media with their
 * relationships, and packs a fixed set of parts with PackZip.
 */
#include "Docx.h"

#include "DocumentErrors.h"
#include "RichDocument.h"
#include "ZipPackage.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <QXmlStreamWriter>

#include <pugixml.hpp>

#include <map>
#include <vector>

namespace Docx {
namespace {

using Parts = std::map<QString, QByteArray>;

// Thrown for every missing or unparsable required part, with one message for all of them.
[[noreturn]] void NotAPackage()
{
    throw EDocumentError(QStringLiteral("The file is not a word-processing document or it is damaged."));
}

// ---- zip ----------------------------------------------------------------------

// What a document may unpack to. Our templates unpack to under 30 KB, packed at
// most 20 times smaller; a template with large pictures has room to spare.
constexpr qint64 kMegabyte = 1 << 20;
// 64 MB per file, 128 MB in all, and an unpacked-to-packed ratio of at most 200 for any file over
// 1 MB and for the whole package.
constexpr TZipLimits kDocumentLimits{64 * kMegabyte, 128 * kMegabyte, 200};

// Parts are kept in a map by name, so package order is lost and a repeated name keeps its last
// data. A TooLarge error keeps its clause in the message; NotZip and Damaged both become the
// generic "not a document" error.
Parts Unzip(const QByteArray &bytes)
{
    try {
        Parts parts;
        for (auto &[name, data] : UnpackZip(bytes, kDocumentLimits))
            parts[name] = std::move(data);
        return parts;
    } catch (const EZipError &e) {
        if (e.Kind() == EZipError::TKind::TooLarge)
            throw EDocumentError(QStringLiteral("The document is too large to open: %1.").arg(e.message()));
        NotAPackage();
    }
}

// ---- reading ----------------------------------------------------------------------

// Element names without their prefix, so files with other prefixes read too.
const char *Local(const pugi::xml_node &n)
{
    // Everything after the first colon: "w:p" gives "p", and a name without a colon is returned
    // unchanged.
    const char *name = n.name();
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}
bool Is(const pugi::xml_node &n, const char *local) { return std::strcmp(Local(n), local) == 0; }

// The first matching child, or a null node. pugixml lets a null node be queried, so chains such as
// Attr(Child(Child(...))) simply give an empty string when any level is missing.
pugi::xml_node Child(const pugi::xml_node &n, const char *local)
{
    for (pugi::xml_node c : n.children())
        if (Is(c, local))
            return c;
    return {};
}

// Matches on the local name, so "w:val" and "val" both match "val"; the first match wins. A
// missing attribute gives an empty string, which callers treat as absent.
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
    const QString v = Attr(n, "val");
    // `<w:b/>` is on, while val="0", "false" or "off" is off.
    return v.isEmpty() || v == u"1" || v == u"true" || v == u"on";
}

// Twentieths of a point: "240" gives 12.0 points.
double Twips(const QString &v) { return v.toDouble() / 20.0; }

// Resolves a relationship target against the part that holds it. A leading "/" makes it relative
// to the package root. Example: base "word/document.xml" with target "media/image1.png" gives
// "word/media/image1.png". A ".." above the root is dropped silently.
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

// The relationships of "word/document.xml" are in "word/_rels/document.xml.rels"; those of a
// top-level part are in "_rels/<name>.rels". External targets are skipped, so the map holds only
// parts inside the package. A missing or unparsable file gives an empty map.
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
    // An unknown name gives an invalid colour, which the caller skips.
    return names.value(name);
}

// Applies the properties present in rPr on top of `f`, so whatever rPr leaves out keeps its
// earlier value. The same code serves defaults, styles and runs.
void ReadRunProps(const pugi::xml_node &rPr, QTextCharFormat &f)
{
    if (!rPr)
        return;
    for (pugi::xml_node p : rPr.children()) {
        if (Is(p, "rFonts")) {
            // The "ascii" face is preferred and "hAnsi" is the fallback.
            QString face = Attr(p, "ascii");
            if (face.isEmpty())
                face = Attr(p, "hAnsi");
            if (!face.isEmpty())
                f.setFontFamilies({face});
        } else if (Is(p, "sz")) {
            // Half-points: "24" gives 12 pt; a zero or unreadable size is ignored.
            const double half = Attr(p, "val").toDouble();
            if (half > 0)
                f.setFontPointSize(half / 2.0);
        } else if (Is(p, "b")) {
            f.setFontWeight(OnOff(p) ? QFont::Bold : QFont::Normal);
        } else if (Is(p, "i")) {
            f.setFontItalic(OnOff(p));
        } else if (Is(p, "u")) {
            const QString v = Attr(p, "val");
            // Unlike OnOff, a `u` element without a value means no underline, and any value other
            // than "none" means a plain underline.
            f.setFontUnderline(!v.isEmpty() && v != u"none");
        } else if (Is(p, "strike")) {
            f.setFontStrikeOut(OnOff(p));
        } else if (Is(p, "color")) {
            const QString v = Attr(p, "val");
            // Only a six-digit hex colour is used; "auto" and any other form leave the colour
            // alone.
            if (v != u"auto" && v.size() == 6)
                f.setForeground(QColor(QLatin1Char('#') + v));
        } else if (Is(p, "highlight")) {
            const QColor c = HighlightColour(Attr(p, "val"));
            if (c.isValid())
                f.setBackground(c);
        } else if (Is(p, "shd")) {
            const QString fill = Attr(p, "fill");
            // Shading and highlight both set the background, so whichever comes later in rPr wins.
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

// `outline` may be null. It receives the heading level, 1-based, from the 0-based outlineLvl:
// val="0" gives 1.
void ReadParaProps(const pugi::xml_node &pPr, QTextBlockFormat &f, int *outline)
{
    if (!pPr)
        return;
    for (pugi::xml_node p : pPr.children()) {
        if (Is(p, "jc")) {
            const QString v = Attr(p, "val");
            // "start", "left" and any unknown value fall back to left alignment.
            f.setAlignment(v == u"center"                       ? Qt::AlignHCenter
                           : v == u"right" || v == u"end"      ? Qt::AlignRight
                           : v == u"both" || v == u"distribute" ? Qt::AlignJustify
                                                                : Qt::AlignLeft);
        } else if (Is(p, "spacing")) {
            if (!Attr(p, "before").isEmpty())
                f.setTopMargin(Twips(Attr(p, "before")));
            if (!Attr(p, "after").isEmpty())
                f.setBottomMargin(Twips(Attr(p, "after")));
            const QString line = Attr(p, "line");
            const QString rule = Attr(p, "lineRule");
            if (!line.isEmpty()) {
                // With an auto rule the value is in 240ths of a line, so "360" gives 150%
                // proportional. Otherwise it is in twips, "exact" gives a fixed height, and any
                // other rule gives a minimum height.
                if (rule.isEmpty() || rule == u"auto")
                    f.setLineHeight(line.toDouble() / 240.0 * 100.0, QTextBlockFormat::ProportionalHeight);
                else
                    f.setLineHeight(Twips(line), rule == u"exact" ? QTextBlockFormat::FixedHeight
                                                                  : QTextBlockFormat::MinimumHeight);
            }
        } else if (Is(p, "ind")) {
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
            // "hanging" is read after "firstLine", so when both are present the negative (hanging)
            // indent wins.
            if (!Attr(p, "firstLine").isEmpty())
                f.setTextIndent(Twips(Attr(p, "firstLine")));
            if (!Attr(p, "hanging").isEmpty())
                f.setTextIndent(-Twips(Attr(p, "hanging")));
        } else if (Is(p, "pageBreakBefore")) {
            if (OnOff(p))
                f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        } else if (Is(p, "outlineLvl") && outline) {
            *outline = Attr(p, "val").toInt() + 1;
        }
    }
}

// Carries the state of one reading pass. The body and the header each get their own Reader, and
// both write into the same fresh TRichDocument.
struct Reader {
    const Parts &parts;
    TRichDocument &doc;
    // Must be set before ReadBlocks, because pictures are registered as resources of this
    // document.
    QTextDocument *target = nullptr;
    QString part;
    QHash<QString, QString> rels;
    // numId -> ilvl -> numFmt
    QHash<QString, QHash<int, QString>> numFormats;
    // Keyed by "numId/ilvl": each level of each numbering becomes its own QTextList, so "3/0" and
    // "3/1" count separately.
    QHash<QString, QTextList *> lists;
    // paragraph styles that number their paragraphs (a list style): style id -> numPr
    QHash<QString, std::pair<QString, int>> styleNumbering;
    // False while the cursor stands on the empty block that a fresh document or table cell already
    // holds. The first paragraph takes that block over instead of leaving an empty line in front
    // of it.
    bool needBlock = false;

    // Two passes are needed because a num refers to an abstractNum. A missing or unparsable part
    // leaves numFormats empty, and every list paragraph then falls back to bullets.
    void ReadNumbering()
    {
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

    // Reads paragraph styles only; character and table styles are skipped.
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
            // The heading level comes from outlineLvl first; a name of the form "heading N"
            // overrides it just below.
            ReadParaProps(Child(s, "pPr"), ps.Block, &ps.HeadingLevel);
            // Recorded so that paragraphs of this style without a numPr of their own still become
            // list items.
            if (pugi::xml_node numPr = Child(Child(s, "pPr"), "numPr"))
                styleNumbering.insert(Attr(s, "styleId"), {Attr(Child(numPr, "numId"), "val"),
                                                           Attr(Child(numPr, "ilvl"), "val").toInt()});
            ReadRunProps(Child(s, "rPr"), ps.Char);
            static const QRegularExpression heading(QStringLiteral("^heading ([1-9])$"),
                                                    QRegularExpression::CaseInsensitiveOption);
            const auto m = heading.match(ps.Name);
            if (m.hasMatch())
                ps.HeadingLevel = m.captured(1).toInt();
            // When several styles are marked as default, the last one wins.
            if (Attr(s, "default") == u"1")
                doc.DefaultStyleId = ps.Id;
            if (!ps.Id.isEmpty())
                styles.append(ps);
        }
        // A style holds its own properties over those of the style it is based on.
        QHash<QString, int> index;
        for (int i = 0; i < styles.size(); ++i)
            index.insert(styles[i].Id, i);
        QList<TParagraphStyle> resolved = styles;
        for (int i = 0; i < styles.size(); ++i) {
            QList<int> chain;
            // Walks basedOn from the style up to its root, prepending each step so the root comes
            // first. The walk stops at an unknown parent (index -1), at a loop or after 16 steps.
            // Example: Heading1 based on Normal gives [Normal, Heading1], so Heading1's own
            // properties are merged last and win.
            for (int at = i; at >= 0 && chain.size() < 16 && !chain.contains(at);
                 at = index.value(styles[at].BasedOn, -1))
                chain.prepend(at);
            QTextBlockFormat b;
            // The run properties start from docDefaults, so every style inherits them.
            QTextCharFormat c = defaults;
            for (int at : chain) {
                b.merge(styles[at].Block);
                c.merge(styles[at].Char);
            }
            resolved[i].Block = b;
            resolved[i].Char = c;
        }
        // Without any paragraph styles the fresh document keeps the style list it started with.
        if (!resolved.isEmpty())
            doc.Styles = resolved;
        // Makes sure the default style id names a style, prepending a minimal one that carries the
        // docDefaults run properties.
        if (!doc.FindStyle(doc.DefaultStyleId)) {
            TParagraphStyle normal;
            normal.Id = doc.DefaultStyleId;
            normal.Name = doc.DefaultStyleId;
            normal.Char = defaults;
            doc.Styles.prepend(normal);
        }
    }

    QTextCursor StartParagraph(QTextCursor &c, const QTextBlockFormat &bf, const QTextCharFormat &cf)
    {
        // Every paragraph after the first inserts a new block. The first only formats the block
        // already under the cursor.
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
        // Searches depth-first for the first picture reference in the drawing: "blip" in DrawingML
        // or "imagedata" in VML.
        pugi::xml_node blip = drawing.find_node([](const pugi::xml_node &n) {
            return Is(n, "blip") || Is(n, "imagedata");
        });
        if (!blip)
            return;
        // DrawingML names the relationship in "embed" and VML in an "id" attribute; Attr matches
        // local names, so r:id is found too.
        QString id = Attr(blip, "embed");
        if (id.isEmpty())
            id = Attr(blip, "id");
        // An unknown relationship id gives an empty path that names no part, so nothing is
        // inserted.
        const QString path = rels.value(id);
        auto it = parts.find(path);
        if (it == parts.end())
            return;
        QImage img;
        if (!img.loadFromData(it->second))
            return;
        double w = img.width(), h = img.height();
        pugi::xml_node extent = drawing.find_node([](const pugi::xml_node &n) { return Is(n, "extent"); });
        if (extent) {
            // The extent is in EMUs at 12700 per point: cx="1270000" gives 100 pt. Without an
            // extent the pixel size is used.
            w = Attr(extent, "cx").toDouble() / 12700.0;
            h = Attr(extent, "cy").toDouble() / 12700.0;
        }
        // The same media path gives the same resource name, so repeated pictures share one
        // resource.
        const QString name = QStringLiteral("docx:") + path;
        target->addResource(QTextDocument::ImageResource, QUrl(name), img);
        QTextImageFormat f;
        f.merge(cf);
        f.setName(name);
        // The size is set only when both sides are positive; otherwise the picture shows at its
        // natural size.
        if (w > 0 && h > 0) {
            f.setWidth(w);
            f.setHeight(h);
        }
        c.insertImage(f);
    }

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
                if (Attr(e, "type") == u"page") {
                    // Qt breaks pages only between blocks: the break splits the paragraph.
                    QTextBlockFormat next = bf;
                    next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                    // The new block copies the paragraph's format, so the part after the page
                    // break keeps the paragraph's formatting.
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
                // The character code is hex. Codes from F000 up are moved down by F000 (F0B7
                // becomes B7), and the symbol font itself is not applied.
                const uint code = Attr(e, "char").toUInt(&ok, 16);
                if (ok)
                    c.insertText(QString(QChar(char16_t(code >= 0xF000 ? code - 0xF000 : code))), cf);
            }
        }
    }

    // Runs inside a paragraph, also inside hyperlinks, insertions and simple fields.
    // Complex fields show their result: the instruction text is skipped.
    void ReadInline(const pugi::xml_node &parent, QTextCursor &c, const QTextCharFormat &base,
                    const QTextBlockFormat &bf, bool &inInstruction)
    {
        for (pugi::xml_node e : parent.children()) {
            if (Is(e, "r")) {
                if (pugi::xml_node fc = Child(e, "fldChar")) {
                    const QString t = Attr(fc, "fldCharType");
                    // begin starts the instruction text, separate ends it so the result that
                    // follows is shown, and end also ends it. Because the flag is passed by
                    // reference it lasts across runs and nested wrappers. A field without separate
                    // shows nothing.
                    inInstruction = t == u"begin" ? true : t == u"separate" ? false : inInstruction;
                    if (t == u"end")
                        inInstruction = false;
                    continue;
                }
                if (!inInstruction)
                    ReadRun(e, c, base, bf);
            } else if (Is(e, "hyperlink") || Is(e, "ins") || Is(e, "smartTag") || Is(e, "fldSimple")
                       || Is(e, "sdt") || Is(e, "sdtContent") || Is(e, "customXml")) {
                ReadInline(e, c, base, bf, inInstruction);
            }
        }
    }

    void ReadParagraph(const pugi::xml_node &p, QTextCursor &c)
    {
        const pugi::xml_node pPr = Child(p, "pPr");
        // A missing or unknown style id falls back to the default style.
        QString styleId = Attr(Child(pPr, "pStyle"), "val");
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
        // Set on every paragraph, 0 for a plain one, so the level of a previous block cannot carry
        // over.
        bf.setHeadingLevel(level);
        // These flags record that alignment or spacing was set on the paragraph itself, so that
        // Writer writes them back only then.
        if (Child(pPr, "jc"))
            bf.setProperty(RichProperty::DirectAlignment, true);
        if (Child(pPr, "spacing"))
            bf.setProperty(RichProperty::DirectSpacing, true);
        // Kept on the block so that Writer emits pStyle.
        bf.setProperty(RichProperty::StyleId, styleId);
        StartParagraph(c, bf, cf);

        QString numId;
        int ilvl = 0;
        // The paragraph's own numPr takes precedence over its style's numbering, and numId "0"
        // means no numbering.
        if (pugi::xml_node numPr = Child(pPr, "numPr")) {
            numId = Attr(Child(numPr, "numId"), "val");
            ilvl = Attr(Child(numPr, "ilvl"), "val").toInt();
        } else if (styleNumbering.contains(styleId)) {
            std::tie(numId, ilvl) = styleNumbering.value(styleId);
        }
        {
            if (!numId.isEmpty() && numId != u"0") {
                // "bullet" is the default only when the numId or level is unknown; a known level
                // with no format gives decimal.
                const QString fmt = numFormats.value(numId).value(ilvl, QStringLiteral("bullet"));
                const QString key = numId + QLatin1Char('/') + QString::number(ilvl);
                QTextList *list = lists.value(key);
                // A list is reused only within the same QTextDocument; otherwise a new one starts.
                if (list && list->document() == target)
                    list->add(c.block());
                else {
                    QTextListFormat lf;
                    lf.setIndent(ilvl + 1);
                    // Bullets alternate by level: level 0 is a disc, 1 a circle, 2 a disc again.
                    lf.setStyle(fmt == u"bullet"        ? (ilvl % 2 ? QTextListFormat::ListCircle : QTextListFormat::ListDisc)
                                : fmt == u"lowerLetter" ? QTextListFormat::ListLowerAlpha
                                : fmt == u"upperLetter" ? QTextListFormat::ListUpperAlpha
                                : fmt == u"lowerRoman"  ? QTextListFormat::ListLowerRoman
                                : fmt == u"upperRoman"  ? QTextListFormat::ListUpperRoman
                                                        : QTextListFormat::ListDecimal);
                    // createList turns the current block into the list's first item.
                    lists.insert(key, c.createList(lf));
                }
            }
        }
        // The field state starts fresh in every paragraph.
        bool inInstruction = false;
        // Runs start from the style's character format, with direct paragraph properties already
        // applied to `bf` only.
        ReadInline(p, c, cf, bf, inInstruction);
    }

    // Each tc fills one cell in order, and the column count is that of the widest row, so shorter
    // rows leave their last cells empty. Spanned cells are not merged.
    void ReadTable(const pugi::xml_node &tbl, QTextCursor &c)
    {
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
        // A table with no rows or no cells is skipped together with its content.
        if (rows.empty() || cols == 0)
            return;
        // Inserted at the end of the paragraph before it: Qt puts the table between blocks.
        const QTextTableFormat tf = StandardTableFormat();
        QTextTable *table = c.insertTable(int(rows.size()), cols, tf);
        for (int r = 0; r < int(rows.size()); ++r)
            for (int k = 0; k < int(rows[r].size()); ++k) {
                QTextCursor cc = table->cellAt(r, k).firstCursorPosition();
                // The first paragraph in a cell must take over the cell's empty block; the outer
                // flag is restored for the paragraphs around the table.
                const bool saved = needBlock;
                needBlock = false;
                ReadBlocks(rows[r][k], cc);
                needBlock = saved;
            }
        // Moves to the block Qt places after a table. needBlock false makes the next paragraph
        // reuse that block.
        c = table->lastCursorPosition();
        c.movePosition(QTextCursor::NextBlock);
        needBlock = false;
    }

    // Only p, tbl and sdt are read here; any other child, such as sectPr or bookmarks, is skipped.
    void ReadBlocks(const pugi::xml_node &parent, QTextCursor &c)
    {
        for (pugi::xml_node e : parent.children()) {
            if (Is(e, "p"))
                ReadParagraph(e, c);
            else if (Is(e, "tbl"))
                ReadTable(e, c);
            else if (Is(e, "sdt"))
                ReadBlocks(Child(e, "sdtContent"), c);
        }
    }

    // `d` must outlive the returned node. A missing or unparsable part throws.
    pugi::xml_node Load(pugi::xml_document &d, const QString &name)
    {
        auto it = parts.find(name);
        if (it == parts.end() || !d.load_buffer(it->second.constData(), size_t(it->second.size())))
            NotAPackage();
        return d.document_element();
    }
};

// The main part is the target of the package's officeDocument relationship, falling back to
// word/document.xml when there is none.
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
    // Any throw before the final Assign leaves `doc` as it was, because everything is built in
    // `fresh`.
    const Parts parts = Unzip(package);
    const QString main = MainPart(parts);
    if (parts.find(main) == parts.end())
        NotAPackage();

    TRichDocument fresh;
    Reader rd{parts, fresh};
    // Styles must be read before any paragraph, since ReadParagraph resolves style ids against
    // them.
    rd.ReadStyles();
    rd.ReadNumbering();

    pugi::xml_document d;
    pugi::xml_node root = rd.Load(d, main);
    pugi::xml_node body = Child(root, "body");
    if (!body)
        NotAPackage();
    rd.target = fresh.Body();
    rd.part = main;
    rd.rels = ReadRels(parts, main);
    // The body's default font follows the default style, so text without an explicit font or size
    // matches the document.
    if (const TParagraphStyle *s = fresh.FindStyle(fresh.DefaultStyleId)) {
        QFont f = fresh.Body()->defaultFont();
        if (!s->Char.fontFamilies().toStringList().isEmpty())
            f.setFamilies(s->Char.fontFamilies().toStringList());
        if (s->Char.fontPointSize() > 0)
            f.setPointSizeF(s->Char.fontPointSize());
        fresh.Body()->setDefaultFont(f);
    }
    QTextCursor c(fresh.Body());
    rd.ReadBlocks(body, c);

    // The first section: the first sectPr in document order.
    pugi::xml_node sect = body.find_node([](const pugi::xml_node &n) { return Is(n, "sectPr"); });
    if (sect) {
        if (pugi::xml_node pg = Child(sect, "pgSz")) {
            // A size is taken only when it is positive; otherwise the TRichDocument default stays.
            if (Attr(pg, "w").toDouble() > 0)
                fresh.PageWidth = Twips(Attr(pg, "w"));
            if (Attr(pg, "h").toDouble() > 0)
                fresh.PageHeight = Twips(Attr(pg, "h"));
        }
        if (pugi::xml_node m = Child(sect, "pgMar")) {
            // A missing margin reads as 0. Top and bottom are taken without their sign.
            fresh.MarginLeft = Twips(Attr(m, "left"));
            fresh.MarginRight = Twips(Attr(m, "right"));
            fresh.MarginTop = std::abs(Twips(Attr(m, "top")));
            fresh.MarginBottom = std::abs(Twips(Attr(m, "bottom")));
            if (!Attr(m, "header").isEmpty())
                fresh.HeaderDistance = Twips(Attr(m, "header"));
        }
        // Only the default header is read, and only the first reference to it. A reference to a
        // part that is not in the package ends the search with no header.
        for (pugi::xml_node h : sect.children())
            if (Is(h, "headerReference") && Attr(h, "type") == u"default") {
                const QString hp = rd.rels.value(Attr(h, "id"));
                if (parts.find(hp) == parts.end())
                    break;
                // The header gets its own Reader with the header part's relationships, so its
                // pictures resolve. It copies the number formats but not styleNumbering, so header
                // paragraphs are numbered only by their own numPr.
                Reader hr{parts, fresh};
                hr.numFormats = rd.numFormats;
                hr.target = fresh.Header();
                hr.part = hp;
                hr.rels = ReadRels(parts, hp);
                hr.target->setDefaultFont(fresh.Body()->defaultFont());
                pugi::xml_document hd;
                QTextCursor hc(hr.target);
                // Unlike the body, the header part has no body element: its paragraphs are
                // children of the root.
                hr.ReadBlocks(hr.Load(hd, hp), hc);
                break;
            }
    }

    auto settings = parts.find(QStringLiteral("word/settings.xml"));
    if (settings != parts.end()) {
        pugi::xml_document sd;
        if (sd.load_buffer(settings->second.constData(), size_t(settings->second.size())))
            if (pugi::xml_node p = Child(sd.document_element(), "documentProtection"))
                for (pugi::xml_attribute a : p.attributes()) {
                    const char *name = a.name();
                    const char *colon = std::strchr(name, ':');
                    // Every attribute is kept by its local name with its value unchanged, so
                    // SettingsXml can write the protection back.
                    fresh.Protection.insert(QString::fromUtf8(colon ? colon + 1 : name), QString::fromUtf8(a.value()));
                }
    }
    doc.Assign(fresh);
}

// ---- writing ------------------------------------------------------------------

namespace {

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString R = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString WP = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString A = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString PIC = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
const QString RELS_IMAGE = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image");

// Points to whole twips: 12 pt gives "240".
QString TwipsText(double points) { return QString::number(qRound(points * 20.0)); }

// Writes one XML part into `out`. The header and body writers share `media` and `imageCounter`, so
// picture file names and relationship ids never repeat across the two parts.
struct Writer {
    QXmlStreamWriter x;
    QByteArray out;
    const QTextDocument *source = nullptr;
    // images of this part: relationship id -> media path
    std::vector<std::pair<QString, QString>> imageRels;
    std::map<QString, QByteArray> *media = nullptr;
    int *imageCounter = nullptr;

    Writer() : x(&out) {}

    // All five namespaces are declared on the root, so every element below uses the same prefixes.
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
    void End()
    {
        x.writeEndElement();
        x.writeEndDocument();
    }
    void Val(const QString &name, const QString &v)
    {
        x.writeStartElement(W, name);
        x.writeAttribute(W, QStringLiteral("val"), v);
        x.writeEndElement();
    }
    void Empty(const QString &name) { x.writeEmptyElement(W, name); }

    // Writes only the properties the format actually holds, except colour and background, which
    // depend on a brush being set. The rPr element is written even when it ends up empty.
    void RunProps(const QTextCharFormat &f)
    {
        x.writeStartElement(W, QStringLiteral("rPr"));
        const QStringList families = f.fontFamilies().toStringList();
        if (!families.isEmpty()) {
            x.writeStartElement(W, QStringLiteral("rFonts"));
            // The first family is written for the ascii, hAnsi and cs scripts alike.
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
        if (f.fontPointSize() > 0)
            Val(QStringLiteral("sz"), QString::number(qRound(f.fontPointSize() * 2)));
        if (f.hasProperty(QTextFormat::FontUnderline) || f.hasProperty(QTextFormat::TextUnderlineStyle))
            Val(QStringLiteral("u"), f.fontUnderline() ? QStringLiteral("single") : QStringLiteral("none"));
        // The background is always written as shading, so a highlight that was read in comes back
        // out as shading.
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
    void ParaProps(const QTextBlockFormat &f, const QTextList *list, int outline, bool ownOnly = false)
    {
        // A block without the direct flags keeps its alignment and spacing out of the XML, leaving
        // them to the style.
        const bool spacing = !ownOnly || f.property(RichProperty::DirectSpacing).toBool();
        const bool alignment = !ownOnly || f.property(RichProperty::DirectAlignment).toBool();
        x.writeStartElement(W, QStringLiteral("pPr"));
        const QString style = f.property(RichProperty::StyleId).toString();
        if (!style.isEmpty())
            Val(QStringLiteral("pStyle"), style);
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            Empty(QStringLiteral("pageBreakBefore"));
        if (list) {
            x.writeStartElement(W, QStringLiteral("numPr"));
            // The level is the list indent minus one, kept within 0 to 8: indent 1 gives 0 and
            // indent 12 gives 8.
            Val(QStringLiteral("ilvl"), QString::number(std::clamp(list->format().indent() - 1, 0, 8)));
            const auto st = list->format().style();
            // numId 1 for the bullet styles and 2 for every other style, matching the two lists in
            // NumberingXml. Letters and roman numerals are therefore written as decimal.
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
                case QTextBlockFormat::ProportionalHeight:
                    // The inverse of reading: 150% times 2.4 gives line="360" in 240ths.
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
                default:
                    break;
                }
            }
            x.writeEndElement();
        }
        if (f.hasProperty(QTextFormat::BlockLeftMargin) || f.hasProperty(QTextFormat::BlockRightMargin)
            || f.hasProperty(QTextFormat::TextIndent)) {
            x.writeStartElement(W, QStringLiteral("ind"));
            if (f.hasProperty(QTextFormat::BlockLeftMargin))
                x.writeAttribute(W, QStringLiteral("left"), TwipsText(f.leftMargin()));
            if (f.hasProperty(QTextFormat::BlockRightMargin))
                x.writeAttribute(W, QStringLiteral("right"), TwipsText(f.rightMargin()));
            // The sign of the indent chooses between firstLine and hanging.
            if (f.textIndent() > 0)
                x.writeAttribute(W, QStringLiteral("firstLine"), TwipsText(f.textIndent()));
            else if (f.textIndent() < 0)
                x.writeAttribute(W, QStringLiteral("hanging"), TwipsText(-f.textIndent()));
            x.writeEndElement();
        }
        if (alignment && f.hasProperty(QTextFormat::BlockAlignment)) {
            const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
            // Center is tested first and anything unmatched is written as left.
            Val(QStringLiteral("jc"), a & Qt::AlignHCenter   ? QStringLiteral("center")
                                      : a & Qt::AlignRight   ? QStringLiteral("right")
                                      : a & Qt::AlignJustify ? QStringLiteral("both")
                                                             : QStringLiteral("left"));
        }
        // The 1-based heading level becomes the 0-based outlineLvl.
        if (outline > 0)
            Val(QStringLiteral("outlineLvl"), QString::number(outline - 1));
        x.writeEndElement();
    }

    // One run per fragment. Tabs and line breaks split the text into separate children, and
    // xml:space keeps leading and trailing spaces.
    void Text(const QString &text, const QTextCharFormat &f)
    {
        QString chunk;
        const auto flush = [&] {
            if (chunk.isEmpty())
                return;
            x.writeStartElement(W, QStringLiteral("t"));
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

    void Image(const QTextImageFormat &f)
    {
        // The picture is taken from the document's resources first and, failing that, loaded from
        // a file named like the format's name; when both fail nothing is written.
        const QVariant res = source->resource(QTextDocument::ImageResource, QUrl(f.name()));
        QImage img = res.value<QImage>();
        if (img.isNull())
            img = QImage(f.name());
        if (img.isNull())
            return;
        // Each call writes a new PNG, even when the same picture has been written before.
        const int n = ++*imageCounter;
        const QString path = QStringLiteral("media/image%1.png").arg(n);
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        (*media)[QStringLiteral("word/") + path] = png;
        const QString rid = QStringLiteral("rIdImg%1").arg(n);
        imageRels.emplace_back(rid, path);
        // Without a set size the pixels become points at 0.75 each: 200 px gives 150 pt, written
        // as 1905000 EMU.
        const double w = f.width() > 0 ? f.width() : img.width() * 0.75;
        const double h = f.height() > 0 ? f.height() : img.height() * 0.75;
        const QString cx = QString::number(qRound64(w * 12700)), cy = QString::number(qRound64(h * 12700));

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

    // A styled paragraph writes only its direct alignment and spacing, while an unstyled one
    // writes everything; the outline level is left to the style.
    void Block(const QTextBlock &b)
    {
        x.writeStartElement(W, QStringLiteral("p"));
        const QTextBlockFormat bf = b.blockFormat();
        ParaProps(bf, b.textList(), 0, !bf.property(RichProperty::StyleId).toString().isEmpty());
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (f.isImageFormat()) {
                // one fragment may hold several copies of the same picture
                for (int i = 0; i < frag.length(); ++i)
                    Image(f.toImageFormat());
            } else {
                Text(frag.text(), f);
            }
        }
        x.writeEndElement();
    }

    // Every table is written the same way: a width of 5000 in pct units, single borders on all
    // sides, and a grid of 9000 twips split evenly (three columns get 3000 each).
    void Table(const QTextTable *t)
    {
        x.writeStartElement(W, QStringLiteral("tbl"));
        x.writeStartElement(W, QStringLiteral("tblPr"));
        x.writeStartElement(W, QStringLiteral("tblW"));
        x.writeAttribute(W, QStringLiteral("w"), QStringLiteral("5000"));
        x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("pct"));
        x.writeEndElement();
        x.writeStartElement(W, QStringLiteral("tblBorders"));
        for (const char *side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            x.writeStartElement(W, QString::fromLatin1(side));
            x.writeAttribute(W, QStringLiteral("val"), QStringLiteral("single"));
            x.writeAttribute(W, QStringLiteral("sz"), QStringLiteral("4"));
            x.writeAttribute(W, QStringLiteral("space"), QStringLiteral("0"));
            x.writeAttribute(W, QStringLiteral("color"), QStringLiteral("auto"));
            x.writeEndElement();
        }
        x.writeEndElement();
        x.writeEndElement();
        x.writeStartElement(W, QStringLiteral("tblGrid"));
        for (int k = 0; k < t->columns(); ++k) {
            x.writeStartElement(W, QStringLiteral("gridCol"));
            x.writeAttribute(W, QStringLiteral("w"), QString::number(9000 / std::max(1, t->columns())));
            x.writeEndElement();
        }
        x.writeEndElement();
        for (int r = 0; r < t->rows(); ++r) {
            x.writeStartElement(W, QStringLiteral("tr"));
            for (int k = 0; k < t->columns(); ++k) {
                const QTextTableCell cell = t->cellAt(r, k);
                x.writeStartElement(W, QStringLiteral("tc"));
                bool any = false;
                // A spanning cell is written only at its top-left position. Each position it
                // covers gets an empty paragraph, so spans come out as separate empty cells.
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

    // Frames that are neither blocks nor tables are flattened: their content is written in place.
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

    // The fixed relationships come first, then one for each picture this writer has written.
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

// Each style's block and character formats are written as read, already merged with their basedOn
// chain; basedOn itself is kept as well. The paragraph-only markers are cleared first.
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
        b.clearProperty(RichProperty::StyleId);
        b.clearProperty(RichProperty::DirectAlignment);
        b.clearProperty(RichProperty::DirectSpacing);
        // No list is written, and the heading level becomes outlineLvl.
        w.ParaProps(b, nullptr, s.HeadingLevel);
        w.RunProps(s.Char);
        w.x.writeEndElement();
    }
    w.End();
    return w.out;
}

// A fixed numbering with bullet abstract 0 and decimal abstract 1, nine levels each. numId 1
// points to abstract 0 and numId 2 to abstract 1, as ParaProps writes them.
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
            // arg fills "%1" after the first "%": level 0 gives "%1." and level 2 gives "%3.", so
            // each level shows only its own counter.
            w.Val(QStringLiteral("lvlText"), bullet ? QString(QChar(0x2022)) : QStringLiteral("%%1.").arg(lvl + 1));
            w.x.writeStartElement(W, QStringLiteral("pPr"));
            w.x.writeStartElement(W, QStringLiteral("ind"));
            // 720 twips more indent per level, with a 360-twip hanging indent.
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

QByteArray SettingsXml(const TRichDocument &doc)
{
    Writer w;
    w.Begin(QStringLiteral("settings"));
    if (doc.IsProtected()) {
        // The kept attributes are written back under the w namespace, whatever prefix they had
        // when read.
        w.x.writeStartElement(W, QStringLiteral("documentProtection"));
        for (auto it = doc.Protection.begin(); it != doc.Protection.end(); ++it)
            w.x.writeAttribute(W, it.key(), it.value());
        w.x.writeEndElement();
    }
    w.End();
    return w.out;
}

} // namespace

// The header is written first, so its pictures take the lowest numbers. Both writers add to the
// same media map.
QByteArray Write(const TRichDocument &doc)
{
    std::map<QString, QByteArray> media;
    int images = 0;
    const bool header = doc.HasHeader();
    const QString relsBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");

    QByteArray headerXml, headerRels;
    if (header) {
        Writer h;
        h.source = const_cast<TRichDocument &>(doc).Header();
        h.media = &media;
        h.imageCounter = &images;
        h.Begin(QStringLiteral("hdr"));
        h.Frame(h.source->rootFrame());
        h.End();
        headerXml = h.out;
        // The header's relationships hold only its pictures.
        headerRels = h.Rels({});
    }

    Writer d;
    d.source = doc.Body();
    d.media = &media;
    d.imageCounter = &images;
    d.Begin(QStringLiteral("document"));
    d.x.writeStartElement(W, QStringLiteral("body"));
    d.Frame(doc.Body()->rootFrame());
    // One section at the end of the body carries the page size, margins and header reference.
    d.x.writeStartElement(W, QStringLiteral("sectPr"));
    if (header) {
        d.x.writeStartElement(W, QStringLiteral("headerReference"));
        d.x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("default"));
        d.x.writeAttribute(R, QStringLiteral("id"), QStringLiteral("rIdHeader1"));
        d.x.writeEndElement();
    }
    d.x.writeStartElement(W, QStringLiteral("pgSz"));
    d.x.writeAttribute(W, QStringLiteral("w"), TwipsText(doc.PageWidth));
    d.x.writeAttribute(W, QStringLiteral("h"), TwipsText(doc.PageHeight));
    d.x.writeEndElement();
    d.x.writeStartElement(W, QStringLiteral("pgMar"));
    d.x.writeAttribute(W, QStringLiteral("top"), TwipsText(doc.MarginTop));
    d.x.writeAttribute(W, QStringLiteral("right"), TwipsText(doc.MarginRight));
    d.x.writeAttribute(W, QStringLiteral("bottom"), TwipsText(doc.MarginBottom));
    d.x.writeAttribute(W, QStringLiteral("left"), TwipsText(doc.MarginLeft));
    d.x.writeAttribute(W, QStringLiteral("header"), TwipsText(doc.HeaderDistance));
    // The footer distance is written as the header distance.
    d.x.writeAttribute(W, QStringLiteral("footer"), TwipsText(doc.HeaderDistance));
    d.x.writeAttribute(W, QStringLiteral("gutter"), QStringLiteral("0"));
    d.x.writeEndElement();
    d.x.writeEndElement(); // sectPr
    d.x.writeEndElement(); // body
    d.End();

    // The fixed ids name the parts listed below; the header relationship is added only when there
    // is a header.
    std::vector<std::tuple<QString, QString, QString>> docRels{
        {QStringLiteral("rIdStyles"), relsBase + QStringLiteral("styles"), QStringLiteral("styles.xml")},
        {QStringLiteral("rIdNumbering"), relsBase + QStringLiteral("numbering"), QStringLiteral("numbering.xml")},
        {QStringLiteral("rIdSettings"), relsBase + QStringLiteral("settings"), QStringLiteral("settings.xml")}};
    if (header)
        docRels.emplace_back(QStringLiteral("rIdHeader1"), relsBase + QStringLiteral("header"), QStringLiteral("header1.xml"));

    // The png default covers every media part, since Image writes only PNG.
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
        "%1</Types>")
                         .arg(header ? QStringLiteral("<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>")
                                     : QString());
    const QByteArray rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>";

    TZipEntries parts{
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
    for (auto &[name, bytes] : media)
        parts.emplace_back(name, bytes);
    // Deflate level 6. An empty result means packing failed and is turned into an error.
    const QByteArray out = PackZip(parts, 6);
    if (out.isEmpty())
        throw EDocumentError(QStringLiteral("The document could not be packed."));
    return out;
}

} // namespace Docx
