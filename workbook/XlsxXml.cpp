/*
 * Helpers for editing OOXML parts with pugixml while keeping child elements in the order the
 * schema requires. A table gives, for each known parent local name, the rank of each allowed
 * child. insertChild uses that rank to place a new child before the first sibling of higher rank,
 * and ensureChild builds on it. child, nth, elementCount and removeChildren look only at element
 * nodes and compare local names. setAttr overloads write text, Qt strings and numbers, and nodeKey
 * prints a node compactly so that equal elements give equal strings. CheckSchemaOrder parses XML
 * text and reports every child that follows a sibling of higher rank.
 */
#include "Xlsx.h"
#include "XlsxXml.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace xlsx {
namespace {

// Child order of the elements we write into, by local name. Names a parent
// allows in any order share a rank.
using TOrderTable = std::map<std::string, std::vector<std::vector<const char *>>, std::less<>>;
// Each inner vector is one rank, and its index is the rank. Both names in a group share it, so a
// border's left and start are interchangeable. Parents that are not listed have no order, and
// their children are simply appended.
const TOrderTable &orderTable()
{
    static const TOrderTable t = {
        {"worksheet",
         {{"sheetPr"}, {"dimension"}, {"sheetViews"}, {"sheetFormatPr"}, {"cols"}, {"sheetData"}, {"sheetCalcPr"},
          {"sheetProtection"}, {"protectedRanges"}, {"scenarios"}, {"autoFilter"}, {"sortState"},
          {"dataConsolidate"}, {"customSheetViews"}, {"mergeCells"}, {"phoneticPr"}, {"conditionalFormatting"},
          {"dataValidations"}, {"hyperlinks"}, {"printOptions"}, {"pageMargins"}, {"pageSetup"}, {"headerFooter"},
          {"rowBreaks"}, {"colBreaks"}, {"customProperties"}, {"cellWatches"}, {"ignoredErrors"}, {"smartTags"},
          {"drawing"}, {"legacyDrawing"}, {"legacyDrawingHF"}, {"drawingHF"}, {"picture"}, {"oleObjects"},
          {"controls"}, {"webPublishItems"}, {"tableParts"}, {"extLst"}}},
        {"sheetPr", {{"tabColor"}, {"outlinePr"}, {"pageSetUpPr"}}},
        {"sheetView", {{"pane"}, {"selection"}, {"pivotSelection"}, {"extLst"}}},
        {"row", {{"c"}, {"extLst"}}},
        {"c", {{"f"}, {"v"}, {"is"}, {"extLst"}}},
        {"cfRule", {{"formula"}, {"colorScale"}, {"dataBar"}, {"iconSet"}, {"extLst"}}},
        {"dataValidation", {{"formula1"}, {"formula2"}}},
        {"headerFooter", {{"oddHeader"}, {"oddFooter"}, {"evenHeader"}, {"evenFooter"}, {"firstHeader"}, {"firstFooter"}}},
        {"styleSheet",
         {{"numFmts"}, {"fonts"}, {"fills"}, {"borders"}, {"cellStyleXfs"}, {"cellXfs"}, {"cellStyles"}, {"dxfs"},
          {"tableStyles"}, {"colors"}, {"extLst"}}},
        {"xf", {{"alignment"}, {"protection"}, {"extLst"}}},
        {"dxf", {{"font"}, {"numFmt"}, {"fill"}, {"alignment"}, {"border"}, {"protection"}, {"extLst"}}},
        {"border", {{"left", "start"}, {"right", "end"}, {"top"}, {"bottom"}, {"diagonal"}, {"vertical"}, {"horizontal"}}},
        {"patternFill", {{"fgColor"}, {"bgColor"}}},
        {"workbook",
         {{"fileVersion"}, {"fileSharing"}, {"workbookPr"}, {"workbookProtection"}, {"bookViews"}, {"sheets"},
          {"functionGroups"}, {"externalReferences"}, {"definedNames"}, {"calcPr"}, {"oleSize"},
          {"customWorkbookViews"}, {"pivotCaches"}, {"smartTagPr"}, {"smartTagTypes"}, {"webPublishing"},
          {"fileRecoveryPr"}, {"webPublishObjects"}, {"extLst"}}},
        {"clrScheme",
         {{"dk1"}, {"lt1"}, {"dk2"}, {"lt2"}, {"accent1"}, {"accent2"}, {"accent3"}, {"accent4"}, {"accent5"},
          {"accent6"}, {"hlink"}, {"folHlink"}, {"extLst"}}},
    };
    return t;
}

// Fonts allow their children in any order; we still write them in the order
// spreadsheet programs do, so equal fonts serialise equally.
const std::vector<const char *> &fontOrder()
{
    // Listed so that fonts built in different orders by the setters still print identically, which
    // lets the style maps find duplicates.
    static const std::vector<const char *> o = {"b", "i", "strike", "condense", "extend", "outline", "shadow", "u",
                                                "vertAlign", "sz", "color", "name", "family", "charset", "scheme"};
    return o;
}

// Returns the index of the first group that contains local, or -1 when local is not listed.
// Callers treat -1 as "no constraint".
int rankIn(const std::vector<std::vector<const char *>> &order, const char *local)
{
    for (size_t i = 0; i < order.size(); ++i)
        for (const char *n : order[i])
            if (std::strcmp(n, local) == 0)
                return int(i);
    return -1;
}

// A font parent is ranked by fontOrder rather than the table. For a parent missing from both,
// every child ranks -1, so insertChild appends.
int rank(const pugi::xml_node &parent, const char *local)
{
    const char *p = localName(parent);
    if (std::strcmp(p, "font") == 0) {
        const auto &o = fontOrder();
        for (size_t i = 0; i < o.size(); ++i)
            if (std::strcmp(o[i], local) == 0)
                return int(i);
        return -1;
    }
    auto it = orderTable().find(std::string_view(p));
    return it == orderTable().end() ? -1 : rankIn(it->second, local);
}

// Walks the whole tree recursively. Children missing from the parent's table are skipped, and last
// keeps the highest rank seen so far. For example, a worksheet holding sheetData (rank 5) then
// cols (rank 4) gives "worksheet: cols after sheetData".
void checkNode(const pugi::xml_node &n, QStringList &out)
{
    auto it = orderTable().find(std::string_view(localName(n)));
    if (it != orderTable().end()) {
        int last = -1;
        const char *lastName = "";
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const int r = rankIn(it->second, localName(c));
            if (r < 0)
                continue;
            if (r < last)
                out << QStringLiteral("%1: %2 after %3").arg(qs(localName(n)), qs(localName(c)), qs(lastName));
            last = std::max(last, r);
            lastName = localName(c);
        }
    }
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            checkNode(c, out);
}

