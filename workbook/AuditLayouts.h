#pragma once
// The four sheets' layouts as data, and the one interpreter that writes them.
//
// A cell is written from a short text: its value, its catalogue format and its
// border letters, as in  "Client Age" F3  or  =SUM(C14:C21) F9 t  or  0 F8 lr.
// The value is a text in double quotes, a formula (from "="), TRUE or FALSE, a
// number, or nothing (the format alone). In rows that repeat, {r} stands for the
// row, {r+5} or {r-110} for a row number offset from it, {rate} for the sample
// saving rate of that row.
#include "Xlsx.h"

#include <QString>

namespace audit {
class TAuditFormats;

namespace layout {

struct TWidth {
    const char *cols; // "A" or "R:S"
    int width;        // 1/256 of a digit
};
struct THeight {
    int row1, row2;
    int height; // twentieths of a point
};
// A row format: read from the row's current format, then changed by a catalogue
// entry without its fill, or (entry 0) by wrapping alone.
struct TRowFormat {
    int row;
    int entry;
};
struct TMerge {
    const char *range;    // may hold {r}
    int row1 = 0, row2 = 0; // the rows {r} runs over; 0 for one range
};
// Every cell of `range` gets `cell`; those on the edge of `outline` also a thin border there.
struct TBlock {
    const char *range;
    const char *cell;
    const char *outline;
};
// One row, or rows row..lastRow alike: the cells from `firstCol` on; nullptr
// leaves a cell untouched.
struct TRowCells {
    int row;
    const char *firstCol;
    const char *cells[12];
    int lastRow = 0;
};
// Rows that repeat, written column by column: slot k covers rows row1[k]..row2[k].
struct TColLine {
    const char *col;
    const char *cells[5];
};
struct TColTable {
    int slotCount;
    int row1[5], row2[5];
    const TColLine *lines;
    int count;
};

struct TLayout {
    const TWidth *widths; int widthCount;
    const THeight *heights; int heightCount;
    const TRowFormat *rowFormats; int rowFormatCount;
    const TMerge *merges; int mergeCount;
    // The cells, in writing order: the blocks, the rows before, the column table, the rows after.
    const TBlock *blocks; int blockCount;
    const TRowCells *rows; int rowCount;
    const TColTable *table;
    const TRowCells *after; int afterCount;
};

const TLayout &ClientData();
const TLayout &Results();
const TLayout &BalanceSheet();
const TLayout &ForecastSettings();

// Writes a layout into the active sheet.
void Write(TXlsxWorkbook &wb, TAuditFormats &formats, const TLayout &l);
// One cell from its text; {r} stands for `row`.
void WriteCell(TXlsxWorkbook &wb, TAuditFormats &formats, int row, int col, const QString &cell);

} // namespace layout
} // namespace audit
