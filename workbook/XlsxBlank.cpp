// The blank package a new workbook starts from, and the parts a workbook
// lacking them (as one back from ssconvert) gets.
#include "XlsxBlank.h"

namespace xlsx {

// Namespace URI of the spreadsheet main elements (workbook, worksheet, styleSheet, sst). The blank
// parts below spell the URI out in their own text, so changing this constant does not change them.
const char *const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// AddSheet compares attribute values against this with strcmp to find the prefix a workbook binds
// to the relationships namespace, so it must match the URI exactly, byte for byte.
const char *const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Ends in a slash so that a full type is the prefix plus its last segment, as AddSheet builds
// kRelType + "worksheet". loadWorkbook matches types only by suffix, such as "/styles".
const char *const kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// SaveToBytes writes this or kMacroWorkbookType as the workbook part's Override on every save,
// replacing whatever type the package held before.
const char *const kWorkbookType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
// Chosen by SaveToBytes when macroEnabled is true; otherwise kWorkbookType is written.
const char *const kMacroWorkbookType = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
// AddSheet gives each sheet it creates an Override with this type.
const char *const kSheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
// Content types for the styles, shared-strings and theme parts, written as the ContentType of an
// Override entry.
const char *const kStylesType = "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
const char *const kSstType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
const char *const kThemeType = "application/vnd.openxmlformats-officedocument.theme+xml";
// ensureCoreProps registers docProps/core.xml with this type when it adds the part to a workbook
// that lacks it.
const char *const kCoreType = "application/vnd.openxmlformats-package.core-properties+xml";

// The Default entries type every .rels and .xml part; each Override names one part of the blank
// package with a leading slash, the form addOverride compares against. There is no shared-strings
// Override here. Each sheet that New or AddSheet adds beyond sheet1 gets its own Override
// appended.
const char *const kBlankContentTypes =
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
    R"(<Override PartName="/xl/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>)"
    R"(<Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>)"
    R"(</Types>)";

// loadWorkbook finds the workbook through the relationship whose type ends in "/officeDocument".
// Targets here are relative to the package root. Because rId2 points at docProps/core.xml,
// ensureCoreProps finds that part present and adds nothing.
const char *const kBlankRootRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/>)"
    R"(</Relationships>)";

// The single sheet's r:id "rId1" must name the worksheet relationship in kBlankWorkbookRels,
// because loadWorkbook finds a sheet's part only through that id. AddSheet numbers later sheets
// from the highest sheetId, so the next one gets sheetId 2.
const char *const kBlankWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<workbookPr defaultThemeVersion="124226"/>)"
    R"(<bookViews><workbookView xWindow="0" yWindow="0" windowWidth="16000" windowHeight="9000"/></bookViews>)"
    R"(<sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets>)"
    R"(<calcPr calcId="191029" fullCalcOnLoad="1"/>)"
    R"(</workbook>)";

// Targets are relative to the workbook part's folder and are resolved by resolveTarget. The types
// ending in /styles and /theme give loadWorkbook its styles and theme parts. Since rId1 to rId3
// are taken, the next relationship addRelationship adds here is rId4.
const char *const kBlankWorkbookRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";

// Every sheet that New or AddSheet creates starts from this text: empty sheetData, with the
// dimension at A1. SaveToBytes rewrites the dimension once a sheet's cells are indexed.
const char *const kBlankSheet =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<dimension ref="A1"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="12.75"/><sheetData/>)"
    R"(<pageMargins left="0.75" right="0.75" top="1" bottom="1" header="0.5" footer="0.5"/>)"
    R"(</worksheet>)";

// The defaults of a new workbook: Arial 10, the Normal style and the default fills.
const char *const kBlankStyles =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="10"/><name val="Arial"/><family val="2"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(<dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium9" defaultPivotStyle="PivotStyleLight16"/>)"
    R"(</styleSheet>)";

// The dc:creator element is present but empty, so Author returns an empty string for a new
// workbook, and SetAuthor finds the element by its local name and sets its text instead of
// appending one. ensureCoreProps also gives this text to a loaded workbook that lacks the part.
const char *const kBlankCore =
    R"(<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" )"
    R"(xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" )"
    R"(xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
    R"(<dc:creator></dc:creator></cp:coreProperties>)";

// Extended properties naming the writing application. The part is listed both in kBlankRootRels
// (rId3) and in kBlankContentTypes.
const char *const kBlankApp =
    R"(<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" )"
    R"(xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes">)"
    R"(<Application>Tallyra</Application></Properties>)";

// The colour, font and format schemes of the theme part. The fill, line, effect and
// background-fill lists each hold three entries.
const char *const kBlankTheme =
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme"><a:themeElements>)"
    R"(<a:clrScheme name="Office">)"
    R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
    R"(<a:dk2><a:srgbClr val="1F497D"/></a:dk2><a:lt2><a:srgbClr val="EEECE1"/></a:lt2>)"
    R"(<a:accent1><a:srgbClr val="4F81BD"/></a:accent1><a:accent2><a:srgbClr val="C0504D"/></a:accent2>)"
    R"(<a:accent3><a:srgbClr val="9BBB59"/></a:accent3><a:accent4><a:srgbClr val="8064A2"/></a:accent4>)"
    R"(<a:accent5><a:srgbClr val="4BACC6"/></a:accent5><a:accent6><a:srgbClr val="F79646"/></a:accent6>)"
    R"(<a:hlink><a:srgbClr val="0000FF"/></a:hlink><a:folHlink><a:srgbClr val="800080"/></a:folHlink>)"
    R"(</a:clrScheme>)"
    R"(<a:fontScheme name="Office">)"
    R"(<a:majorFont><a:latin typeface="Cambria"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont>)"
    R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont>)"
    R"(</a:fontScheme>)"
    R"(<a:fmtScheme name="Office"><a:fillStyleLst>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst>)"
    R"(<a:lnStyleLst>)"
    R"(<a:ln w="9525"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>)"
    R"(<a:ln w="25400"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln>)"
    R"(<a:ln w="38100"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst>)"
    R"(<a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle>)"
    R"(<a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst>)"
    R"(<a:bgFillStyleLst>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill>)"
    R"(<a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst>)"
    R"(</a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>)";

// An empty shared-strings table with both counts at zero. When shared strings are indexed,
// SaveToBytes sets count and uniqueCount to the same counter.
const char *const kBlankSst =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="0" uniqueCount="0"></sst>)";

} // namespace xlsx
