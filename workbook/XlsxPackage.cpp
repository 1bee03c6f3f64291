// The package: its parts read from and written to the zip, the workbook's
// sheets and relationships, the document properties, and saving.
#include "XlsxBlank.h"
#include "XlsxParts.h"
#include "XmlDepth.h"
#include "ZipPackage.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstring>

using namespace xlsx;

namespace {

// Whitespace-only text (" ") is a value of its own.
constexpr unsigned kParse = pugi::parse_default | pugi::parse_ws_pcdata_single;
// Real workbooks' parts go a dozen or two deep.
constexpr int kMaxElementDepth = 256;
// Written by hand ahead of each parsed part, because parts are saved with format_no_declaration. A
// part that was never parsed keeps its own bytes, including its own declaration.
const char *const kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// What a workbook may unpack to. The audit workbook unpacks to under 1 MB (its
// largest sheet 0.6 MB), packed at most 40 times smaller; a user's own workbook
// has a hundred times that room, and a small file made to unpack to gigabytes
// is refused before it is unpacked.
constexpr qint64 kMegabyte = 1 << 20;
// Passed to UnpackZip by FromBytes. With kMegabyte = 1 << 20, the first two values come to
// 104,857,600 and 262,144,000 bytes.
constexpr TZipLimits kWorkbookLimits{100 * kMegabyte, 250 * kMegabyte, 200};

// Collects pugixml's output into one string. save calls write once per chunk, and the chunks are
// appended in order.
struct StringWriter : pugi::xml_writer {
    std::string s;
    void write(const void *data, size_t size) override { s.append(static_cast<const char *>(data), size); }
};

// A relationship target resolved against the folder of the part that holds it.
QString resolveTarget(const QString &base, const QString &target)
{
    // A leading slash means the target is absolute from the package root. The slash is dropped
    // because part names are stored without it.
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    // base is joined to target with no separator, so base must be empty or end in '/'. For
    // example, "xl/" + "../docProps/core.xml" gives the segments xl, .., docProps, core.xml.
    QStringList parts = (base + target).split(QLatin1Char('/'));
    QStringList out;
    for (const QString &p : parts) {
        if (p == QLatin1String(".."))
            !out.isEmpty() ? out.removeLast() : void();
        else if (p != QLatin1String(".") && !p.isEmpty())
            out << p;
    }
    // In that example ".." removes "xl", giving "docProps/core.xml". A ".." with nothing left to
    // remove is ignored, and "." and empty segments (from "//") are skipped.
    return out.join(QLatin1Char('/'));
}

} // namespace

// ---- parts and sheets ---------------------------------------------------------

TXlsxWorkbook::TXlsxWorkbook() = default;
TXlsxWorkbook::~TXlsxWorkbook() = default;

// The index is keyed by the lowercased name, so lookups ignore case. A name that is absent yields
// a null pointer.
TXlsxWorkbook::Part *TXlsxWorkbook::findPart(const QString &name) const { return m_partIndex.value(name.toLower()); }

// Returns the existing part or creates one. A later name that differs only in case reaches the
// same Part, which keeps the first caller's spelling.
TXlsxWorkbook::Part &TXlsxWorkbook::part(const QString &name)
{
    if (Part *p = findPart(name))
        return *p;
    auto p = std::make_unique<Part>();
    p->name = name;
    Part *raw = p.get();
    // m_parts owns each Part and keeps insertion order, which is the order SaveToBytes packs them
    // in. The index holds raw pointers, which stay valid because each Part lives behind its own
    // unique_ptr.
    m_parts.push_back(std::move(p));
    m_partIndex.insert(name.toLower(), raw);
    return *raw;
}

