/*
 * A table view over its own item model, with three more views of the same model laid over its
 * viewport so the fixed rows, the fixed columns and their corner stay put while the main view
 * scrolls. The main view's scroll bars drive the top part horizontally and the left part
 * vertically. Column widths, row heights and spans go to all four views through eachView, so the
 * parts line up with the cells beneath them. placeFixedParts sizes the parts from the fixed counts
 * and runs after each change of rows, heights, size or geometry. Cells are created on first write
 * by item, which gives fixed cells their light background.
 */
#include "UiStringGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>

#include <functional>

namespace {

// The fixed rows and columns are light in every skin, and their ink is dark.
const QColor kFixedBackground(232, 236, 242);

// Each part shares the grid's model and so shows the same texts, but it takes no focus, selection
// or editing and has no headers or scroll bars. It scrolls only when its scroll value is set from
// outside, and it stays hidden until placeFixedParts gives it a non-empty size.
QTableView *makePart(QTableView *owner, QAbstractItemModel *model)
{
    auto *v = new QTableView(owner);
    v->setModel(model);
    v->setFocusPolicy(Qt::NoFocus);
    v->setSelectionMode(QAbstractItemView::NoSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->horizontalHeader()->hide();
    v->verticalHeader()->hide();
    v->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    v->setFrameStyle(QFrame::NoFrame);
    v->setStyleSheet(QStringLiteral("QTableView { border: none; color: #202020; }")); // it shows fixed cells only
    v->hide();
    return v;
}

} // namespace

TStringGrid::TStringGrid(QWidget *parent) : QTableView(parent), m_model(new QStandardItemModel(this))
{
    setModel(m_model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(22);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_top = makePart(this, m_model);
    m_left = makePart(this, m_model);
    m_corner = makePart(this, m_model);
    for (QTableView *v : {m_top, m_left, m_corner})
        v->verticalHeader()->setDefaultSectionSize(22);
    // The top part follows only horizontal scrolling and the left part only vertical scrolling;
    // the corner never scrolls.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_top->horizontalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_left->verticalScrollBar(), &QScrollBar::setValue);
    // A column resized in the grid is copied to every part, and the fixed width is worked out
    // again.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        for (QTableView *v : {m_top, m_left, m_corner})
            v->setColumnWidth(col, size);
        placeFixedParts();
    });
}

void TStringGrid::eachView(const std::function<void(QTableView *)> &f)
{
    for (QTableView *v : {static_cast<QTableView *>(this), m_top, m_left, m_corner})
        f(v);
}

void TStringGrid::SetColCount(int n) { m_model->setColumnCount(n); }
int TStringGrid::ColCount() const { return m_model->columnCount(); }

void TStringGrid::SetRowCount(int n)
{
    // Example: going from 10 rows to 4 removes rows 4 to 9; going from 4 to 10 appends six empty
    // rows at the end.
    const int before = m_model->rowCount();
    if (n < before)
        m_model->removeRows(n, before - n);
    else if (n > before)
        m_model->insertRows(before, n - before);
    placeFixedParts();
}

int TStringGrid::RowCount() const { return m_model->rowCount(); }

void TStringGrid::SetFixed(int cols, int rows)
{
    // Only the overlay sizes change here. Cells already created keep the background given by the
    // fixed counts at the time they were created.
    m_fixedCols = cols;
    m_fixedRows = rows;
    placeFixedParts();
}

void TStringGrid::SetColWidth(int col, int width)
{
    eachView([&](QTableView *v) { v->setColumnWidth(col, width); });
}

void TStringGrid::SetRowHeight(int row, int height)
{
    eachView([&](QTableView *v) { v->setRowHeight(row, height); });
    placeFixedParts();
}

void TStringGrid::MergeCells(int col, int row, int cols, int rows)
{
    eachView([&](QTableView *v) { v->setSpan(row, col, rows, cols); });
}

// Returns null for a position outside the grid. Otherwise it creates the item on first use: not
// editable, left-aligned and vertically centred, with the fixed background if it lies in a fixed
// row or column at that moment. The const method can still add to the model because m_model is a
// pointer.
QStandardItem *TStringGrid::item(int col, int row) const
{
    if (row < 0 || col < 0 || row >= m_model->rowCount() || col >= m_model->columnCount())
        return nullptr;
    QStandardItem *it = m_model->item(row, col);
    if (!it) {
        it = new QStandardItem;
        it->setEditable(false);
        it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (row < m_fixedRows || col < m_fixedCols)
            it->setBackground(kFixedBackground);
        m_model->setItem(row, col, it);
    }
    return it;
}

