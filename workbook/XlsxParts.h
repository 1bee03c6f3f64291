#pragma once
// What the workbook engine's files share: the parts and sheets a workbook
// keeps, a sheet's last row and column, and part names and text as the
// package writes them.
#include "Xlsx.h"
#include "XlsxXml.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xlsx {

constexpr int kMaxRow = 1048576, kMaxColumn = 16384; // a sheet's last row and column

inline QString dirOf(const QString &part)
{
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash + 1);
}

inline QString relsOf(const QString &part)
{
    return dirOf(part) + QStringLiteral("_rels/") + part.mid(dirOf(part).size()) + QStringLiteral(".rels");
}

// Text fit for XML: control characters other than tab and line breaks dropped.
inline std::string xmlText(const QString &text)
{
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            t += c;
    return t.toStdString();
}

} // namespace xlsx

// A part of the package; a sheet, its rows and cells indexed when first used.
struct TXlsxWorkbook::Part {
    QString name;
    QByteArray raw;
    std::unique_ptr<pugi::xml_document> doc; // parsed on first use; then saved from it
};

struct TXlsxWorkbook::Sheet {
    QString part;
    pugi::xml_node entry; // <sheet> in the workbook part
    bool chart = false;
    bool indexed = false;
    pugi::xml_node root, data;       // the worksheet and its sheetData, once indexed
    std::string nRow, nC, nV, nF;    // element names with the part's prefix
    struct Row {
        pugi::xml_node node;
        std::map<int, pugi::xml_node> cells;
    };
    std::map<int, Row> rows;
    bool colsLoaded = false;
    struct ColSpan {
        int min, max;
        std::vector<std::pair<std::string, std::string>> attrs;
    };
    std::vector<ColSpan> cols; // ordered, not overlapping
};