// Parses the raw bytes on the first call and caches the document. Throws if the part is missing,
// is not well-formed, or nests too deep. After a failure doc stays null and raw is kept, so a
// later call parses again.
pugi::xml_document &TXlsxWorkbook::xml(const QString &name)
{
    Part *p = findPart(name);
    if (!p)
        throw EWorkbookError(QStringLiteral("The workbook has no part %1.").arg(name));
    if (!p->doc) {
        auto doc = std::make_unique<pugi::xml_document>();
        const pugi::xml_parse_result r = doc->load_buffer(p->raw.constData(), size_t(p->raw.size()), kParse);
        if (!r)
            throw EWorkbookError(QStringLiteral("The workbook is damaged: %1 is not well-formed (%2).")
                                     .arg(name, QString::fromUtf8(r.description())));
        // pugixml frees a removed element's subtree by recursion, a call a level.
        if (NestedDeeperThan(*doc, kMaxElementDepth,
                             [](const pugi::xml_node &n) { return n.type() == pugi::node_element; }))
            throw EWorkbookError(QStringLiteral("The workbook cannot be read: %1 has elements nested more than %2 levels "
                                                "deep; this program reads at most %2 levels.")
                                     .arg(name)
                                     .arg(kMaxElementDepth));
        p->doc = std::move(doc);
        // Once parsed, the document is the only copy of the part. PartBytes then serialises from
        // doc instead of raw.
        p->raw.clear();
    }
    return *p->doc;
}

// Builds the package from the blank texts without any zip. A sheets value of 1 or less still gives
// one sheet, because the loop never runs. New(3) adds Sheet2 and Sheet3 at the first unused
// sheetN.xml names.
std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::New(int sheets)
{
    auto wb = std::make_unique<TXlsxWorkbook>();
    wb->part(QStringLiteral("[Content_Types].xml")).raw = kBlankContentTypes;
    wb->part(QStringLiteral("_rels/.rels")).raw = kBlankRootRels;
    wb->part(QStringLiteral("docProps/app.xml")).raw = kBlankApp;
    wb->part(QStringLiteral("docProps/core.xml")).raw = kBlankCore;
    wb->part(QStringLiteral("xl/workbook.xml")).raw = kBlankWorkbook;
    wb->part(QStringLiteral("xl/_rels/workbook.xml.rels")).raw = kBlankWorkbookRels;
    wb->part(QStringLiteral("xl/styles.xml")).raw = kBlankStyles;
    wb->part(QStringLiteral("xl/theme/theme1.xml")).raw = kBlankTheme;
    wb->part(QStringLiteral("xl/worksheets/sheet1.xml")).raw = kBlankSheet;
    wb->loadWorkbook();
    for (int i = 2; i <= sheets; ++i)
        wb->AddSheet(QStringLiteral("Sheet%1").arg(i));
    // Each AddSheet call makes its new sheet active, so the first sheet is selected again here.
    wb->m_active = 1;
    return wb;
}

std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::Load(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EWorkbookError(QStringLiteral("The workbook %1 could not be opened: %2").arg(fileName, f.errorString()));
    // The whole file is read into memory. The file name appears only in error messages.
    return FromBytes(f.readAll(), fileName);
}

// The bytes are unpacked under kWorkbookLimits. Zip entries whose names differ only in case share
// one Part, and the later entry's bytes replace the earlier's.
std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::FromBytes(const QByteArray &bytes, const QString &name)
{
    auto wb = std::make_unique<TXlsxWorkbook>();
    try {
        for (auto &[partName, data] : UnpackZip(bytes, kWorkbookLimits))
            wb->part(partName).raw = std::move(data);
    } catch (const EZipError &e) {
        // Maps the zip error kinds to user messages: not a zip at all, over the limits (with the
        // zip's own message), or any other kind reported as damage.
        switch (e.Kind()) {
        case EZipError::TKind::NotZip:
            throw EWorkbookError(QStringLiteral("%1 is not an Excel workbook.").arg(name));
        case EZipError::TKind::TooLarge:
            throw EWorkbookError(QStringLiteral("The workbook %1 was not opened: %2.").arg(name, e.message()));
        default:
            throw EWorkbookError(QStringLiteral("The workbook %1 is damaged and could not be read.").arg(name));
        }
    }
    // Both package-level parts are checked before loadWorkbook, which reads _rels/.rels first.
    if (!wb->findPart(QStringLiteral("[Content_Types].xml")) || !wb->findPart(QStringLiteral("_rels/.rels")))
        throw EWorkbookError(QStringLiteral("%1 is not an Excel workbook.").arg(name));
    try {
        wb->loadWorkbook();
    } catch (const EWorkbookError &e) {
        // Errors from loadWorkbook carry no file name, so the name is prefixed here.
        throw EWorkbookError(QStringLiteral("%1 is not an Excel workbook that can be read: %2").arg(name, e.message()));
    }
    return wb;
}

