// Cell formats, named styles, differential formats and the theme's colours.
#include "XlsxBlank.h"
#include "XlsxParts.h"

#include <algorithm>
#include <cstdlib>

using namespace xlsx;

namespace {

// Replaces all of n's attributes with one colour. Auto becomes auto="1". Rgb becomes FF followed
// by six upper-case hex digits, so 0x1f4e79 gives "FF1F4E79". Theme becomes the theme index, plus
// a tint only when the tint is non-zero. None leaves n with no attributes.
void writeColor(pugi::xml_node n, const TXColor &c)
{
    n.remove_attributes();
    switch (c.kind) {
    case TXColor::Auto:
        setAttr(n, "auto", "1");
        break;
    case TXColor::Rgb:
        setAttr(n, "rgb", QStringLiteral("FF%1").arg(c.rgb, 6, 16, QLatin1Char('0')).toUpper());
        break;
    case TXColor::Theme:
        setAttr(n, "theme", c.theme);
        if (c.tint != 0)
            setAttr(n, "tint", QString::number(c.tint, 'g', 15));
        break;
    case TXColor::None:
        break;
    }
}

// Slot names in the order of the index that SetThemeColor and ThemeColorHex take: 0 is lt1, 1 is
// dk1, 2 is lt2, 3 is dk2, then the six accents and the two hyperlink colours.
const char *const kThemeSlots[] = {"lt1", "dk1", "lt2", "dk2", "accent1", "accent2",
                                   "accent3", "accent4", "accent5", "accent6", "hlink", "folHlink"};

// Display name for a built-in cell style id. Ids 1 and 2 include the level, so id 1 at level 3
// gives "RowLevel_3". Any id not listed gives "Style <id>".
QString builtinStyleName(int id, int level)
{
    switch (id) {
    case 0: return QStringLiteral("Normal");
    case 1: return QStringLiteral("RowLevel_%1").arg(level);
    case 2: return QStringLiteral("ColLevel_%1").arg(level);
    case 3: return QStringLiteral("Comma");
    case 4: return QStringLiteral("Currency");
    case 5: return QStringLiteral("Percent");
    case 6: return QStringLiteral("Comma [0]");
    case 7: return QStringLiteral("Currency [0]");
    case 8: return QStringLiteral("Hyperlink");
    case 9: return QStringLiteral("Followed Hyperlink");
    case 10: return QStringLiteral("Note");
    default: return QStringLiteral("Style %1").arg(id);
    }
}

// Codes for the built-in number format ids handled here. Any other id gives an empty string, which
// numFmtCode turns into General.
QString builtinNumFmt(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 14: return QStringLiteral("mm-dd-yy");
    case 49: return QStringLiteral("@");
    default: return QString();
    }
}

} // namespace

// ---- styles -----------------------------------------------------------------------

void TXlsxWorkbook::ensureStyles()
{
    // The styles part is created from the blank template when no name is recorded or the recorded
    // name no longer finds a part. It is then linked from the workbook by a relationship and given
    // its content type.
    if (m_stylesPart.isEmpty() || !findPart(m_stylesPart)) {
        m_stylesPart = dirOf(m_workbookPart) + QStringLiteral("styles.xml");
        part(m_stylesPart).raw = kBlankStyles;
        addRelationship(relsOf(m_workbookPart), QString::fromUtf8(kRelType) + QStringLiteral("styles"),
                        QStringLiteral("styles.xml"));
        addOverride(m_stylesPart, QString::fromUtf8(kStylesType));
    }
    // Each list below gets one default entry only when it has no elements. Afterwards entry 0 of
    // fonts, fills, borders, cellStyleXfs and cellXfs exists, which FormatAt and NamedStyleXf rely
    // on.
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    // A workbook without cell styles (as ssconvert writes one) gets Normal.
    pugi::xml_node fonts = ensureChild(ss, "fonts");
    if (!elementCount(fonts)) {
        pugi::xml_node f = fonts.append_child(qname(ss, "font").c_str());
        setAttr(insertChild(f, "sz"), "val", "10");
        setAttr(insertChild(f, "name"), "val", "Arial");
    }
    pugi::xml_node fills = ensureChild(ss, "fills");
    if (!elementCount(fills))
        setAttr(ensureChild(fills.append_child(qname(ss, "fill").c_str()), "patternFill"), "patternType", "none");
    pugi::xml_node borders = ensureChild(ss, "borders");
    if (!elementCount(borders))
        borders.append_child(qname(ss, "border").c_str());
    pugi::xml_node csx = ensureChild(ss, "cellStyleXfs");
    if (!elementCount(csx)) {
        pugi::xml_node xf = csx.append_child(qname(ss, "xf").c_str());
        // The default style xf points at entry 0 of each list ensured above.
        setAttr(xf, "numFmtId", 0), setAttr(xf, "fontId", 0), setAttr(xf, "fillId", 0), setAttr(xf, "borderId", 0);
    }
    pugi::xml_node cx = ensureChild(ss, "cellXfs");
    if (!elementCount(cx)) {
        pugi::xml_node xf = cx.append_child(qname(ss, "xf").c_str());
        setAttr(xf, "numFmtId", 0), setAttr(xf, "fontId", 0), setAttr(xf, "fillId", 0), setAttr(xf, "borderId", 0);
        // xfId 0 makes the default cell format a child of the Normal style xf.
        setAttr(xf, "xfId", 0);
    }
    pugi::xml_node cs = ensureChild(ss, "cellStyles");
    if (!elementCount(cs)) {
        pugi::xml_node s = cs.append_child(qname(ss, "cellStyle").c_str());
        // builtinId 0 is what NamedStyleXf and SetNamedStyle treat as Normal.
        setAttr(s, "name", "Normal"), setAttr(s, "xfId", 0), setAttr(s, "builtinId", 0);
    }
}

