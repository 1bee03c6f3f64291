/*
 * Inspects a live Qt window for text that lacks room, is cut, has poor contrast or writes amounts
 * badly, and returns each problem as a message. LookAt builds a TWalk, whose constructor grabs the
 * window's image once, then Walk visits each visible child that is not covered and sends it to a
 * checker for its type. That checker compares the pixels the text needs with the room the style
 * gives it, and reads the grabbed picture to measure contrast. LookAtHiddenCharts calls Pictures
 * instead, which checks only hidden chart views and painted widgets for titles, repeated labels
 * and money formats. Every checker appends to the shared faults list through fault, and duplicates
 * are dropped at the end of each pass.
 */
#include "WindowChecks.h"

#include "ColourContrast.h"
#include "UiChartMenu.h"
#include "UiPaintedText.h"
#include "UiResultWidgets.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAreaSeries>
#include <QBarLegendMarker>
#include <QBarSet>
#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsTextItem>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QScrollBar>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>
#include <functional>

#include <functional>

namespace {

// Takes packed QRgb values so pixels read from the picture can be compared directly; the ratio it
// returns is tested against 3.0 below, and higher counts as better.
double contrast(QRgb a, QRgb b) { return TestColours::Contrast(QColor(a), QColor(b)); }

// The part of `w` inside all its parents (what scrolling leaves in sight), in its own coordinates.
QRect shown(const QWidget *w)
{
    // Walks up the parents, keeping offset at the parent's origin in w's coordinates and clipping
    // to each parent's size. Example: w is 60 wide at x 10 in a parent 50 wide, so offset is
    // (-10,0) and the result spans x 0..39.
    QRect r = w->rect();
    QPoint offset;
    // Stops at a window, so a top-level's own screen position never clips.
    for (const QWidget *p = w; p->parentWidget() && !p->isWindow(); p = p->parentWidget()) {
        offset -= p->pos();
        r &= QRect(offset, p->parentWidget()->size());
    }
    return r;
}

// Whether `w` is in sight, not under a page docked over it.
bool onTop(const QWidget *w)
{
    const QRect r = shown(w);
    if (r.isEmpty())
        return false;
    // Only the centre of the visible part is probed: w is on top if the deepest child there is w
    // or lies inside it, so a sibling docked over that point hides it.
    QWidget *top = w->window()->childAt(w->mapTo(w->window(), r.center()));
    return top && (top == w || w->isAncestorOf(top));
}

// Looks at one window as it is on screen: its picture, and the room of each text.
class TWalk {
public:
    TWalk(QWidget *window, const QString &where) : m_window(window), m_where(where)
    {
        // The picture is taken once, so the window must be laid out and painted before a TWalk is
        // made, and later changes are not seen. RGB32 lets the checks mask pixels with 0xffffff.
        m_picture = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Messages read "where: name \"text\" what", built by fault and open to the caller.
    QStringList faults;
    const QImage &Picture() const { return m_picture; }

    void Walk()
    {
        // findChildren is recursive; widgets belonging to another window, hidden, or covered and
        // scrolled away are skipped.
        for (QWidget *w : m_window->findChildren<QWidget *>()) {
            if (!w->isVisible() || w->window() != m_window || !onTop(w))
                continue;
            // Each widget takes the first branch its type matches; only read-only text editors are
            // checked.
            if (auto *l = qobject_cast<QLabel *>(w))
                label(l);
            else if (auto *b = qobject_cast<QPushButton *>(w))
                button(b, QStyle::SE_PushButtonContents);
            else if (auto *c = qobject_cast<QCheckBox *>(w)) {
                button(c, QStyle::SE_CheckBoxContents);
                indicator(c, QStyle::SE_CheckBoxIndicator);
            } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
                button(r, QStyle::SE_RadioButtonContents);
                indicator(r, QStyle::SE_RadioButtonIndicator);
            } else if (auto *t = qobject_cast<QToolButton *>(w))
                toolButton(t);
            else if (auto *e = qobject_cast<QLineEdit *>(w))
                lineEdit(e);
            else if (auto *cb = qobject_cast<QComboBox *>(w))
                combo(cb);
            else if (auto *tb = qobject_cast<QTabBar *>(w))
                tabs(tb);
            else if (auto *g = qobject_cast<QGroupBox *>(w))
                group(g);
            else if (auto *h = qobject_cast<QHeaderView *>(w))
                header(h);
            else if (auto *v = qobject_cast<QChartView *>(w))
                chart(v);
            else if (auto *bar = qobject_cast<QToolBar *>(w))
                toolbar(bar);
            else if (auto *pt = qobject_cast<QPlainTextEdit *>(w); pt && pt->isReadOnly())
                textBox(pt, pt->document(), [pt](const QTextCursor &c) { return pt->cursorRect(c); });
            else if (auto *te = qobject_cast<QTextEdit *>(w); te && te->isReadOnly())
                textBox(te, te->document(), [te](const QTextCursor &c) { return te->cursorRect(c); });
            // These are separate tests, not part of the chain above, so table views and widgets
            // that also derive from TPaintedTexts get these checks too. dynamic_cast finds the
            // interface on any widget class.
            if (auto *tv = qobject_cast<QTableView *>(w))
                cells(tv);
            if (auto *p = dynamic_cast<const TPaintedTexts *>(w))
                painted(w, *p);
        }
        // The same widget can give identical messages, for example one per repeated label.
        faults.removeDuplicates();
    }
    // The charts the window keeps out of sight to picture them in a report, as
    // last pictured: their axes and figures as the report prints them.
    void Pictures()
    {
        for (QChartView *v : m_window->findChildren<QChartView *>()) {
            // Only views kept out of sight are checked here; visible ones are handled by Walk.
            if (v->isVisible())
                continue;
            for (QGraphicsItem *item : v->scene()->items())
                if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible())
                    bareAmount(v, t->toPlainText().remove(QChar(0x200B)).trimmed(), v->chart()->title());
            axes(v);
        }
        // Hidden painted widgets get only the figure checks, since they are not in the grabbed
        // picture and room or contrast cannot be measured.
        for (QWidget *w : m_window->findChildren<QWidget *>())
            if (auto *p = dynamic_cast<const TPaintedTexts *>(w); p && !w->isVisible())
                figures(w, *p);
        faults.removeDuplicates();
    }

private:
    QWidget *m_window;
    QString m_where;
    QImage m_picture;