// Follows the root relationships to the workbook, the workbook's relationships to its other parts,
// and its sheets element to each sheet's part. Throws if any link is missing.
void TXlsxWorkbook::loadWorkbook()
{
    pugi::xml_document &rels = xml(QStringLiteral("_rels/.rels"));
    // If several relationships are of the officeDocument type, the last one wins.
    for (pugi::xml_node r : rels.document_element().children())
        if (QString::fromUtf8(r.attribute("Type").value()).endsWith(QLatin1String("/officeDocument")))
            m_workbookPart = resolveTarget(QString(), qs(r.attribute("Target").value()));
    if (m_workbookPart.isEmpty() || !findPart(m_workbookPart))
        throw EWorkbookError(QStringLiteral("the package holds no workbook"));
    // Replaces the name with the stored part's own spelling, so exact comparisons elsewhere match.
    m_workbookPart = findPart(m_workbookPart)->name;
    const QString wbRels = relsOf(m_workbookPart);
    QHash<QString, QString> targets;
    if (findPart(wbRels)) {
        for (pugi::xml_node r : xml(wbRels).document_element().children()) {
            const QString type = qs(r.attribute("Type").value());
            const QString target = resolveTarget(dirOf(m_workbookPart), qs(r.attribute("Target").value()));
            // Relationship ids map to resolved targets; sheets are looked up through this table
            // below.
            targets.insert(qs(r.attribute("Id").value()), target);
            if (type.endsWith(QLatin1String("/styles")))
                m_stylesPart = target;
            else if (type.endsWith(QLatin1String("/sharedStrings")))
                m_sstPart = target;
            else if (type.endsWith(QLatin1String("/theme")))
                m_themePart = target;
        }
    }
    pugi::xml_node wbEl = xml(m_workbookPart).document_element();
    if (!isNamed(wbEl, "workbook"))
        throw EWorkbookError(QStringLiteral("the workbook part is not a workbook"));
    m_sheets.clear();
    // If the sheets element is absent there are no children to read, and the check at the end
    // throws.
    for (pugi::xml_node s : child(wbEl, "sheets").children()) {
        if (s.type() != pugi::node_element)
            continue;
        auto sh = std::make_unique<Sheet>();
        sh->entry = s;
        // Any attribute ending in ":id" is accepted, whatever prefix the workbook binds to the
        // relationships namespace.
        for (pugi::xml_attribute a : s.attributes())
            if (QString::fromUtf8(a.name()).endsWith(QLatin1String(":id")))
                sh->part = targets.value(qs(a.value()));
        // A sheet whose id is not in the table keeps an empty part name, which findPart does not
        // find, so the load fails.
        Part *p = findPart(sh->part);
        if (!p)
            throw EWorkbookError(QStringLiteral("sheet %1 has no part").arg(qs(s.attribute("name").value())));
        // The name is stored in the part's own spelling, because SaveToBytes matches sheets to
        // parts with an exact comparison.
        sh->part = p->name;
        m_sheets.push_back(std::move(sh));
    }
    if (m_sheets.empty())
        throw EWorkbookError(QStringLiteral("the workbook has no sheets"));
    m_active = 1;
}

// True if a part anywhere in the package has a name ending in vbaProject.bin, compared without
// regard to case.
bool TXlsxWorkbook::HasMacroProject() const
{
    for (const auto &p : m_parts)
        if (p->name.endsWith(QLatin1String("vbaProject.bin"), Qt::CaseInsensitive))
            return true;
    return false;
}

QStringList TXlsxWorkbook::PartNames() const
{
    QStringList out;
    for (const auto &p : m_parts)
        out << p->name;
    return out;
}

int TXlsxWorkbook::SheetCount() const { return int(m_sheets.size()); }

// Sheet indexes are 1-based. An index out of range yields an empty string rather than an error.
QString TXlsxWorkbook::SheetName(int index) const
{
    if (index < 1 || index > SheetCount())
        return QString();
    return qs(m_sheets[size_t(index - 1)]->entry.attribute("name").value());
}