// Builds maps from each serialised font, fill, border, cell xf and dxf to its position, and
// between number format codes and ids. This runs once until m_stylesIndexed is cleared. The add
// methods rely on these maps and counts to reuse an identical entry instead of appending a
// duplicate, so they must match the XML.
void TXlsxWorkbook::indexStyles()
{
    if (m_stylesIndexed)
        return;
    ensureStyles();
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    m_fontIdx.clear(), m_fillIdx.clear(), m_borderIdx.clear(), m_xfIdx.clear(), m_dxfIdx.clear();
    m_numFmtIdx.clear(), m_numFmtCode.clear();
    // Only element children count, so whitespace does not shift positions. When two entries print
    // identically, emplace keeps the earlier position.
    auto index = [&](const char *list, std::unordered_map<std::string, int> &map, int &count) {
        count = 0;
        for (pugi::xml_node n = child(ss, list).first_child(); n; n = n.next_sibling())
            if (n.type() == pugi::node_element)
                map.emplace(nodeKey(n), count++);
    };
    index("fonts", m_fontIdx, m_fontCount);
    index("fills", m_fillIdx, m_fillCount);
    index("borders", m_borderIdx, m_borderCount);
    index("cellXfs", m_xfIdx, m_xfCount);
    index("dxfs", m_dxfIdx, m_dxfCount);
    // New custom ids start at 164, or one past the highest id already listed. For example,
    // existing ids 164 and 170 make the next id 171.
    m_nextNumFmt = 164;
    for (pugi::xml_node n : child(ss, "numFmts").children()) {
        const int id = n.attribute("numFmtId").as_int();
        m_numFmtCode[id] = qs(n.attribute("formatCode").value());
        m_numFmtIdx.emplace(n.attribute("formatCode").value(), id);
        m_nextNumFmt = std::max(m_nextNumFmt, id + 1);
    }
    m_stylesIndexed = true;
}

// Workbook numFmts are checked before the built-in table. An id known to neither reads as General.
QString TXlsxWorkbook::numFmtCode(int id) const
{
    auto it = m_numFmtCode.find(id);
    if (it != m_numFmtCode.end())
        return it->second;
    const QString b = builtinNumFmt(id);
    return b.isEmpty() ? QStringLiteral("General") : b;
}

namespace {
// Returns the position of an entry whose printed text equals item's, appending a copy first if
// there is none. The copy is renamed with the stylesheet's prefix, and so are its descendants when
// a prefix is in use. The list's count becomes the indexed count plus one. Callers must have
// indexed the styles so that map and count describe the list.
int addTo(pugi::xml_node ss, const char *list, const pugi::xml_node &item, std::unordered_map<std::string, int> &map,
          int &count)
{
    const std::string key = nodeKey(item);
    auto it = map.find(key);
    if (it != map.end())
        return it->second;
    pugi::xml_node l = ensureChild(ss, list);
    pugi::xml_node copy = l.append_copy(item);
    copy.set_name(qname(ss, localName(item)).c_str());
    if (!prefixOf(ss).empty())
        for (pugi::xpath_node n : copy.select_nodes(".//*"))
            n.node().set_name(qname(ss, localName(n.node())).c_str());
    setAttr(l, "count", count + 1);
    map.emplace(key, count);
    // Post-increment returns the old count, which is the new entry's position.
    return count++;
}
} // namespace

