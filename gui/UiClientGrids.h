#pragma once
// The five client grids: a header and four columns ("Client Name", "Gender",
// "Age", "Couple?"), whole rows selected. Rows are counted as the adviser sees
// them: row 1 is the first row under the header. Each row carries its client's
// ID (RowClientID), so a picked row is found by ID, never by its name.
#include <QList>
#include <QString>

class QTableWidget;

// Makes `grid` a client grid (columns, header, selection); grids register themselves.
void SetupClientGrid(QTableWidget *grid);
void UnregisterClientGrid(QTableWidget *grid);
QList<QTableWidget *> ClientGrids();

// The client ID of a grid row, or "" for an empty row.
QString RowClientID(const QTableWidget *grid, int row);

void FillClientGridRow(QTableWidget *grid, int row, int index);
void RefreshClientGrids();
// The search filter of the client windows: rows of the entries whose displayed
// name holds the text (without regard to case), in the grids' sort order; all
// entries in that order when the text is empty.
void FilterClientGrid(QTableWidget *grid, const QString &searchText);
