#pragma once
// The room the windows' texts have: the main window at the size it opens at, and
// whether the cells of a table read whole as it is laid out now.
#include "FormMain.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>

#include <algorithm>

// Until the scope ends, the main window at the size it opens at, with the left-hand
// column of basic mode (the home page's buttons) or of advanced mode (the wider bar).
class TDefaultWindowSize {
public:
    explicit TDefaultWindowSize(bool advanced)
        : m_size(frmMain->size()), m_nav(frmMain->pnlNav->isVisible()), m_simple(frmMain->pnlSimpleNav->isVisible())
    {
        frmMain->resize(1200, 820);
        frmMain->pnlNav->setVisible(advanced);
        frmMain->pnlSimpleNav->setVisible(!advanced);
    }
    ~TDefaultWindowSize()
    {
        frmMain->pnlNav->setVisible(m_nav);
        frmMain->pnlSimpleNav->setVisible(m_simple);
        frmMain->resize(m_size);
    }
    // Whether the window is still that size: a window whose content needs more grows past it.
    static bool Kept() { return frmMain->size() == QSize(1200, 820); }
    TDefaultWindowSize(const TDefaultWindowSize &) = delete;
    TDefaultWindowSize &operator=(const TDefaultWindowSize &) = delete;

private:
    QSize m_size;
    bool m_nav, m_simple;
};

// The cells of the rows in view whose text is cut: by the viewport's right edge (the
// table needs sideways scrolling to be read) or by a cell narrower or lower than its lines.
inline QStringList CutCells(const QTableView *v)
{
    QStringList cut;
    const QAbstractItemModel *m = v->model();
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    const int grid = v->showGrid() ? 1 : 0;
    const QRect port = v->viewport()->rect();
    for (int r = 0; r < m->rowCount(); ++r) {
        if (v->isRowHidden(r) || v->rowViewportPosition(r) < 0 || v->rowViewportPosition(r) > port.bottom())
            continue;
        for (int c = 0; c < m->columnCount(); ++c) {
            const QModelIndex i = m->index(r, c);
            const QString text = i.data(Qt::DisplayRole).toString();
            if (v->isColumnHidden(c) || text.isEmpty())
                continue;
            QFont f = v->font();
            if (const QVariant fv = i.data(Qt::FontRole); fv.isValid())
                f = fv.value<QFont>();
            const QFontMetrics fm(f);
            const QStringList lines = text.split(QLatin1Char('\n'));
            int wide = 0;
            for (const QString &line : lines)
                wide = std::max(wide, fm.horizontalAdvance(line));
            const QRect rect = v->visualRect(i);
            const int need = wide + 2 * margin, high = fm.height() * int(lines.size());
            if (rect.left() < 0 || rect.right() > port.right())
                cut << QStringLiteral("%1,%2 \"%3\" runs past the edge at %4 (of %5)")
                           .arg(c).arg(r).arg(text).arg(rect.right()).arg(port.width());
            else if (need > rect.width() - grid || high > rect.height() - grid + 2)
                cut << QStringLiteral("%1,%2 \"%3\" needs %4x%5 and has %6x%7")
                           .arg(c).arg(r).arg(text).arg(need).arg(high).arg(rect.width()).arg(rect.height());
        }
    }
    return cut;
}

// The edits shown in `w` whose text is cut: by an edit narrower than its text, or by the
// window's right edge.
inline QStringList CutEdits(const QWidget *w)
{
    QStringList cut;
    for (const QLineEdit *e : w->findChildren<QLineEdit *>()) {
        const QString text = e->displayText();
        if (!e->isVisible() || text.isEmpty())
            continue;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QRect room = e->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &opt, e)
                               .marginsRemoved(e->textMargins())
                               .adjusted(2, 0, -2, 0); // the edit's own margin
        const int need = e->fontMetrics().horizontalAdvance(text);
        const int right = e->mapTo(e->window(), QPoint(e->width(), 0)).x();
        if (need > room.width() + 1)
            cut << QStringLiteral("%1 \"%2\" needs %3 and has %4").arg(e->objectName(), text).arg(need).arg(room.width());
        else if (right > e->window()->width())
            cut << QStringLiteral("%1 \"%2\" ends at %3, past the window's %4")
                       .arg(e->objectName(), text).arg(right).arg(e->window()->width());
    }
    return cut;
}