// Does not index by itself. AddFormat and SetNamedStyle run indexStyles first, so m_fontIdx and
// m_fontCount are current when these three are called.
int TXlsxWorkbook::addFont(const pugi::xml_node &font)
{
    return addTo(xml(m_stylesPart).document_element(), "fonts", font, m_fontIdx, m_fontCount);
}
int TXlsxWorkbook::addFill(const pugi::xml_node &fill)
{
    return addTo(xml(m_stylesPart).document_element(), "fills", fill, m_fillIdx, m_fillCount);
}
int TXlsxWorkbook::addBorder(const pugi::xml_node &border)
{
    return addTo(xml(m_stylesPart).document_element(), "borders", border, m_borderIdx, m_borderCount);
}

// A code equal to one of the listed built-in codes returns that id without touching numFmts, so
// "0.00%" gives 10. Otherwise a known custom code returns its id, and a new code gets a numFmt
// element with the next free id.
int TXlsxWorkbook::addNumFmt(const QString &code)
{
    for (int id : {0, 1, 2, 3, 4, 9, 10, 11, 49})
        if (builtinNumFmt(id) == code)
            return id;
    const std::string key = code.toStdString();
    auto it = m_numFmtIdx.find(key);
    if (it != m_numFmtIdx.end())
        return it->second;
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    pugi::xml_node list = ensureChild(ss, "numFmts");
    pugi::xml_node n = list.append_child(qname(ss, "numFmt").c_str());
    const int id = m_nextNumFmt++;
    setAttr(n, "numFmtId", id);
    setAttr(n, "formatCode", code);
    // count is recomputed from the elements rather than incremented, so it stays right even if the
    // attribute was missing or wrong.
    setAttr(list, "count", elementCount(list));
    // Both maps are updated, so numFmtCode and later addNumFmt calls see the new code without
    // reindexing.
    m_numFmtIdx.emplace(key, id);
    m_numFmtCode[id] = code;
    return id;
}

// Builds a detached TXFormat. It copies the xf, plus the font, fill and border its ids select,
// into the format's own documents, and turns numFmtId into a code. An id past the end of its list
// gives an empty element of that name instead.
TXFormat TXlsxWorkbook::formatFromXf(const pugi::xml_node &xf)
{
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    TXFormat f;
    // reset drops the empty xf the constructor made, so the copy becomes the document element.
    f.m_xf->reset();
    f.m_xf->append_copy(xf).set_name("xf");
    auto load = [&](std::unique_ptr<pugi::xml_document> &doc, const char *list, const char *idAttr, const char *name) {
        doc->reset();
        pugi::xml_node src = nth(child(ss, list), xf.attribute(idAttr).as_int());
        if (src)
            doc->append_copy(src).set_name(name);
        else
            doc->append_child(name);
    };
    load(f.m_font, "fonts", "fontId", "font");
    load(f.m_fill, "fills", "fillId", "fill");
    load(f.m_border, "borders", "borderId", "border");
    // The xf copy still carries numFmtId. AddFormat reuses that id until SetNumberFormat removes
    // it, and only then does this code matter.
    f.m_numFmt = numFmtCode(xf.attribute("numFmtId").as_int());
    // Children of the copies take no prefix: the styles part gives them its own on adding.
    for (auto *d : {f.m_font.get(), f.m_fill.get(), f.m_border.get(), f.m_xf.get()})
        for (pugi::xpath_node n : d->select_nodes("//*"))
            n.node().set_name(localName(n.node()));
    return f;
}

// The number of cellXfs elements as of the last indexing.
int TXlsxWorkbook::FormatCount()
{
    indexStyles();
    return m_xfCount;
}

// The style index is looked up first on the cell, then on the row if it is marked customFormat,
// then on the column span containing col, and otherwise it is 0. A cell that exists without an s
// attribute gives 0 and does not fall through to its row or column.
int TXlsxWorkbook::CellFormatIndex(int row, int col)
{
    if (pugi::xml_node c = cellNode(row, col, false))
        return c.attribute("s").as_int();
    if (pugi::xml_node r = rowNode(row, false))
        if (r.attribute("customFormat").as_bool())
            return r.attribute("s").as_int();
    Sheet &s = sheet();
    if (s.colsLoaded || child(xml(s.part).document_element(), "cols")) {
        writeCols(s, pugi::xml_node(), false);
        // The first span containing col that has a style attribute decides the result, parsed with
        // atoi.
        for (const auto &span : s.cols)
            if (col >= span.min && col <= span.max)
                for (const auto &a : span.attrs)
                    if (a.first == "style")
                        return std::atoi(a.second.c_str());
    }
    return 0;
}