    QString name(const QWidget *w) const
    {
        // The widget's own object name, else the nearest named ancestor prefixed "in ", else its
        // class name.
        QString n = w->objectName();
        for (const QWidget *p = w->parentWidget(); n.isEmpty() && p; p = p->parentWidget())
            if (!p->objectName().isEmpty())
                n = QStringLiteral("in ") + p->objectName();
        return n.isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : n;
    }
    void fault(const QWidget *w, const QString &text, const QString &what)
    {
        // The text is cut to 60 characters to keep each message short.
        faults << QStringLiteral("%1: %2 \"%3\" %4").arg(m_where, name(w), text.left(60), what);
    }
    static int textWidth(const QFontMetrics &fm, const QString &text)
    {
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
        return widest;
    }
    void fits(const QWidget *w, const QString &text, int need, int room)
    {
        // One pixel of slack: a need of 101 fits a room of 100, and 102 does not.
        if (need > room + 1)
            fault(w, text, QStringLiteral("needs %1 px and has %2").arg(need).arg(room));
    }
    // The text's colour against the most common colour of its room, as drawn.
    void readable(const QWidget *w, const QString &text, QRect room)
    {
        // The room is moved from w's coordinates into the window's, then clipped to w's visible
        // part and to the picture.
        room = room.translated(w->mapTo(m_window, QPoint(0, 0)));
        room &= shown(w).translated(w->mapTo(m_window, QPoint(0, 0)));
        room &= m_picture.rect();
        // Rooms under 2 px in either direction are too small to judge and are skipped.
        if (room.width() < 2 || room.height() < 2)
            return;
        // Counts every colour in the room; the most frequent one is taken as the background, and
        // ties go to whichever the hash lists first.
        QHash<QRgb, int> counts;
        for (int y = room.top(); y <= room.bottom(); ++y)
            for (int x = room.left(); x <= room.right(); ++x)
                ++counts[m_picture.pixel(x, y) & 0xffffff];
        QRgb back = 0;
        int most = -1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > most)
                most = it.value(), back = it.key();
        // Starts at 1, so a room of one flat colour scores 1 and fails. Any single pixel of
        // contrasting colour can raise the score, so the text's own colour is found without
        // knowing it.
        double best = 1;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            best = std::max(best, contrast(it.key(), back));
        if (best < 3.0)
            fault(w, text, QStringLiteral("contrast %1:1 on %2").arg(best, 0, 'f', 2).arg(QColor(back).name()));
    }

    void label(QLabel *l)
    {
        const QString text = l->text();
        // Markdown labels are skipped.
        if (text.trimmed().isEmpty() || l->textFormat() == Qt::MarkdownText)
            return;
        // The room is the contents rect less the label's margin on each side.
        const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
        // AutoText counts as rich when Qt::mightBeRichText says so, the same test QLabel uses to
        // decide.
        const bool rich = l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QString plain = text;
        if (rich) {
            // The HTML is laid out in the label's font with no document margin; its plain text is
            // used in messages and the contrast check.
            QTextDocument doc;
            doc.setDefaultFont(l->font());
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            plain = doc.toPlainText();
            if (l->wordWrap()) {
                // Wrapped rich text is laid out at the room's width and must not exceed its height
                // by more than 1 px.
                doc.setTextWidth(cr.width());
                if (doc.size().height() > cr.height() + 1)
                    fault(l, plain, QStringLiteral("wraps to %1 px high in %2").arg(int(doc.size().height())).arg(cr.height()));
            } else {
                // Unwrapped rich text needs its ideal width, rounded up.
                fits(l, plain, int(std::ceil(doc.idealWidth())), cr.width());
            }
        } else {
            const QFontMetrics fm(l->font());
            if (l->wordWrap()) {
                // Wrapped plain text uses the label's own heightForWidth at the full contents
                // width, compared with the contents height.
                const int h = l->heightForWidth(l->contentsRect().width());
                if (h > l->contentsRect().height() + 1)
                    fault(l, text, QStringLiteral("wraps to %1 px high in %2").arg(h).arg(l->contentsRect().height()));
            } else {
                // Width is the widest line plus the indent; a negative indent counts as 0.
                fits(l, text, textWidth(fm, text) + std::max(0, l->indent()), cr.width());
                // Lines are counted by newlines, with 2 px of slack in height. Example: font
                // height 16 and two lines need 32, which passes in a room 30 high.
                const int lines = int(text.count(QLatin1Char('\n'))) + 1;
                if (fm.height() * lines > cr.height() + 2)
                    fault(l, text, QStringLiteral("needs %1 px high and has %2").arg(fm.height() * lines).arg(cr.height()));
            }
        }
        // Contrast is measured over the margin-reduced room.
        readable(l, plain, cr);
    }
    void button(QAbstractButton *b, QStyle::SubElement contents)
    {
        if (b->text().isEmpty())
            return;
        // The option copies what the button paints, so subElementRect returns the content rect the
        // style uses; the default-button flag can change that rect in some styles.
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (auto *p = qobject_cast<QPushButton *>(b))
            if (p->isDefault() || p->autoDefault())
                opt.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = b->style()->subElementRect(contents, &opt, b);
        // Mnemonic ampersands are not drawn, so they are removed before measuring.
        const QString text = QString(b->text()).remove(QLatin1Char('&'));
        int need = textWidth(b->fontMetrics(), text);
        // An icon adds its width and a 4 px gap.
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
        fits(b, text, need, room.width());
        // The rect is inset by 1 px so the button's edge stays out of the colour count.
        readable(b, text, room.adjusted(1, 1, -1, -1));
    }
    // A check box's or radio button's mark, ticked or not, against the colour around it.
    void indicator(QAbstractButton *b, QStyle::SubElement element)
    {
        QStyleOptionButton opt;
        opt.initFrom(b);
        const QPoint at = b->mapTo(m_window, QPoint(0, 0));
        // The mark's rect is moved into window coordinates.
        const QRect mark = b->style()->subElementRect(element, &opt, b).translated(at);
        // The mark is only judged when all of it is visible and inside the picture.
        if (!(shown(b).translated(at) & m_picture.rect()).contains(mark))
            return; // partly out of sight
        // The mark may touch its button's edge: the ring round it lies in the parent.
        const QWidget *parent = b->parentWidget();
        // A 2 px ring around the mark, clipped to the parent's visible part, supplies the
        // surrounding colour.
        const QRect around = mark.adjusted(-2, -2, 2, 2)
                             & shown(parent).translated(parent->mapTo(m_window, QPoint(0, 0))) & m_picture.rect();
        QHash<QRgb, int> ring;
        for (int y = around.top(); y <= around.bottom(); ++y)
            for (int x = around.left(); x <= around.right(); ++x)
                if (!mark.contains(x, y))
                    ++ring[m_picture.pixel(x, y) & 0xffffff];
        // The background is the most common colour of the ring, with the mark's own pixels left
        // out.
        QRgb back = 0;
        int most = -1;
        for (auto it = ring.cbegin(); it != ring.cend(); ++it)
            if (it.value() > most)
                most = it.value(), back = it.key();
        // The score is the best contrast of any pixel inside the mark against that background,
        // whether the mark is ticked or not.
        double best = 1;
        for (int y = mark.top(); y <= mark.bottom(); ++y)
            for (int x = mark.left(); x <= mark.right(); ++x)
                best = std::max(best, contrast(m_picture.pixel(x, y) & 0xffffff, back));
        if (best < 3.0)
            fault(b, b->text(),
                  QStringLiteral("%1 mark contrast %2:1 on %3")
                      .arg(b->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked"))
                      .arg(best, 0, 'f', 2)
                      .arg(QColor(back).name()));
    }
    void toolButton(QToolButton *t)
    {
        // Icon-only and empty tool buttons show no text to check.
        if (t->text().isEmpty() || t->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
        const QString text = QString(t->text()).remove(QLatin1Char('&'));
        // 6 px is allowed for padding; the icon counts only when it sits beside the text. The room
        // is the full button width, since no style sub-rect is asked for.
        int need = textWidth(t->fontMetrics(), text) + 6;
        if (!t->icon().isNull() && t->toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            need += t->iconSize().width() + 4;
        fits(t, text, need, t->width());
        // Inset by 2 px to keep the button's frame out of the colour count.
        readable(t, text, t->rect().adjusted(2, 2, -2, -2));
    }
    void lineEdit(QLineEdit *e)
    {
        // displayText is what is drawn, so a password echo is measured as shown.
        const QString text = e->displayText();
        if (text.isEmpty())
            return;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        // The frame width is taken from the style only when the edit has a frame, then the edit's
        // text margins are removed.
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        QRect room = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
        room.adjust(2, 0, -2, 0); // the edit's own margin
        fits(e, text, e->fontMetrics().horizontalAdvance(text), room.width());
        readable(e, text, room);
    }
    void combo(QComboBox *c)
    {
        // Editable combos are skipped; their edit field is a QLineEdit child that the walk finds
        // on its own.
        if (c->isEditable() || c->currentText().isEmpty())
            return;
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        // Marked non-editable so the style gives the rect of the drawn current text.
        opt.editable = false;
        opt.frame = c->hasFrame();
        const QRect room = c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        fits(c, c->currentText(), c->fontMetrics().horizontalAdvance(c->currentText()), room.width());
        readable(c, c->currentText(), room);
    }
    void tabs(QTabBar *bar)
    {
        for (int i = 0; i < bar->count(); ++i) {
            // Hidden tabs and tabs with blank text are skipped.
            if (!bar->isTabVisible(i) || bar->tabText(i).trimmed().isEmpty())
                continue;
            const QString text = QString(bar->tabText(i)).remove(QLatin1Char('&'));
            const QRect r = bar->tabRect(i);
            // A tab outside the bar is a fault only when there are no scroll buttons; either way
            // it is not measured.
            if (!bar->rect().contains(r)) {
                if (!bar->usesScrollButtons()) // else its arrows bring it in, as a scroll bar would
                    fault(bar, text, QStringLiteral("tab is out of sight"));
                continue;
            }
            // A tab needs its text, the style's horizontal tab spacing, and the icon with a 4 px
            // gap if it has one.
            const int need = textWidth(bar->fontMetrics(), text)
                             + bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar)
                             + (bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width() + 4);
            fits(bar, text, need, r.width());
            // Inset by 4 px to keep the tab's frame out of the colour count.
            readable(bar, text, r.adjusted(4, 4, -4, -4));
        }
    }
    void toolbar(QToolBar *bar)
    {
        // The toolbar's extension button appears only when some tools do not fit, so its being
        // visible is the fault.
        auto *more = bar->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        if (more && more->isVisible())
            fault(bar, bar->windowTitle(), QStringLiteral("keeps tools behind \u00bb"));
    }
    void group(QGroupBox *g)
    {
        if (g->title().isEmpty())
            return;
        const QString text = QString(g->title()).remove(QLatin1Char('&'));
        // The title needs its text width plus 16 px, against the box's whole width.
        fits(g, text, g->fontMetrics().horizontalAdvance(text) + 16, g->width());
        // The option mirrors the box's title, alignment, check box and flat state, so the style
        // returns the label rect it draws into.
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        readable(g, text, g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g));
    }
    // Whether `bar` is there to bring in what lies beyond its view's edge.
    static bool scrolls(const QScrollBar *bar) { return bar && bar->isVisible() && bar->maximum() > bar->minimum(); }
    void header(QHeaderView *h)
    {
        QAbstractItemModel *m = h->model();
        if (!m)
            return;
        const bool across = h->orientation() == Qt::Horizontal;
        const auto *view = qobject_cast<const QAbstractScrollArea *>(h->parentWidget());
        // The bar that can reach a cut section is the owning scroll area's bar along the header's
        // direction.
        const QScrollBar *bar = !view ? nullptr : across ? view->horizontalScrollBar() : view->verticalScrollBar();
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const QWidget *port = h->viewport();
        // The header's length in its own direction: width across, height down.
        const int length = across ? port->width() : port->height();
        for (int s = 0; s < h->count(); ++s) {
            // Hidden and zero-size sections are skipped.
            if (h->isSectionHidden(s) || h->sectionSize(s) == 0)
                continue;
            const QString text = m->headerData(s, h->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const int at = h->sectionViewportPosition(s), size = h->sectionSize(s);
            // A section that runs past either end of the viewport is a fault only when no scroll
            // bar can bring it in; otherwise it is not measured.
            if (at < 0 || at + size > length) {
                if (!scrolls(bar))
                    fault(h, text, QStringLiteral("is cut at the edge of its grid, with no scroll bar to bring it in"));
                continue; // else scrolled, not cut
            }
            QFont f = h->font();
            // A font from the model's FontRole overrides the header's font.
            if (const QVariant fv = m->headerData(s, h->orientation(), Qt::FontRole); fv.isValid())
                f = fv.value<QFont>();
            // The section's room spans the viewport's full depth across the header.
            const QRect room = across ? QRect(at, 0, size, port->height()) : QRect(0, at, port->width(), size);
            fits(h, text, textWidth(QFontMetrics(f), text) + 2 * margin, room.width());
            // Section positions are viewport coordinates, so contrast is read through the viewport
            // widget.
            readable(port, text, room.adjusted(margin, 1, -margin, -1));
        }
    }
    void cells(QTableView *v)
    {
        QAbstractItemModel *m = v->model();
        if (!m || !v->viewport()->isVisible())
            return;
        // Padding on each side is the style's focus-frame margin plus 1 px.
        const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        const QRect port = v->viewport()->rect();
        // A grid's fixed rows and columns are views laid over it: a cell they cut at their own
        // edge, the grid beneath shows; one cut at the grid's edge its scroll bars must reach.
        const QAbstractScrollArea *grid = v;
        // When the table's parent is a scroll area, that parent is the grid being scrolled, and
        // this table is a fixed part laid over it.
        if (auto *owner = qobject_cast<const QAbstractScrollArea *>(v->parentWidget()))
            grid = owner;
        // Maps this table's viewport coordinates into the grid's viewport coordinates.
        const QPoint toGrid = v->viewport()->mapTo(grid, QPoint(0, 0)) - grid->viewport()->pos();
        const QRect gridPort = grid->viewport()->rect();
        // r0 is the row at the top pixel, clamped to 0. r1 is the row at the bottom pixel, or the
        // last row when the rows end above it. Example: rows 30 px high in a 200 px viewport at
        // the top give rows 0 to 6.
        const int r0 = std::max(0, v->rowAt(0)), r1 = v->rowAt(port.height() - 1) < 0 ? m->rowCount() - 1 : v->rowAt(port.height() - 1);
        for (int r = r0; r <= r1 && r < m->rowCount(); ++r) {
            if (v->isRowHidden(r))
                continue;
            // Every column is scanned; those out of view fail the containment test below and go to
            // the cut check.
            for (int c = 0; c < m->columnCount(); ++c) {
                if (v->isColumnHidden(c))
                    continue;
                const QModelIndex i = m->index(r, c);
                const QRect rect = v->visualRect(i);
                const QString text = i.data(Qt::DisplayRole).toString();
                if (rect.isEmpty() || text.isEmpty())
                    continue;
                // A cell not wholly in the viewport is judged only at the grid's edges, in each
                // direction where that grid has no usable scroll bar.
                if (!port.contains(rect)) {
                    const QRect inGrid = rect.translated(toGrid);
                    const bool acrossCut = inGrid.left() < gridPort.left() || inGrid.right() > gridPort.right();
                    const bool downCut = inGrid.top() < gridPort.top() || inGrid.bottom() > gridPort.bottom();
                    if ((acrossCut && !scrolls(grid->horizontalScrollBar())) || (downCut && !scrolls(grid->verticalScrollBar())))
                        fault(v, text, QStringLiteral("cell %1,%2 is cut at the edge of its grid, with no scroll bar to bring it in")
                                           .arg(c).arg(r));
                    continue; // else scrolled, not cut (or shown by the grid beneath)
                }
                QFont f = v->font();
                if (const QVariant fv = i.data(Qt::FontRole); fv.isValid())
                    f = fv.value<QFont>();
                const QFontMetrics fm(f);
                const int lines = int(text.count(QLatin1Char('\n'))) + 1;
                // With the grid shown, the 1 px rule at the cell's right and foot is taken out of
                // its room.
                const int rule = v->showGrid() ? 1 : 0; // the line at the cell's right and foot
                // Width has no slack beyond the padding; height allows 2 px, as for labels.
                if (textWidth(fm, text) + 2 * margin > rect.width() - rule || fm.height() * lines > rect.height() - rule + 2)
                    fault(v, text, QStringLiteral("cell %1,%2 needs %3x%4 px and has %5x%6")
                                       .arg(c).arg(r).arg(textWidth(fm, text) + 2 * margin).arg(fm.height() * lines)
                                       .arg(rect.width()).arg(rect.height()));
                // Cell rects are viewport coordinates, so contrast is read through the viewport.
                readable(v->viewport(), text, rect.adjusted(margin, 1, -margin, -1));
            }
        }
    }
    // A read-only text box shows whole lines: none cut at its foot or head, unless it is a
    // document to scroll through (its scroll bar has room for the arrows and a handle).
    void textBox(QAbstractScrollArea *box, const QTextDocument *doc, const std::function<QRect(const QTextCursor &)> &lineAt)
    {
        // Empty documents are skipped.
        if (doc->isEmpty())
            return;
        const QScrollBar *bar = box->verticalScrollBar();
        // A scrolling box is let off when its bar can hold two arrows, each taken as square, plus
        // the minimum slider. Example: a bar 16 wide with a 20 px minimum needs 52 px.
        if (scrolls(bar) && bar->height() >= 2 * bar->width() + bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar))
            return;
        const QRect port = box->viewport()->rect();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (!b.isVisible())
                continue;
            // A block counts as at least one line, including one with no layout yet.
            const int count = b.layout() ? std::max(1, b.layout()->lineCount()) : 1;
            for (int l = 0; l < count; ++l) {
                // A cursor at each line's start gives that line's rect in viewport coordinates
                // through the caller's lineAt.
                QTextCursor at(b);
                if (b.layout() && l < b.layout()->lineCount())
                    at.setPosition(b.position() + b.layout()->lineAt(l).textStart());
                const QRect line = lineAt(at);
                // Lines start below the viewport from here on, so the check can stop.
                if (line.top() > port.bottom())
                    return;
                // A line that overlaps the viewport but crosses its top or foot is cut; only the
                // first such line is reported.
                if (line.bottom() >= port.top() && (line.top() < port.top() || line.bottom() > port.bottom())) {
                    fault(box, b.text(), QStringLiteral("is a line cut at the edge of a text box %1 px high (lines of %2 px)")
                                              .arg(port.height()).arg(line.height()));
                    return;
                }
            }
        }
    }
    void chart(QChartView *view)
    {
        QChart *chart = view->chart();
        // Every visible text item in the scene, including axis labels and titles, is checked.
        for (QGraphicsItem *item : view->scene()->items()) {
            auto *t = dynamic_cast<QGraphicsTextItem *>(item);
            if (!t || !t->isVisible())
                continue;
            const QString text = t->toPlainText().remove(QChar(0x200B)); // the spacer that keeps blank labels distinct
            if (text.trimmed().isEmpty())
                continue;
            // The item's scene bounds are mapped into view coordinates.
            const QRect r = view->mapFromScene(t->sceneBoundingRect()).boundingRect();
            bareAmount(view, text.trimmed(), chart->title());
            // An ellipsis means the chart shortened the label; otherwise the label must lie within
            // the view, allowing 1 px.
            if (text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026)))
                fault(view, text, QStringLiteral("is cut short (chart \"%1\")").arg(chart->title()));
            else if (!view->rect().adjusted(-1, -1, 1, 1).contains(r))
                fault(view, text, QStringLiteral("runs off the chart \"%1\"").arg(chart->title()));
            readable(view, text, r);
        }
        // A legend names only what is drawn.
        if (chart->legend()->isVisible())
            for (QLegendMarker *m : chart->legend()->markers())
                if (m->isVisible() && !drawsSomething(m))
                    fault(view, m->label(), QStringLiteral("is in the legend with nothing drawn (chart \"%1\")").arg(chart->title()));
        // Visible charts get the same axis checks as hidden ones.
        axes(view);
    }
    // Each axis says what it counts, with no label twice, money as the grids write it.
    void axes(QChartView *view)
    {
        QChart *chart = view->chart();
        for (QAbstractAxis *a : chart->axes()) {
            // Axes whose labels are hidden are skipped.
            if (!a->isVisible() || !a->labelsVisible())
                continue;
            // Every axis says what it counts.
            if (a->titleText().trimmed().isEmpty())
                fault(view, chart->title(), QStringLiteral("has an axis with no title"));
            QStringList labels;
            // Category axes report the labels they were given.
            if (auto *c = qobject_cast<QCategoryAxis *>(a)) { // a value axis that writes labels of its own
                labels = c->categoriesLabels();
            } else if (auto *v = qobject_cast<QValueAxis *>(a)) {
                // Value-axis labels are rebuilt from the label format, "%g" by default. Example:
                // min 0, max 4000000 and 5 ticks give "0", "1e+06" and on up, which the money
                // check then rejects.
                const QByteArray format = v->labelFormat().isEmpty() ? QByteArrayLiteral("%g") : v->labelFormat().toLatin1();
                for (int k = 0; k < v->tickCount(); ++k) {
                    // Ticks are evenly spaced; max(1, ...) keeps a single tick from dividing by
                    // zero.
                    const double x = v->min() + (v->max() - v->min()) * k / std::max(1, v->tickCount() - 1);
                    // Any 'd' or 'i' in the format makes the value be rounded and passed as an
                    // int.
                    labels << (format.contains('d') || format.contains('i') ? QString::asprintf(format.constData(), int(std::lround(x)))
                                                                              : QString::asprintf(format.constData(), x));
                }
            } else if (auto *c = qobject_cast<QBarCategoryAxis *>(a)) {
                for (const QString &s : c->categories())
                    labels << QString(s).remove(QChar(0x200B)).trimmed();
                // Blank categories are dropped so they do not count as repeats.
                labels.removeAll(QString());
            }
            money(view, a, labels);
            // An axis whose ticks say the same thing twice tells nothing.
            const int n = int(labels.size());
            // Any duplicate shrinks the list, so the axis repeats a label.
            labels.removeDuplicates();
            if (labels.size() < n)
                fault(view, labels.join(QLatin1Char(' ')),
                      QStringLiteral("axis repeats its labels (chart \"%1\")").arg(chart->title()));
        }
    }
    // An axis counts money where its chart says so or its title counts dollars; then every
    // label reads as the grids write money: "$4,000,000", "-$200,000", or in thousands of
    // dollars (the title says "$'000s") "4,000".
    void money(QChartView *view, QAbstractAxis *a, const QStringList &labels)
    {
        // The owning TResultChart, if there is one, says how this axis writes amounts; otherwise
        // the axis counts as plain.
        const auto *owner = qobject_cast<const TResultChart *>(view->parentWidget());
        const TAxisAmounts said = owner ? owner->AxisAmounts(a->orientation()) : TAxisAmounts::Plain;
        const bool thousands = said == TAxisAmounts::Thousands || a->titleText().contains(QLatin1String("$'000"));
        // Axes that are neither declared money nor titled with '$' are not checked.
        if (!thousands && said != TAxisAmounts::Dollars && !a->titleText().contains(QLatin1Char('$')))
            return;
        // Whole dollars only, with commas every three digits: "-$200,000" matches, while "$200000"
        // and "$1.5" do not.
        static const QRegularExpression dollars(QStringLiteral("^-?\\$\\d{1,3}(,\\d{3})*$"));
        static const QRegularExpression inThousands(QStringLiteral("^-?\\d{1,3}(,\\d{3})*$"));
        const QString chart = view->chart()->title();
        // Fewer than two labels leave a money axis with nothing to read.
        if (labels.size() < 2)
            fault(view, a->titleText(),
                  QStringLiteral("is a money axis with %1 amounts (chart \"%2\")").arg(labels.size()).arg(chart));
        for (const QString &l : labels)
            if (!(thousands ? inThousands : dollars).match(l).hasMatch())
                fault(view, l,
                      QStringLiteral("is not money as the grids write it, on the axis \"%1\" (chart \"%2\")")
                          .arg(a->titleText(), chart));
    }
    // No figure of a painted widget is written bare, and those of a painted chart
    // (its value axis, the amounts over its bars) are money as the grids write it.
    void figures(const QWidget *w, const TPaintedTexts &p)
    {
        // Only a TPaintedChart has its figures held to the dollar format; other painted widgets
        // get only the bare-amount test.
        const auto *chart = dynamic_cast<const TPaintedChart *>(w);
        // A figure is text made only of signs, '$', digits, commas, dots and spaces, with at least
        // one digit. On a painted chart "1,200" fails and "$1,200" passes.
        static const QRegularExpression figure(QStringLiteral("^[-+\\x{2212}$\\d,.\\s]*\\d[-+\\x{2212}$\\d,.\\s]*$"));
        static const QRegularExpression dollars(QStringLiteral("^-?\\$\\d{1,3}(,\\d{3})*$"));
        for (const TPaintedText &t : p.PaintedTexts()) {
            const QString text = t.text.trimmed();
            bareAmount(w, text, chart ? chart->ChartTitle() : name(w));
            if (chart && figure.match(text).hasMatch() && !dollars.match(text).hasMatch())
                fault(w, text,
                      QStringLiteral("is not money as the grids write it (chart \"%1\")").arg(chart->ChartTitle()));
        }
    }
    // No amount is written bare: "6000000" or "6e+06" in place of money.
    void bareAmount(const QWidget *w, const QString &text, const QString &chart)
    {
        // Bare means five or more digits with no commas, with an optional sign, '$' or decimals,
        // or else exponent form. "$12000" and "6e+06" are bare, while "$12,000" and "1234" are
        // not.
        static const QRegularExpression bare(
            QStringLiteral("^[-\\x{2212}]?\\$?\\d{5,}(\\.\\d+)?$|^-?\\d+(\\.\\d+)?e[-+]?\\d+$"));
        if (bare.match(text).hasMatch())
            fault(w, text, QStringLiteral("is an amount written bare (chart \"%1\")").arg(chart));
    }
    // Whether the series (or bar set) of a legend entry leaves a mark on the plot.
    static bool drawsSomething(QLegendMarker *m)
    {
        // A marker with no series, or a hidden one, draws nothing.
        if (!m->series() || !m->series()->isVisible())
            return false;
        // A bar set draws something if any of its values is non-zero.
        if (auto *b = qobject_cast<QBarLegendMarker *>(m)) {
            for (int k = 0; k < b->barset()->count(); ++k)
                if (b->barset()->at(k) != 0)
                    return true;
            return false;
        }
        // An area draws something if it has at least two upper points and some upper y differs
        // from the lower y, taking 0 where the lower series is missing or shorter.
        if (auto *a = qobject_cast<QAreaSeries *>(m->series())) {
            const QList<QPointF> up = a->upperSeries()->points();
            const QList<QPointF> low = a->lowerSeries() ? a->lowerSeries()->points() : QList<QPointF>();
            for (qsizetype k = 0; k < up.size() && up.size() >= 2; ++k)
                if (up[k].y() != (k < low.size() ? low[k].y() : 0.0))
                    return true;
            return false;
        }
        // Scatter is tested before the general XY case, since it is also an XY series: one point
        // is enough to show.
        if (auto *sc = qobject_cast<QScatterSeries *>(m->series()))
            return sc->count() > 0;
        if (auto *l = qobject_cast<QXYSeries *>(m->series()))
            return l->count() >= 2; // one point is no line
        // Any other series type is taken as drawn.
        return true;
    }
    void painted(QWidget *w, const TPaintedTexts &p)
    {
        // Visible painted widgets get the figure checks too, then room and contrast for each text.
        figures(w, p);
        for (const TPaintedText &t : p.PaintedTexts()) {
            if (t.text.trimmed().isEmpty())
                continue;
            const QFontMetrics fm(t.font);
            // The rect the text needs when laid out in its room with its own flags; width allows 1
            // px, height 2 px.
            const QRect need = fm.boundingRect(t.room.toAlignedRect(), t.flags, t.text);
            if (need.width() > t.room.width() + 1 || need.height() > t.room.height() + 2)
                fault(w, t.text, QStringLiteral("needs %1x%2 px and has %3x%4")
                                     .arg(need.width()).arg(need.height()).arg(int(t.room.width())).arg(int(t.room.height())));
            else if (!w->rect().contains(need))
                fault(w, t.text, QStringLiteral("runs off the widget"));
            // Contrast is read over the part of the needed rect that lies inside the room.
            readable(w, t.text, need & t.room.toAlignedRect());
        }
    }
};

} // namespace

// Exposes the on-top test so tests can check that a widget is in sight.
bool OnTop(const QWidget *w) { return onTop(w); }

// One pass over the visible window; returns its messages with the picture they were judged on.
TWindowLook LookAt(QWidget *window, const QString &where)
{
    TWalk walk(window, where);
    walk.Walk();
    return {walk.faults, walk.Picture()};
}

// Only hidden charts and painted widgets are checked; the grabbed picture is not returned.
QStringList LookAtHiddenCharts(QWidget *window, const QString &where)
{
    TWalk walk(window, where);
    walk.Pictures();
    return walk.faults;
}
