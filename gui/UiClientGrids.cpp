/*
 * Keeps a registry of the client-list tables prepared by SetupClientGrid and fills them from the
 * shared arClientSummaries list. Rows are numbered from 1 in these functions and stored at row - 1
 * in the table. Every cell carries the client's ID under Qt::UserRole, and RowClientID reads it
 * back from column 0. RefreshClientGrids rewrites every registered grid in sorted order;
 * FilterClientGrid rewrites one grid with only the matching clients, in that same order.
 */
#include "UiClientGrids.h"

#include "UiWidgets.h"
#include "ClientFields.h"
#include "ClientRecords.h"

#include <QCollator>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>

#include <algorithm>
#include <numeric>

namespace {

// Entries are QPointers, so a destroyed grid turns null; ClientGrids skips such entries, and they
// stay listed until UnregisterClientGrid removes them.
QList<QPointer<QTableWidget>> &registry()
{
    static QList<QPointer<QTableWidget>> grids;
    return grids;
}

void setCell(QTableWidget *grid, int tableRow, int col, const QString &text, const QString &id)
{
    auto *item = grid->item(tableRow, col);
    // An existing item is reused, so a refill changes only its text and ID.
    if (!item) {
        item = new QTableWidgetItem;
        grid->setItem(tableRow, col, item);
    }
    item->setText(text);
    item->setData(Qt::UserRole, id);
}

// Row 1 alone, empty: the grid of an empty list (or of a search without a match).
void clearToOneRow(QTableWidget *grid)
{
    grid->setRowCount(1);
    for (int c = 0; c < grid->columnCount(); ++c)
        setCell(grid, 0, c, QString(), QString());
}

} // namespace

void SetupClientGrid(QTableWidget *grid)
{
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels(
        {QStringLiteral("Client Name"), QStringLiteral("Gender"), QStringLiteral("Age"), QStringLiteral("Couple?")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    clearToOneRow(grid);
    // Setting up a grid twice still leaves one registry entry.
    if (!registry().contains(grid))
        registry().append(grid);
}

void UnregisterClientGrid(QTableWidget *grid) { registry().removeAll(grid); }

QList<QTableWidget *> ClientGrids()
{
    QList<QTableWidget *> grids;
    for (const auto &g : registry())
        if (g)
            grids << g;
    return grids;
}

QString RowClientID(const QTableWidget *grid, int row)
{
    // Row 1 reads table row 0. A row past the end gives an empty ID, and so does the blank row of
    // an empty grid.
    const QTableWidgetItem *item = grid->item(row - 1, 0);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void FillClientGridRow(QTableWidget *grid, int row, int index)
{
    // The table grows here but never shrinks; callers set the row count first.
    if (grid->rowCount() < row)
        grid->setRowCount(row);
    TClientSummary &e = arClientSummaries[index];
    // The name is stored back into the shared list, where FilterClientGrid's match reads it.
    e.DisplayedName = DisplayedNameOf(e);
    const int r = row - 1;
    setCell(grid, r, 0, e.DisplayedName, e.ID);
    setCell(grid, r, 1, e.Gender, e.ID);
    setCell(grid, r, 2, AgeText(ShownAge(e.fAge1), DisplayLocale()), e.ID);
    setCell(grid, r, 3, e.bolCouple ? QStringLiteral("Yes") : QStringLiteral("No"), e.ID);
}

namespace {

// The list's indexes by sort key (surname, then the first letter of the name,
// by the locale's rules and without regard to case); equal keys keep list order.
std::vector<int> sortedOrder()
{
    const int n = int(arClientSummaries.size());
    QStringList keys;
    keys.reserve(n);
    for (const TClientSummary &e : arClientSummaries)
        keys << e.Surname + QLatin1Char(' ') + e.Name.left(1);
    QCollator collator(DisplayLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return collator.compare(keys.at(a), keys.at(b)) < 0; });
    return order;
}

} // namespace

void RefreshClientGrids()
{
    const int n = int(arClientSummaries.size());
    const QList<QTableWidget *> grids = ClientGrids();
    // An empty list leaves one blank row rather than none.
    if (n == 0) {
        for (QTableWidget *g : grids)
            clearToOneRow(g);
        return;
    }
    const std::vector<int> order = sortedOrder();
    for (QTableWidget *g : grids) {
        // Setting the count also drops rows left over from a longer list.
        g->setRowCount(n);
        for (int r = 1; r <= n; ++r)
            FillClientGridRow(g, r, order[size_t(r - 1)]);
    }
}

void FilterClientGrid(QTableWidget *grid, const QString &searchText)
{
    // The grid's own order, with or without a search: a row never moves under
    // the adviser's pointer when the search is cleared.
    clearToOneRow(grid);
    // Both sides are upper-cased, so the match ignores case. k numbers the matches 1, 2, ...; with
    // no match, the blank row from clearToOneRow remains.
    const QString wanted = searchText.toUpper();
    int k = 0;
    for (int i : sortedOrder())
        if (wanted.isEmpty() || arClientSummaries.at(i).DisplayedName.toUpper().contains(wanted))
            FillClientGridRow(grid, ++k, i);
}