TXFormat TXlsxWorkbook::CellFormat(int row, int col) { return FormatAt(CellFormatIndex(row, col)); }

// An index outside cellXfs falls back to entry 0, which ensureStyles creates, so a bad index reads
// as the default format.
TXFormat TXlsxWorkbook::FormatAt(int i)
{
    indexStyles();
    pugi::xml_node xf = nth(child(xml(m_stylesPart).document_element(), "cellXfs"), i);
    if (!xf)
        xf = nth(child(xml(m_stylesPart).document_element(), "cellXfs"), 0);
    return formatFromXf(xf);
}

// Returns the cellXfs index for a TXFormat. Its font, fill and border are found or added, their
// ids and the apply flags are set on a copy of its xf, and the attributes are put in one fixed
// order. That xf is then found or added by its printed text, and the result is the value
// SetCellFormat takes.
int TXlsxWorkbook::AddFormat(const TXFormat &format)
{
    indexStyles();
    pugi::xml_document xf;
    pugi::xml_node x = xf.append_copy(format.m_xf->document_element());
    setAttr(x, "fontId", addFont(format.m_font->document_element()));
    setAttr(x, "fillId", addFill(format.m_fill->document_element()));
    setAttr(x, "borderId", addBorder(format.m_border->document_element()));
    // A format read by formatFromXf keeps its numFmtId. Only after SetNumberFormat removes it is
    // the id taken from the code.
    if (!x.attribute("numFmtId"))
        setAttr(x, "numFmtId", addNumFmt(format.m_numFmt));
    // A format with no parent style hangs under style xf 0, which is Normal.
    if (!x.attribute("xfId"))
        setAttr(x, "xfId", 0);
    // Some readers apply only what a cell format says it applies.
    for (const char *a : {"applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment"})
        setAttr(x, a, "1");
    // One order of attributes, so that a format read back and changed to what it
    // already was is found again instead of added twice.
    std::vector<std::pair<std::string, std::string>> attrs;
    for (pugi::xml_attribute a : x.attributes())
        attrs.emplace_back(a.name(), a.value());
    // Known attributes sort by their position here. Unknown ones come after all of them, sorted by
    // name, so {applyFont, zzz, fontId, aaa} becomes fontId, applyFont, aaa, zzz.
    static const char *const kOrder[] = {"numFmtId", "fontId", "fillId", "borderId", "xfId", "quotePrefix", "pivotButton",
                                         "applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment",
                                         "applyProtection"};
    auto rank = [](const std::string &n) {
        for (size_t i = 0; i < std::size(kOrder); ++i)
            if (n == kOrder[i])
                return int(i);
        return int(std::size(kOrder));
    };
    std::stable_sort(attrs.begin(), attrs.end(), [&](const auto &a, const auto &b) {
        const int ra = rank(a.first), rb = rank(b.first);
        return ra != rb ? ra < rb : (ra == int(std::size(kOrder)) && a.first < b.first);
    });
    // nodeKey prints attributes in node order, so they are removed and appended in sorted order to
    // make equal formats print equally.
    while (x.first_attribute())
        x.remove_attribute(x.first_attribute());
    for (const auto &[n, v] : attrs)
        x.append_attribute(n.c_str()).set_value(v.c_str());
    return addTo(xml(m_stylesPart).document_element(), "cellXfs", x, m_xfIdx, m_xfCount);
}

// The cell is created if it is missing. Format 0 or below removes s, which CellFormatIndex reads
// as 0 anyway.
void TXlsxWorkbook::SetCellFormat(int row, int col, int format)
{
    pugi::xml_node c = cellNode(row, col, true);
    if (format > 0)
        setAttr(c, "s", format);
    else
        c.remove_attribute("s");
}

