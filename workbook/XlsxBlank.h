#pragma once
// Texts of the blank package and the content and relationship types.
namespace xlsx {
extern const char *const kMainNs;
extern const char *const kRelNs;
extern const char *const kRelType; // prefix of the office relationship types
extern const char *const kWorkbookType;
extern const char *const kMacroWorkbookType;
extern const char *const kSheetType;
extern const char *const kStylesType;
extern const char *const kSstType;
extern const char *const kThemeType;
extern const char *const kCoreType;
extern const char *const kBlankContentTypes;
extern const char *const kBlankRootRels;
extern const char *const kBlankWorkbook;
extern const char *const kBlankWorkbookRels;
extern const char *const kBlankSheet;
extern const char *const kBlankStyles;
extern const char *const kBlankCore;
extern const char *const kBlankApp;
extern const char *const kBlankTheme;
extern const char *const kBlankSst;
} // namespace xlsx