// Returns the first sheet whose name matches without regard to case, or 0 when none does.
int TXlsxWorkbook::FindSheet(const QString &name) const
{
    for (int i = 1; i <= SheetCount(); ++i)
        if (SheetName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return 0;
}

void TXlsxWorkbook::SelectSheet(int index)
{
    if (index < 1 || index > SheetCount())
        throw EWorkbookError(QStringLiteral("The workbook has no sheet %1.").arg(index));
    m_active = index;
}

// An exact match is tried first, so with sheets "data" and "Data", asking for "Data" selects the
// second. Only then does a case-insensitive match decide.
void TXlsxWorkbook::SelectSheet(const QString &name)
{
    for (int i = 1; i <= SheetCount(); ++i)
        if (SheetName(i) == name) {
            m_active = i;
            return;
        }
    const int i = FindSheet(name);
    if (!i)
        throw EWorkbookError(QStringLiteral("The workbook has no sheet \"%1\".").arg(name));
    m_active = i;
}

// The duplicate check comes first. Renaming the active sheet to a different casing of its own name
// passes it, because other equals m_active.
void TXlsxWorkbook::SetActiveSheetName(const QString &name)
{
    const int other = FindSheet(name);
    if (other && other != m_active)
        throw EWorkbookError(QStringLiteral("The workbook already has a sheet \"%1\".").arg(name));
    // A valid name is 1 to 31 characters long and holds none of [ ] : * ? / \.
    if (name.isEmpty() || name.size() > 31 || name.contains(QRegularExpression(QStringLiteral("[\\[\\]:*?/\\\\]"))))
        throw EWorkbookError(QStringLiteral("\"%1\" cannot be a sheet name.").arg(name));
    // Only the name attribute in the workbook changes; the sheet's part keeps its name.
    setAttr(m_sheets[size_t(m_active - 1)]->entry, "name", name);
}

// Tries stem1, stem2 and so on, and returns the first name that no part has, ignoring case.
QString TXlsxWorkbook::newPartName(const QString &stem, const QString &ext) const
{
    for (int i = 1;; ++i) {
        const QString n = stem + QString::number(i) + ext;
        if (!findPart(n))
            return n;
    }
}

// Creates an empty relationships part if none exists. The new relationship gets the lowest free
// rId: with rId1, rId2 and rId4 in use, it gets rId3. id is optional.
void TXlsxWorkbook::addRelationship(const QString &relsPart, const QString &type, const QString &target, QString *id)
{
    if (!findPart(relsPart))
        part(relsPart).raw = R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"/>)";
    pugi::xml_node root = xml(relsPart).document_element();
    QSet<QString> used;
    for (pugi::xml_node r : root.children())
        used.insert(qs(r.attribute("Id").value()));
    int n = 1;
    while (used.contains(QStringLiteral("rId%1").arg(n)))
        ++n;
    pugi::xml_node r = root.append_child("Relationship");
    setAttr(r, "Id", QStringLiteral("rId%1").arg(n));
    setAttr(r, "Type", type);
    setAttr(r, "Target", target);
    if (id)
        *id = QStringLiteral("rId%1").arg(n);
}

// Override part names carry a leading slash. An existing entry matching without regard to case has
// its type replaced, so no part is listed twice.
void TXlsxWorkbook::addOverride(const QString &partName, const QString &contentType)
{
    pugi::xml_node root = xml(QStringLiteral("[Content_Types].xml")).document_element();
    const QString pn = QLatin1Char('/') + partName;
    for (pugi::xml_node o : root.children("Override"))
        if (pn.compare(qs(o.attribute("PartName").value()), Qt::CaseInsensitive) == 0) {
            setAttr(o, "ContentType", contentType);
            return;
        }
    pugi::xml_node o = root.append_child("Override");
    setAttr(o, "PartName", pn);
    setAttr(o, "ContentType", contentType);
}

// The duplicate-name check runs before anything is added, so a refused name leaves the package
// unchanged.
void TXlsxWorkbook::AddSheet(const QString &name)
{
    if (FindSheet(name))
        throw EWorkbookError(QStringLiteral("The workbook already has a sheet \"%1\".").arg(name));
    const QString pn = newPartName(dirOf(m_workbookPart) + QStringLiteral("worksheets/sheet"), QStringLiteral(".xml"));
    part(pn).raw = kBlankSheet;
    QString id;
    // The target is made relative to the workbook's folder by cutting that prefix from the part
    // name.
    addRelationship(relsOf(m_workbookPart), QString::fromUtf8(kRelType) + QStringLiteral("worksheet"),
                    pn.mid(dirOf(m_workbookPart).size()), &id);
    addOverride(pn, QString::fromUtf8(kSheetType));
    pugi::xml_node wbEl = xml(m_workbookPart).document_element();
    pugi::xml_node sheets = ensureChild(wbEl, "sheets");
    int maxId = 0;
    for (pugi::xml_node s : sheets.children())
        maxId = std::max(maxId, s.attribute("sheetId").as_int());
    pugi::xml_node s = sheets.append_child(qname(wbEl, "sheet").c_str());
    setAttr(s, "name", name);
    setAttr(s, "sheetId", maxId + 1);
    setAttr(s, "r:id", id);
    // The relationships namespace may be bound to another prefix.
    for (pugi::xml_attribute a : wbEl.attributes())
        if (std::strcmp(a.value(), kRelNs) == 0 && std::strncmp(a.name(), "xmlns:", 6) == 0 &&
            std::strcmp(a.name() + 6, "r") != 0) {
            // Rewrites the id attribute under the prefix that this xmlns declaration binds.
            s.remove_attribute("r:id");
            setAttr(s, (std::string(a.name() + 6) + ":id").c_str(), id);
        }
    auto sh = std::make_unique<Sheet>();
    sh->part = pn;
    sh->entry = s;
    m_sheets.push_back(std::move(sh));
    // The new sheet becomes the active one.
    m_active = SheetCount();
}

// ---- document properties ---------------------------------------------------------------

void TXlsxWorkbook::ensureCoreProps()
{
    // The part, its root relationship and its Override are all added together, and only when the
    // part is missing.
    if (findPart(QStringLiteral("docProps/core.xml")))
        return;
    part(QStringLiteral("docProps/core.xml")).raw = kBlankCore;
    addRelationship(QStringLiteral("_rels/.rels"),
                    QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"),
                    QStringLiteral("docProps/core.xml"));
    addOverride(QStringLiteral("docProps/core.xml"), QString::fromUtf8(kCoreType));
}

void TXlsxWorkbook::SetCheckCompatibility(bool on)
{
    // Creates workbookPr if the workbook has none, then writes "1" or "0".
    setAttr(ensureChild(xml(m_workbookPart).document_element(), "workbookPr"), "checkCompatibility", on ? "1" : "0");
}

// Creates workbookPr if the workbook has none, then writes "1" or "0".
void TXlsxWorkbook::SetAutoCompressPictures(bool on)
{
    setAttr(ensureChild(xml(m_workbookPart).document_element(), "workbookPr"), "autoCompressPictures", on ? "1" : "0");
}

void TXlsxWorkbook::SetAuthor(const QString &author)
{
    ensureCoreProps();
    pugi::xml_node root = xml(QStringLiteral("docProps/core.xml")).document_element();
    // The creator is found by local name, whatever prefix binds it. If it is missing, a dc:creator
    // element is appended, using the prefix kBlankCore binds.
    pugi::xml_node c = root.select_node("*[local-name()='creator']").node();
    if (!c)
        c = root.append_child("dc:creator");
    c.text().set(xmlText(author).c_str());
}

QString TXlsxWorkbook::Author() const
{
    if (!findPart(QStringLiteral("docProps/core.xml")))
        return QString();
    // xml caches its parse in the Part, so this const read goes through a non-const path.
    auto *self = const_cast<TXlsxWorkbook *>(this);
    // A workbook with no creator element yields an empty string.
    return qs(self->xml(QStringLiteral("docProps/core.xml"))
                  .document_element()
                  .select_node("*[local-name()='creator']")
                  .node()
                  .text()
                  .get());
}

// ---- saving ------------------------------------------------------------------------------

QByteArray TXlsxWorkbook::PartBytes(const QString &partName) const
{
    // A missing part yields empty bytes. A part never parsed comes back exactly as read; a parsed
    // one is re-serialised without indentation after kDecl.
    Part *p = findPart(partName);
    if (!p)
        return QByteArray();
    if (!p->doc)
        return p->raw;
    StringWriter w;
    w.s = kDecl;
    p->doc->save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return QByteArray::fromStdString(w.s);
}

// Saving changes the workbook in memory before packing: calcPr, the workbook's content type, the
// shared-string counts, the column lists and the sheet dimensions.
QByteArray TXlsxWorkbook::SaveToBytes(bool macroEnabled, bool forSsconvert)
{
    // Formulas are recalculated when the file is opened.
    pugi::xml_node wbEl = xml(m_workbookPart).document_element();
    setAttr(ensureChild(wbEl, "calcPr"), "fullCalcOnLoad", "1");
    addOverride(m_workbookPart, QString::fromUtf8(macroEnabled ? kMacroWorkbookType : kWorkbookType));
    // count and uniqueCount are both set to the single counter m_sstCount.
    if (m_sstIndexed) {
        pugi::xml_node sst = xml(m_sstPart).document_element();
        setAttr(sst, "count", m_sstCount);
        setAttr(sst, "uniqueCount", m_sstCount);
    }
    for (int i = 1; i <= SheetCount(); ++i) {
        Sheet &s = *m_sheets[size_t(i - 1)];
        // A sheet that is neither indexed nor has loaded columns is packed exactly as it was read.
        if (!s.indexed && !s.colsLoaded)
            continue;
        pugi::xml_node ws = xml(s.part).document_element();
        if (s.colsLoaded)
            writeCols(s, ws, false);
        if (s.indexed) {
            int maxRow = 0, minRow = 0, minCol = 0, maxCol = 0;
            // Only rows holding cells count. The first such row is taken as the top and the last
            // as the bottom. Each row's first and last cell give the column span.
            for (const auto &r : s.rows)
                if (!r.second.cells.empty()) {
                    if (!minRow)
                        minRow = r.first;
                    maxRow = r.first;
                    minCol = minCol ? std::min(minCol, r.second.cells.begin()->first) : r.second.cells.begin()->first;
                    maxCol = std::max(maxCol, r.second.cells.rbegin()->first);
                }
            // For rows 3 (cells in columns 3 to 5) and 7 (a cell in column 2) this passes
            // RangeRef(3, 2, 7, 5). A sheet with no cells gets A1.
            setAttr(ensureChild(ws, "dimension"), "ref", minRow ? RangeRef(minRow, minCol, maxRow, maxCol) : QStringLiteral("A1"));
        }
    }

    TZipEntries entries;
    entries.reserve(m_parts.size());
    std::vector<const Part *> order;
    // [Content_Types].xml is moved to the front of the archive; the other parts keep their
    // insertion order.
    for (const auto &p : m_parts)
        if (p->name == QLatin1String("[Content_Types].xml"))
            order.insert(order.begin(), p.get());
        else
            order.push_back(p.get());
    for (const Part *p : order) {
        QByteArray bytes;
        const bool isSheet = std::any_of(m_sheets.begin(), m_sheets.end(), [&](const auto &s) { return s->part == p->name; });
        // Only parsed sheets are rewritten for ssconvert. The work is done on a copy, so the
        // workbook in memory keeps its own breaks and columns.
        if (forSsconvert && isSheet && p->doc) {
            // Gnumeric swaps row and column breaks, and reads defaultColWidth as points.
            pugi::xml_document copy;
            copy.reset(*p->doc);
            pugi::xml_node ws = copy.document_element();
            pugi::xml_node rb = child(ws, "rowBreaks"), cb = child(ws, "colBreaks");
            if (rb)
                rb.set_name(qname(ws, "colBreaks").c_str());
            if (cb)
                cb.set_name(qname(ws, "rowBreaks").c_str());
            // After the renames, cb is named rowBreaks. Moving it in front of rb (now colBreaks)
            // keeps the rowBreaks-then-colBreaks order.
            if (rb && cb)
                ws.insert_move_before(cb, rb);
            for (const auto &s : m_sheets)
                if (s->part == p->name) {
                    writeCols(*s, ws, true);
                    break;
                }
            StringWriter w;
            w.s = kDecl;
            copy.save(w, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
            bytes = QByteArray::fromStdString(w.s);
        } else {
            bytes = PartBytes(p->name);
        }
        entries.emplace_back(p->name, bytes);
    }
    // The fastest level; spreadsheet programs use 6.
    const QByteArray out = PackZip(entries, 1);
    // An empty result from PackZip is treated as a failure to pack.
    if (out.isEmpty())
        throw EWorkbookError(QStringLiteral("The workbook could not be packed."));
    return out;
}