// Returns the cellStyleXfs index of the built-in style builtinId. When level is 1 or more, the
// style's iLevel must also equal level minus one, so level 2 matches iLevel 1; below 1, any entry
// with that builtinId matches. If none matches, a style xf copied from entry 0 is appended along
// with a cellStyle that names it, and both count attributes are updated.
int TXlsxWorkbook::NamedStyleXf(int builtinId, int level)
{
    indexStyles();
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    pugi::xml_node styles = ensureChild(ss, "cellStyles");
    for (pugi::xml_node s : styles.children()) {
        // Custom styles have no builtinId and are skipped.
        if (s.type() != pugi::node_element || !s.attribute("builtinId"))
            continue;
        if (s.attribute("builtinId").as_int() == builtinId &&
            (level < 1 || s.attribute("iLevel").as_int() == level - 1))
            return s.attribute("xfId").as_int();
    }
    pugi::xml_node csx = ensureChild(ss, "cellStyleXfs");
    // The new xf's index is the current element count, so a list of three entries gives index 3.
    const int xfId = elementCount(csx);
    pugi::xml_node xf = csx.append_copy(nth(csx, 0));
    // The copy of entry 0 drops applyNumberFormat.
    xf.remove_attribute("applyNumberFormat");
    setAttr(csx, "count", xfId + 1);
    pugi::xml_node s = styles.append_child(qname(ss, "cellStyle").c_str());
    setAttr(s, "name", builtinStyleName(builtinId, level));
    setAttr(s, "xfId", xfId);
    setAttr(s, "builtinId", builtinId);
    if (level >= 1)
        setAttr(s, "iLevel", level - 1);
    setAttr(styles, "count", elementCount(styles));
    return xfId;
}

// The returned format has xfId set to the named style, so passing it to AddFormat gives a cell
// format that derives from that style.
TXFormat TXlsxWorkbook::StyleFormat(int builtinId, int level)
{
    const int xfId = NamedStyleXf(builtinId, level);
    pugi::xml_node xf = nth(child(xml(m_stylesPart).document_element(), "cellStyleXfs"), xfId);
    TXFormat f = formatFromXf(xf);
    f.SetParentStyle(xfId);
    return f;
}

// Overwrites the named style's xf with the format's font, fill, border, number format, alignment,
// protection and apply flags. The style xf itself is found or created by NamedStyleXf, which also
// indexes the styles.
void TXlsxWorkbook::SetNamedStyle(int builtinId, int level, const TXFormat &format)
{
    const int xfId = NamedStyleXf(builtinId, level);
    pugi::xml_node ss = xml(m_stylesPart).document_element();
    pugi::xml_node target = nth(child(ss, "cellStyleXfs"), xfId);
    // Normal's font replaces font 0 in place, so every xf with fontId 0 changes along with it.
    if (builtinId == 0) {
        // Normal's font is the workbook's default font: cells without a font of their own follow it.
        pugi::xml_node fonts = child(ss, "fonts");
        pugi::xml_node f0 = nth(fonts, 0);
        // The copy is inserted before f0 and f0 is then removed, so the new font stays at position
        // 0.
        pugi::xml_node copy = fonts.insert_copy_before(format.m_font->document_element(), f0);
        copy.set_name(qname(ss, "font").c_str());
        for (pugi::xpath_node n : copy.select_nodes(".//*"))
            n.node().set_name(qname(ss, localName(n.node())).c_str());
        fonts.remove_child(f0);
        // Font 0's printed text has changed, so the maps are rebuilt before any further lookup.
        m_stylesIndexed = false;
        indexStyles();
        setAttr(target, "fontId", 0);
    } else {
        setAttr(target, "fontId", addFont(format.m_font->document_element()));
    }
    setAttr(target, "fillId", addFill(format.m_fill->document_element()));
    setAttr(target, "borderId", addBorder(format.m_border->document_element()));
    pugi::xml_node src = format.m_xf->document_element();
    // The format's own numFmtId wins when it has one; otherwise the id comes from its code.
    setAttr(target, "numFmtId", src.attribute("numFmtId") ? src.attribute("numFmtId").as_int() : addNumFmt(format.m_numFmt));
    // Existing alignment and protection are removed first, so a format without them clears them
    // from the style.
    removeChildren(target, "alignment");
    removeChildren(target, "protection");
    for (const char *n : {"alignment", "protection"})
        if (pugi::xml_node a = child(src, n)) {
            // insertChild places the fresh alignment or protection child in schema order before
            // its attributes are copied over.
            pugi::xml_node c = insertChild(target, n);
            for (pugi::xml_attribute at : a.attributes())
                c.append_attribute(at.name()).set_value(at.value());
        }
    // Only the apply flags present on the format's xf are written; the target's other flags are
    // left as they were.
    for (const char *a : {"applyNumberFormat", "applyFont", "applyFill", "applyBorder", "applyAlignment", "applyProtection"})
        if (src.attribute(a))
            setAttr(target, a, src.attribute(a).value());
}

