#pragma once
// The audit workbook of a single forecast: the sheet check, the fillers of the
// input cells and the export itself. Everything is read from the forecast's
// snapshot, never from the client or settings current now.
#include "ForecastRun.h"
#include "Xlsx.h"

#include <QString>
#include <QStringList>

QString SuperFundCodeToName(const QString &code);
// Appends an empty sheet of that name unless one exists (in any letter case).
void AddSheetIfMissing(const QString &name, TXlsxWorkbook &wb);

// Each writes the input cells of its sheet. The Client Data filler fills the
// active sheet; it raises EError when a retirement-income list it reads holds
// fewer than 20 values.
void FillClientDataSheet(TXlsxWorkbook &wb, const TSingleForecastRun &run);
void FillResultsSheet(TXlsxWorkbook &wb, const TSingleForecastRun &run);
void FillForecastSettingsSheet(TXlsxWorkbook &wb, const TSingleForecastRun &run);

// The last year shown: the later death of a couple, else the client's; 0..100.
int AuditLastYear(const TSingleForecastRun &run);

// Builds the workbook in memory: `existing` opened (or a new one), the four sheets
// laid out and filled, `details` (the calculation settings, one per line) in
// Results!B2 down, the years after the last death hidden.
void BuildAuditWorkbook(TXlsxWorkbook &wb, bool existing, const TSingleForecastRun &run, const QStringList &details);

// The export as the "Audit" button runs it, questions and messages included:
// asks before updating an existing file, refuses a file in use, warns that an
// .xls loses its macros and charts, saves atomically, then remembers the name.
// True when the file was written.
bool ExportAuditWorkbook(const QString &fileName, const TSingleForecastRun &run, const QStringList &details);

// "TallyraRetirementCalculator.ini" beside the executable, section "Audit", key "Filename".
QString AuditIniFileName();
void SetAuditIniFileName(const QString &fileName); // tests; empty restores the default
// The remembered name, else the executable's folder, "Audit", "AuditSingleForecast.xls".
QString ReadAuditFileName();
QString DefaultAuditFileName();
