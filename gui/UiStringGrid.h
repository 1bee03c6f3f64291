#pragma once
// A grid of text cells with fixed rows and columns that stay in view while the
// rest scrolls, merged cells, and per-cell colour, weight and alignment. The
// fixed rows are rows of the grid (its headers), counted in RowCount.
#include <QColor>
#include <QTableView>

class QStandardItemModel;

class TStringGrid : public QTableView {
    Q_OBJECT
public:
    explicit TStringGrid(QWidget *parent = nullptr);

    void SetColCount(int n);
    int ColCount() const;
    // Rows beyond the new count are dropped; new rows are empty.
    void SetRowCount(int n);
    int RowCount() const;
    void SetFixed(int cols, int rows);
    int FixedCols() const { return m_fixedCols; }
    int FixedRows() const { return m_fixedRows; }
    void SetColWidth(int col, int width);
    void SetRowHeight(int row, int height);
    // Merges `cols` x `rows` cells from (col, row).
    void MergeCells(int col, int row, int cols, int rows);

    QString Cell(int col, int row) const;
    void SetCell(int col, int row, const QString &text);
    void SetCellAlignment(int col, int row, Qt::Alignment a);
    Qt::Alignment CellAlignment(int col, int row) const;
    void SetCellColour(int col, int row, const QColor &c);
    QColor CellColour(int col, int row) const; // invalid: the default
    void SetCellBold(int col, int row, bool bold);
    bool CellBold(int col, int row) const;
    void ClearRow(int row);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void updateGeometries() override;

private:
    QStandardItemModel *m_model;
    // The fixed parts, drawn over this view.
    QTableView *m_top = nullptr, *m_left = nullptr, *m_corner = nullptr;
    int m_fixedCols = 0;
    int m_fixedRows = 0;

    void placeFixedParts();
    void eachView(const std::function<void(QTableView *)> &f);
    class QStandardItem *item(int col, int row) const;
};