// Returns the dxfs index for a differential format, reusing an equal entry. A font element appears
// only for a font colour or regularFont, where regularFont writes b and i with val 0 to switch
// bold and italic off. A fill appears only for a fill colour. A TXDiffFormat with neither gives an
// empty dxf.
int TXlsxWorkbook::addDxf(const TXDiffFormat &f)
{
    indexStyles();
    pugi::xml_document d;
    pugi::xml_node dxf = d.append_child("dxf");
    if (f.fontColor.kind != TXColor::None || f.regularFont) {
        pugi::xml_node font = insertChild(dxf, "font");
        if (f.regularFont) {
            setAttr(insertChild(font, "b"), "val", "0");
            setAttr(insertChild(font, "i"), "val", "0");
        }
        if (f.fontColor.kind != TXColor::None)
            writeColor(insertChild(font, "color"), f.fontColor);
    }
    if (f.fillColor.kind != TXColor::None) {
        pugi::xml_node pf = insertChild(insertChild(dxf, "fill"), "patternFill");
        // A differential fill's solid colour is its background colour.
        writeColor(insertChild(pf, "bgColor"), f.fillColor);
    }
    return addTo(xml(m_stylesPart).document_element(), "dxfs", dxf, m_dxfIdx, m_dxfCount);
}

// ---- theme ------------------------------------------------------------------------

void TXlsxWorkbook::ensureTheme()
{
    // An existing theme part is kept. A new part gets a free name under theme/ from newPartName,
    // and its relationship target is the name with the workbook's directory stripped off.
    if (!m_themePart.isEmpty() && findPart(m_themePart))
        return;
    m_themePart = newPartName(dirOf(m_workbookPart) + QStringLiteral("theme/theme"), QStringLiteral(".xml"));
    part(m_themePart).raw = kBlankTheme;
    addRelationship(relsOf(m_workbookPart), QString::fromUtf8(kRelType) + QStringLiteral("theme"),
                    m_themePart.mid(dirOf(m_workbookPart).size()));
    addOverride(m_themePart, QString::fromUtf8(kThemeType));
}

// Makes the slot hold a single srgbClr with six upper-case hex digits, so 0x00ff00 gives "00FF00".
// It throws for an index outside 0 to 11, or for a theme without a colour scheme.
void TXlsxWorkbook::SetThemeColor(int index, unsigned rgb)
{
    if (index < 0 || index > 11)
        throw EWorkbookError(QStringLiteral("There is no theme colour %1.").arg(index));
    ensureTheme();
    // Matching on local-name finds the scheme whatever prefix the theme uses.
    pugi::xml_node scheme = xml(m_themePart).select_node("//*[local-name()='clrScheme']").node();
    if (!scheme)
        throw EWorkbookError(QStringLiteral("The workbook's theme has no colour scheme."));
    pugi::xml_node slot = ensureChild(scheme, kThemeSlots[index]);
    // Every earlier colour child is removed so that the slot has exactly one.
    while (slot.first_child())
        slot.remove_child(slot.first_child());
    pugi::xml_node c = slot.append_child(qname(scheme, "srgbClr").c_str());
    setAttr(c, "val", QStringLiteral("%1").arg(rgb, 6, 16, QLatin1Char('0')).toUpper());
}

// Returns the text of the slot's first child, using lastClr over val when both are present. It is
// empty when no theme part is recorded or the index is outside 0 to 11, and a missing scheme, slot
// or colour also reads as empty through pugixml's null nodes. xml() is not const, hence the
// const_cast.
QString TXlsxWorkbook::ThemeColorHex(int index) const
{
    if (m_themePart.isEmpty() || index < 0 || index > 11)
        return QString();
    auto *self = const_cast<TXlsxWorkbook *>(this);
    pugi::xml_node scheme = self->xml(m_themePart).select_node("//*[local-name()='clrScheme']").node();
    pugi::xml_node slot = child(scheme, kThemeSlots[index]);
    pugi::xml_node c = slot.first_child();
    const char *v = c.attribute("val").value();
    if (c.attribute("lastClr"))
        v = c.attribute("lastClr").value();
    return qs(v);
}

// ---- TXFormat ------------------------------------------------------------------------------