QString TStringGrid::Cell(int col, int row) const
{
    // Reads without creating an item, so a cell never written gives an empty string.
    const QStandardItem *it = row < m_model->rowCount() ? m_model->item(row, col) : nullptr;
    return it ? it->text() : QString();
}

void TStringGrid::SetCell(int col, int row, const QString &text)
{
    if (QStandardItem *it = item(col, row))
        it->setText(text);
}

void TStringGrid::SetCellAlignment(int col, int row, Qt::Alignment a)
{
    // Vertical centring is always added, so callers pass only the horizontal part.
    if (QStandardItem *it = item(col, row))
        it->setTextAlignment(a | Qt::AlignVCenter);
}

Qt::Alignment TStringGrid::CellAlignment(int col, int row) const
{
    const QStandardItem *it = m_model->item(row, col);
    // With no item, this returns the same alignment that item gives a new cell.
    return it ? it->textAlignment() : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void TStringGrid::SetCellColour(int col, int row, const QColor &c)
{
    if (QStandardItem *it = item(col, row)) {
        if (c.isValid())
            it->setForeground(c);
        else
            it->setData(QVariant(), Qt::ForegroundRole); // the view's own text colour
    }
}

QColor TStringGrid::CellColour(int col, int row) const
{
    const QStandardItem *it = m_model->item(row, col);
    const QVariant v = it ? it->data(Qt::ForegroundRole) : QVariant();
    // Gives an invalid colour when no foreground was set or when it was cleared.
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void TStringGrid::SetCellBold(int col, int row, bool bold)
{
    if (QStandardItem *it = item(col, row)) {
        // The font starts from the grid's own font, so turning bold off still leaves an explicit
        // font on the item.
        QFont f = font();
        f.setBold(bold);
        it->setFont(f);
    }
}

bool TStringGrid::CellBold(int col, int row) const
{
    const QStandardItem *it = m_model->item(row, col);
    return it && it->font().bold();
}

void TStringGrid::ClearRow(int row)
{
    // A null item replaces, and so deletes, each existing item in the row. That drops its text,
    // colour, weight and alignment, and the next write recreates the cell with defaults.
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (row < m_model->rowCount())
            m_model->setItem(row, c, nullptr);
}

void TStringGrid::resizeEvent(QResizeEvent *e)
{
    QTableView::resizeEvent(e);
    placeFixedParts();
}

void TStringGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // Runs when Qt lays out the viewport and scroll bars again, for instance after model changes,
    // so the overlays follow the viewport.
    placeFixedParts();
}

void TStringGrid::placeFixedParts()
{
    // setModel in the constructor can cause layout before the parts exist; this guard skips those
    // calls.
    if (!m_top)
        return;
    int w = 0, h = 0;
    // Example: two fixed columns of 80 and 60 pixels give w = 140. Fixed counts beyond the model's
    // size are ignored.
    for (int c = 0; c < m_fixedCols && c < m_model->columnCount(); ++c)
        w += columnWidth(c);
    for (int r = 0; r < m_fixedRows && r < m_model->rowCount(); ++r)
        h += rowHeight(r);
    const QRect vp = viewport()->geometry();
    const auto place = [](QTableView *v, const QRect &r) {
        v->setVisible(r.width() > 0 && r.height() > 0);
        v->setGeometry(r);
    };
    // The top part spans the viewport's full width and the left part its full height. The corner
    // covers their overlap and is raised over both. A part with zero width or height is hidden.
    place(m_top, QRect(vp.left(), vp.top(), vp.width(), std::min(h, vp.height())));
    place(m_left, QRect(vp.left(), vp.top(), std::min(w, vp.width()), vp.height()));
    place(m_corner, QRect(vp.left(), vp.top(), std::min(w, vp.width()), std::min(h, vp.height())));
    // The scroll positions are synced here too, since the connections fire only when the grid's
    // own value changes.
    m_top->horizontalScrollBar()->setValue(horizontalScrollBar()->value());
    m_left->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_corner->raise();
}