// pugixml writer that gathers the printed output into one string for nodeKey.
struct StringWriter : pugi::xml_writer {
    std::string s;
    void write(const void *data, size_t size) override { s.append(static_cast<const char *>(data), size); }
};

} // namespace

// Matches on local name, so a prefixed element such as x:font is found by "font". Returns a null
// node when there is no match, and later pugixml calls on that null node yield empty results.
pugi::xml_node child(const pugi::xml_node &parent, const char *local)
{
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && isNamed(c, local))
            return c;
    return {};
}

// The new element takes the parent's prefix through qname. With a rank, it goes before the first
// element sibling of strictly higher rank, so it lands after any siblings of equal rank. For
// example, inserting alignment (rank 0) into an xf that holds protection (rank 1) puts it first.
// An unranked name, or one with no higher sibling, is appended.
pugi::xml_node insertChild(pugi::xml_node parent, const char *local)
{
    const std::string name = qname(parent, local);
    const int r = rank(parent, local);
    if (r >= 0) {
        for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element)
                continue;
            const int cr = rank(parent, localName(c));
            if (cr > r)
                return parent.insert_child_before(name.c_str(), c);
        }
    }
    return parent.append_child(name.c_str());
}

pugi::xml_node ensureChild(pugi::xml_node parent, const char *local)
{
    if (pugi::xml_node c = child(parent, local))
        return c;
    return insertChild(parent, local);
}

// next is taken before removal because a removed node can no longer lead to its sibling.
void removeChildren(pugi::xml_node parent, const char *local)
{
    for (pugi::xml_node c = parent.first_child(); c;) {
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_element && isNamed(c, local))
            parent.remove_child(c);
        c = next;
    }
}

// Zero-based among element children only, so whitespace does not shift positions. An index past
// the end gives a null node, and so does a negative one.
pugi::xml_node nth(pugi::xml_node list, int index)
{
    int i = 0;
    for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && i++ == index)
            return n;
    return {};
}

int elementCount(pugi::xml_node list)
{
    int i = 0;
    for (pugi::xml_node n = list.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            ++i;
    return i;
}

// Overwrites an existing attribute in place, keeping its position; otherwise appends it, which
// puts it last.
void setAttr(pugi::xml_node n, const char *name, const char *value)
{
    pugi::xml_attribute a = n.attribute(name);
    if (!a)
        a = n.append_attribute(name);
    a.set_value(value);
}
void setAttr(pugi::xml_node n, const char *name, const QString &value) { setAttr(n, name, value.toUtf8().constData()); }
void setAttr(pugi::xml_node n, const char *name, int value) { setAttr(n, name, std::to_string(value).c_str()); }
void setAttr(pugi::xml_node n, const char *name, double value) { setAttr(n, name, numberText(value).c_str()); }

// Non-finite values are written as 0. to_chars gives the shortest text that reads back exactly:
// 10.5 gives "10.5" and 11.0 gives "11". Forty characters cover any double.
std::string numberText(double v)
{
    if (!std::isfinite(v))
        v = 0;
    char buf[40];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Raw format means no indentation or newlines, so the key depends only on names, attribute order
// and values, and children. The style maps compare entries by this key.
std::string nodeKey(const pugi::xml_node &n)
{
    StringWriter w;
    n.print(w, "", pugi::format_raw | pugi::format_no_declaration);
    return w.s;
}

} // namespace xlsx

// Text that does not parse yields one "not well-formed XML" entry. Otherwise every top-level
// element is checked, and an empty list means no order problems were found.
QStringList CheckSchemaOrder(const QByteArray &xmlText)
{
    pugi::xml_document doc;
    QStringList out;
    if (!doc.load_buffer(xmlText.constData(), size_t(xmlText.size()))) {
        out << QStringLiteral("not well-formed XML");
        return out;
    }
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            xlsx::checkNode(c, out);
    return out;
}