TXFormat::TXFormat()
    : m_font(std::make_unique<pugi::xml_document>()), m_fill(std::make_unique<pugi::xml_document>()),
      m_border(std::make_unique<pugi::xml_document>()), m_xf(std::make_unique<pugi::xml_document>()),
      m_numFmt(QStringLiteral("General"))
{
    // Each document holds one root named font, fill, border or xf, and the setters edit that root.
    // The fill starts as patternType none and the number format as General.
    m_font->append_child("font");
    setAttr(ensureChild(m_fill->append_child("fill"), "patternFill"), "patternType", "none");
    m_border->append_child("border");
    m_xf->append_child("xf");
}

// Delegating to the default constructor gives the four documents that operator= then fills.
TXFormat::TXFormat(const TXFormat &o) : TXFormat() { *this = o; }

TXFormat &TXFormat::operator=(const TXFormat &o)
{
    if (this != &o) {
        // reset with another document copies all of its contents into this one, so the two formats
        // share no nodes.
        m_font->reset(*o.m_font);
        m_fill->reset(*o.m_fill);
        m_border->reset(*o.m_border);
        m_xf->reset(*o.m_xf);
        m_numFmt = o.m_numFmt;
    }
    return *this;
}

TXFormat::~TXFormat() = default;

// ensureChild reuses an existing name or sz element and places a new one in font order.
void TXFormat::SetFontName(const QString &name) { setAttr(ensureChild(m_font->document_element(), "name"), "val", name); }
void TXFormat::SetFontSize(double points) { setAttr(ensureChild(m_font->document_element(), "sz"), "val", points); }

// Any b is removed first, including one with val 0, and on inserts a bare b, which Bold reads as
// true.
void TXFormat::SetBold(bool on)
{
    pugi::xml_node f = m_font->document_element();
    removeChildren(f, "b");
    if (on)
        insertChild(f, "b");
}

void TXFormat::SetItalic(bool on)
{
    pugi::xml_node f = m_font->document_element();
    removeChildren(f, "i");
    if (on)
        insertChild(f, "i");
}

// writeColor clears the colour's old attributes, so switching from rgb to theme leaves no stale
// rgb.
void TXFormat::SetFontColor(const TXColor &c) { writeColor(ensureChild(m_font->document_element(), "color"), c); }
void TXFormat::ClearFontColor() { removeChildren(m_font->document_element(), "color"); }
void TXFormat::SetFontFamily(int family) { setAttr(ensureChild(m_font->document_element(), "family"), "val", family); }

// The whole fill is rebuilt, which drops any colours it had.
void TXFormat::SetFillNone()
{
    m_fill->reset();
    setAttr(ensureChild(m_fill->append_child("fill"), "patternFill"), "patternType", "none");
}

// The fill is rebuilt as a solid pattern whose fgColor is the given colour and whose bgColor is
// indexed 64.
void TXFormat::SetFillSolid(const TXColor &foreground)
{
    m_fill->reset();
    pugi::xml_node pf = ensureChild(m_fill->append_child("fill"), "patternFill");
    setAttr(pf, "patternType", "solid");
    writeColor(insertChild(pf, "fgColor"), foreground);
    setAttr(insertChild(pf, "bgColor"), "indexed", "64");
}

namespace {
// Finds a side under its first name or its alternative, so start stands for left and end for
// right. With create set, a missing side is inserted under the first name. The names row is picked
// by int(side).
pugi::xml_node sideNode(pugi::xml_node border, TXSide side, bool create)
{
    const char *names[][2] = {{"left", "start"}, {"right", "end"}, {"top", "top"}, {"bottom", "bottom"}};
    const auto &n = names[int(side)];
    if (pugi::xml_node c = child(border, n[0]))
        return c;
    if (pugi::xml_node c = child(border, n[1]))
        return c;
    return create ? insertChild(border, n[0]) : pugi::xml_node();
}
} // namespace

// start and end become left and right. All four sides and a diagonal are made to exist, so two
// borders set the same way print alike. The chosen side is then cleared, and any line other than
// None is written with an automatic colour, as thin for Thin and as medium otherwise.
void TXFormat::SetBorder(TXSide side, TXLine line)
{
    pugi::xml_node b = m_border->document_element();
    // Excel's names for the sides; Gnumeric writes start and end.
    if (pugi::xml_node start = child(b, "start"))
        start.set_name("left");
    if (pugi::xml_node end = child(b, "end"))
        end.set_name("right");
    for (TXSide s : {TXSide::Left, TXSide::Right, TXSide::Top, TXSide::Bottom})
        sideNode(b, s, true);
    ensureChild(b, "diagonal");
    pugi::xml_node n = sideNode(b, side, true);
    n.remove_attributes();
    while (n.first_child())
        n.remove_child(n.first_child());
    if (line != TXLine::None) {
        setAttr(n, "style", line == TXLine::Thin ? "thin" : "medium");
        writeColor(n.append_child("color"), TXColor::Automatic());
    }
}

