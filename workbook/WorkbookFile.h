#pragma once
// Workbook files by the type their name gives: .xlsx and .xlsm natively, .xls
// through Gnumeric's ssconvert. Saving is atomic: the old file stays whole when
// anything fails.
#include "Xlsx.h"

#include <QString>

#include <memory>

enum class TWorkbookType { Xlsx, Xlsm, Xls };

// By the name's extension in any letter case; a name that is neither .xls nor
// .xlsm is written as .xlsx.
TWorkbookType WorkbookTypeOf(const QString &fileName);

// Opens an existing workbook; an .xls is converted to OOXML first. EWorkbookError
// with a message for the adviser when it cannot be read.
std::unique_ptr<TXlsxWorkbook> OpenWorkbookFile(const QString &fileName);
// Writes the workbook in the type of the name through a temporary file in the
// same folder that replaces the target only when complete.
void SaveWorkbookFile(TXlsxWorkbook &wb, const QString &fileName);

// The ssconvert program (a setting of the tests; "ssconvert" on the path by default).
QString SsconvertProgram();