// A missing side, no style, or any style other than thin or medium reads as None.
TXLine TXFormat::Border(TXSide side) const
{
    const QString s = qs(sideNode(m_border->document_element(), side, false).attribute("style").value());
    return s == QLatin1String("thin") ? TXLine::Thin : s == QLatin1String("medium") ? TXLine::Medium : TXLine::None;
}

// Removing numFmtId makes AddFormat and SetNamedStyle take the id from the new code instead of the
// old one.
void TXFormat::SetNumberFormat(const QString &code)
{
    m_numFmt = code;
    m_xf->document_element().remove_attribute("numFmtId");
}

namespace {
// An empty value, or one equal to the default, removes the attribute. An alignment left with no
// attributes is removed too, so a format reset to its defaults prints like one that never had
// alignment.
void setAlign(pugi::xml_node xf, const char *attr, const QString &value, const char *dflt)
{
    pugi::xml_node a = ensureChild(xf, "alignment");
    if (value.isEmpty() || value == QLatin1String(dflt))
        a.remove_attribute(attr);
    else
        setAttr(a, attr, value);
    if (!a.first_attribute())
        xf.remove_child(a);
}
} // namespace

void TXFormat::SetHAlign(const QString &align) { setAlign(m_xf->document_element(), "horizontal", align, "general"); }
void TXFormat::SetVAlign(const QString &align) { setAlign(m_xf->document_element(), "vertical", align, "bottom"); }
void TXFormat::SetWrap(bool on) { setAlign(m_xf->document_element(), "wrapText", on ? QStringLiteral("1") : QString(), "0"); }
void TXFormat::SetShrink(bool on)
{
    setAlign(m_xf->document_element(), "shrinkToFit", on ? QStringLiteral("1") : QString(), "0");
}

// Locked is the default, so only off is written, as locked="0". An empty protection element is
// then removed.
void TXFormat::SetLocked(bool on)
{
    pugi::xml_node xf = m_xf->document_element();
    pugi::xml_node p = ensureChild(xf, "protection");
    if (on)
        p.remove_attribute("locked");
    else
        setAttr(p, "locked", "0");
    if (!p.first_attribute())
        xf.remove_child(p);
}

void TXFormat::SetParentStyle(int styleXf) { setAttr(m_xf->document_element(), "xfId", styleXf); }

QString TXFormat::FontName() const { return qs(child(m_font->document_element(), "name").attribute("val").value()); }
// A bare b counts as bold, and so does a val that pugixml reads as true; b with val 0 does not.
bool TXFormat::Bold() const
{
    pugi::xml_node b = child(m_font->document_element(), "b");
    return b && (!b.attribute("val") || b.attribute("val").as_bool());
}
bool TXFormat::Italic() const
{
    pugi::xml_node i = child(m_font->document_element(), "i");
    return i && (!i.attribute("val") || i.attribute("val").as_bool());
}
// No horizontal attribute reads as general, the default that setAlign leaves out.
QString TXFormat::HAlign() const
{
    const char *h = child(m_xf->document_element(), "alignment").attribute("horizontal").value();
    return *h ? qs(h) : QStringLiteral("general");
}
bool TXFormat::Wrap() const { return child(m_xf->document_element(), "alignment").attribute("wrapText").as_bool(); }
int TXFormat::ParentStyle() const { return m_xf->document_element().attribute("xfId").as_int(); }

// Short text for a solid fill: "theme:<index>:<tint>", or "rgb:" plus the last six hex digits, so
// "FF1F4E79" gives "rgb:1F4E79". A fill that is not solid gives an empty string.
QString TXFormat::FillText() const
{
    pugi::xml_node pf = child(m_fill->document_element(), "patternFill");
    if (QString::fromUtf8(pf.attribute("patternType").value()) != QLatin1String("solid"))
        return QString();
    pugi::xml_node fg = child(pf, "fgColor");
    if (fg.attribute("theme"))
        return QStringLiteral("theme:%1:%2").arg(fg.attribute("theme").as_int()).arg(fg.attribute("tint").as_double());
    return QStringLiteral("rgb:") + qs(fg.attribute("rgb").value()).right(6);
}
