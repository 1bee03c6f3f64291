// Qt's PDF document behind the PDF viewer's engine interface, drawn by a view
// of our own: the PDF view of this Qt version can neither turn pages nor show
// hits or a selection.
#include "PdfViewerEngine.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfSelection>
#include <QPointer>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

// Puts a QPdfDocument and a QPdfPageNavigator behind the viewer engine interface and draws the
// pages in a scroll area of its own. TPageView passes its paint, resize, scroll and mouse events
// to the engine. The engine lays the pages out top to bottom as unscrolled rectangles in m_pages,
// renders and caches their images, and paints find hits and the selection over them. pageTransform
// maps page points to viewport pixels and links hits, drags and navigator jumps to the screen. The
// navigator holds the current page and the back and forward history, while m_scrolling marks
// scrolls the engine makes itself so that scrolled() leaves the current page alone.
constexpr int kMargin = 6;   // around the pages
constexpr int kSpacing = 10; // between them

class TQtPdfEngine;

// The scroll area that shows the pages; what it draws and how it reacts is the engine's.
class TPageView final : public QAbstractScrollArea {
public:
    explicit TPageView(QWidget *parent) : QAbstractScrollArea(parent)
    {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn); // fitting the width cannot make it come and go
        setFocusPolicy(Qt::StrongFocus);
        horizontalScrollBar()->setSingleStep(20);
        verticalScrollBar()->setSingleStep(20);
    }
    TQtPdfEngine *engine = nullptr; // null once the engine is gone

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override
    {
        // The view's own actions make up the menu; with none, no menu opens.
        if (!actions().isEmpty())
            QMenu::exec(actions(), e->globalPos(), nullptr, this);
    }
};

// The view is created on the given parent, and the document and navigator are children of the
// view, so Qt deletes them with it; the QPointer members turn null if that happens first.
class TQtPdfEngine final : public TPdfViewerEngine {
public:
    // Every connection uses the view as its context, so the lambdas capturing this stop when the
    // view is destroyed.
    explicit TQtPdfEngine(QWidget *parent) : m_view(new TPageView(parent))
    {
        m_view->engine = this;
        m_document = new QPdfDocument(m_view); // goes with the view
        m_nav = new QPdfPageNavigator(m_view);
        SetTool(TTool::Select);
        // A jump made through the navigator scrolls to the link's page and location; a null
        // location means the page's top.
        QObject::connect(m_nav, &QPdfPageNavigator::jumped, m_view,
                         [this](const QPdfLink &to) { scrollTo(to.page(), to.location()); });
        QObject::connect(m_nav, &QPdfPageNavigator::currentPageChanged, m_view, [this] { changed(); });
        QObject::connect(m_nav, &QPdfPageNavigator::backAvailableChanged, m_view, [this] { changed(); });
        QObject::connect(m_nav, &QPdfPageNavigator::forwardAvailableChanged, m_view, [this] { changed(); });
        // A new page count makes the page rectangles stale, so they are rebuilt.
        QObject::connect(m_document, &QPdfDocument::pageCountChanged, m_view, [this] {
            relayout();
            changed();
        });
    }
    // The view can outlive the engine: clearing its back pointer and cutting the lambdas that
    // capture this keep later events and signals from reaching a deleted engine.
    ~TQtPdfEngine() override
    {
        if (m_view) {
            m_view->engine = nullptr;
            QObject::disconnect(m_nav, nullptr, m_view, nullptr);
            QObject::disconnect(m_document, nullptr, m_view, nullptr);
        }
    }

    QWidget *Widget() override { return m_view; }
    QPdfDocument *Document() override { return m_document; }

    bool Load(const QString &fileName) override
    {
        // Closing first drops the old document's rotation, selection, hits and cached text boxes.
        Close();
        if (m_document->load(fileName) != QPdfDocument::Error::None) {
            m_document->close();
            return false;
        }
        relayout();
        // Cleared so Back cannot lead to a page of the previous document.
        ClearHistory();
        // A null location goes to the page top; for page 0, whose top is kMargin, the vertical bar
        // ends at 0.
        scrollTo(0, {});
        return true;
    }
    void Close() override
    {
        m_document->close();
        m_rotation = 0;
        m_selection.clear();
        m_hits.clear();
        m_hit = -1;
        m_textBounds.clear();
        // With no pages, layOut empties m_pages and sets both scroll ranges to 0.
        relayout();
        changed();
    }
    int PageCount() override { return m_document->pageCount(); }

    int CurrentPage() override { return m_nav->currentPage(); }
    // Out-of-range pages are clamped: with 12 pages, GoToPage(20) jumps to page 11, and nothing
    // happens when the document has no pages.
    void GoToPage(int page) override
    {
        const int count = PageCount();
        if (count > 0)
            m_nav->jump(std::clamp(page, 0, count - 1), {}, m_nav->currentZoom());
    }
    void ClearHistory() override { m_nav->clear(); }
    void Back() override { m_nav->back(); }
    void Forward() override { m_nav->forward(); }
    bool BackAvailable() override { return m_nav->backAvailable(); }
    bool ForwardAvailable() override { return m_nav->forwardAvailable(); }

    void SetZoomMode(TZoom mode) override
    {
        m_zoomMode = mode;
        // The part of the current page at the top of the view stays there after the refit.
        relayoutKeepingPlace();
    }
    TZoom ZoomMode() override { return m_zoomMode; }
    double ZoomFactor() override { return m_zoom; }
    void SetZoomFactor(double factor) override
    {
        // In Custom mode layOut keeps m_zoom as given instead of fitting it to the view.
        m_zoomMode = TZoom::Custom;
        m_zoom = factor;
        relayoutKeepingPlace();
    }
    void Rotate(int quarters) override
    {
        // Kept in 0..3 for negative turns too: from 0, Rotate(-1) gives (-1 % 4 + 4) % 4 = 3.
        m_rotation = ((m_rotation + quarters) % 4 + 4) % 4;
        // pageImage re-renders only when the pixel size changes, and a half turn or a square page
        // keeps that size, so images in the old rotation must go.
        m_images.clear();
        relayout();
        scrollTo(CurrentPage(), {});
        changed();
    }
    // Reported in degrees, 0 to 270.
    int Rotation() override { return m_rotation * 90; }

    void SetTool(TTool tool) override
    {
        m_tool = tool;
        m_view->viewport()->setCursor(tool == TTool::Hand ? Qt::OpenHandCursor : Qt::IBeamCursor);
        changed();
    }
    TTool Tool() override { return m_tool; }
    void SelectAll() override
    {
        m_selection.clear();
        // Pages with no text add no entry, so m_selection may hold fewer entries than pages.
        for (int page = 0; page < PageCount(); ++page) {
            const QPdfSelection all = m_document->getAllText(page);
            if (all.isValid() && !all.text().isEmpty())
                m_selection << TPageSelection{page, all};
        }
        m_view->viewport()->update();
        changed();
    }
    void ClearSelection() override
    {
        m_selection.clear();
        m_view->viewport()->update();
        changed();
    }
    QString SelectedText() override
    {
        QStringList parts;
        for (const TPageSelection &s : m_selection)
            parts << QString(s.selection.text()).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return parts.join(QLatin1Char('\n'));
    }
    bool CopySelection() override
    {
        const QString text = SelectedText();
        // With nothing selected the clipboard is left untouched.
        if (text.isEmpty())
            return false;
        QGuiApplication::clipboard()->setText(text);
        return true;
    }

    int Find(const QString &text) override
    {
        m_hits.clear();
        m_hit = -1;
        // simplified() trims the query and makes each whitespace run one space, matching the
        // flattened page text in findOnPage; a query of only whitespace finds nothing but still
        // clears old hits.
        const QString wanted = text.simplified();
        for (int page = 0; !wanted.isEmpty() && page < PageCount(); ++page)
            findOnPage(page, wanted);
        m_view->viewport()->update();
        if (!m_hits.isEmpty()) {
            // The first hit on or after the current page is shown; if every hit lies before it,
            // the search wraps to the first hit.
            const auto from = std::find_if(m_hits.cbegin(), m_hits.cend(),
                                           [this](const THit &h) { return h.page >= CurrentPage(); });
            showHit(from == m_hits.cend() ? 0 : int(from - m_hits.cbegin()));
        }
        changed();
        return int(m_hits.size());
    }
    int FindNext(bool backwards) override
    {
        const int count = int(m_hits.size());
        if (count == 0)
            return -1;
        // Wraps both ways: with 5 hits and hit 0 shown, going backwards gives (-1 % 5 + 5) % 5 =
        // 4.
        showHit(((m_hit + (backwards ? -1 : 1)) % count + count) % count);
        changed();
        return m_hit;
    }
    int HitCount() override { return int(m_hits.size()); }
    int CurrentHit() override { return m_hit; }
    void ClearFind() override
    {
        m_hits.clear();
        m_hit = -1;
        m_view->viewport()->update();
        changed();
    }

    QRect PageRect(int page) override
    {
        // Viewport coordinates; pages out of range give an empty rectangle.
        return page >= 0 && page < m_pages.size() ? m_pages[page].translated(-scrollOffset()) : QRect();
    }
    QVector<QRectF> HitRects(int page) override
    {
        QVector<QRectF> rects;
        // An out-of-range page gets the identity transform, but no hit can belong to it.
        const QTransform t = pageTransform(page);
        for (const THit &h : std::as_const(m_hits))
            if (h.page == page)
                rects << t.mapRect(h.selection.boundingRectangle());
        return rects;
    }

    QString PageText(int page) override { return m_document->getAllText(page).text(); }

    // Each page is rendered to an image and drawn onto paper of its own size and orientation.
    void Print(QWidget *dialogParent) override
    {
        const int count = PageCount();
        if (count <= 0)
            return;
        QPrinter printer(QPrinter::HighResolution);
        // Set before the dialog so it opens on the first page's paper.
        printer.setPageLayout(paperOf(0));
        QPrintDialog dialog(&printer, dialogParent);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // Each page on the paper and in the orientation it was laid out for,
        // edge to edge: its margins are in the page itself.
        printer.setFullPage(true);
        printer.setPageLayout(paperOf(0));
        QPainter painter;
        if (!painter.begin(&printer))
            return;
        // Capped to keep the images small: a 1200 dpi printer renders at 300, so an A4 page of 595
        // × 842 points becomes 2479 × 3508 pixels.
        const int dpi = std::min(printer.resolution(), 300);
        for (int i = 0; i < count; ++i) {
            if (i > 0) {
                // A new layout set before newPage applies to the page that newPage starts.
                printer.setPageLayout(paperOf(i));
                printer.newPage();
            }
            const QSizeF points = m_document->pagePointSize(i);
            const QImage page = m_document->render(i, (points * dpi / 72.0).toSize());
            const QRect target = printer.paperRect(QPrinter::DevicePixel).toRect();
            // The image is drawn from the paper's top left, scaled to fit it with its aspect ratio
            // kept.
            painter.drawImage(QRect(target.topLeft(), page.size().scaled(target.size(), Qt::KeepAspectRatio)), page);
        }
        painter.end();
    }

    // The paper of a page of the document, in the page's orientation.
    QPageLayout paperOf(int page)
    {
        const QSizeF points = m_document->pagePointSize(page);
        // A page of 842 × 595 points is landscape, so the page size is given upright as 595 × 842
        // with the Landscape orientation.
        const bool landscape = points.width() > points.height();
        const QSizeF upright = landscape ? points.transposed() : points;
        return QPageLayout(QPageSize(upright, QPageSize::Point), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF());
    }

    // ---------------------------------------------------------------- the view's side

    void paint(QPaintEvent *e)
    {
        QPainter p(m_view->viewport());
        const QColor desk = m_view->palette().color(QPalette::Window).darker(125);
        p.fillRect(e->rect(), desk);
        // Images are rendered at device pixels and tagged with the ratio: a 400 × 566 page rect at
        // ratio 2 renders at 800 × 1132.
        const qreal dpr = m_view->devicePixelRatioF();
        // The pages drawn in this event, kept so the image cache can be pruned below.
        QVector<int> shown;
        for (int page = 0; page < m_pages.size(); ++page) {
            const QRect r = PageRect(page);
            if (!r.intersects(e->rect()))
                continue;
            shown << page;
            p.fillRect(r, Qt::white); // the engine leaves the paper transparent
            p.drawImage(r, pageImage(page, (QSizeF(r.size()) * dpr).toSize(), dpr));
            p.setPen(desk.darker(150));
            // With a one-pixel pen this frame lies one pixel outside the page on every side.
            p.drawRect(r.adjusted(-1, -1, 0, 0));
            const QTransform t = pageTransform(page);
            // The current hit gets a stronger orange than the other hits.
            for (int i = 0; i < m_hits.size(); ++i)
                if (m_hits[i].page == page)
                    fill(p, t, m_hits[i].selection,
                         i == m_hit ? QColor(255, 140, 0, 150) : QColor(255, 220, 0, 140));
            for (const TPageSelection &s : std::as_const(m_selection))
                if (s.page == page) {
                    QColor c = m_view->palette().color(QPalette::Highlight);
                    c.setAlpha(100);
                    fill(p, t, s.selection, c);
                }
        }
        // Pages scrolled far out of sight give their pictures back.
        if (m_images.size() > 8)
            for (auto it = m_images.begin(); it != m_images.end();)
                it = shown.contains(it.key()) ? std::next(it) : m_images.erase(it);
    }

    void resized()
    {
        // Custom zoom keeps its factor and only re-centres the pages and resets the scroll ranges;
        // the fitting modes refit and keep the reading place.
        if (m_zoomMode == TZoom::Custom)
            relayout();
        else
            relayoutKeepingPlace();
    }

    void scrolled()
    {
        m_view->viewport()->update();
        // Scrolls made by the engine itself leave the current page as the navigator holds it.
        if (m_scrolling || m_pages.isEmpty())
            return;
        // The page that fills most of the view is the current one.
        const QRect seen = m_view->viewport()->rect();
        // A later page must cover a strictly larger area, so ties go to the earlier page; if no
        // page shows at all, page 0 wins with area 0.
        int best = CurrentPage(), most = -1;
        for (int page = 0; page < m_pages.size(); ++page) {
            const QRect both = PageRect(page).intersected(seen);
            const int area = both.isEmpty() ? 0 : both.width() * both.height();
            if (area > most) {
                most = area;
                best = page;
            }
        }
        if (best != CurrentPage())
            m_nav->update(best, {}, m_zoom);
    }

    void pressed(QMouseEvent *e)
    {
        if (e->button() != Qt::LeftButton)
            return;
        // A click on the view takes keyboard focus.
        m_view->setFocus(Qt::MouseFocusReason);
        if (m_tool == TTool::Hand) {
            // The press position and scroll offset are kept so each move scrolls by the total
            // distance dragged.
            m_panFrom = e->position().toPoint();
            m_panScroll = scrollOffset();
            m_panning = true;
            m_view->viewport()->setCursor(Qt::ClosedHandCursor);
            return;
        }
        m_selection.clear();
        // A press off every page gives -1, and later moves then select nothing.
        m_dragPage = pageAt(e->position().toPoint());
        if (m_dragPage >= 0)
            m_dragStart = pageTransform(m_dragPage).inverted().map(e->position());
        m_view->viewport()->update();
        changed();
    }

    void moved(QMouseEvent *e)
    {
        if (!(e->buttons() & Qt::LeftButton))
            return;
        if (m_panning) {
            const QPoint by = e->position().toPoint() - m_panFrom;
            // The content follows the hand: dragging 30 pixels right moves the horizontal bar 30
            // back.
            m_view->horizontalScrollBar()->setValue(m_panScroll.x() - by.x());
            m_view->verticalScrollBar()->setValue(m_panScroll.y() - by.y());
            return;
        }
        if (m_dragPage < 0)
            return;
        // The selection stays on the page the drag began on.
        const QRectF page = PageRect(m_dragPage);
        // Clamped to the page, so a drag leaving the page ends on its edge.
        const QPointF at(std::clamp(e->position().x(), page.left(), page.right()),
                         std::clamp(e->position().y(), page.top(), page.bottom()));
        // Each move rebuilds the selection from the start point and replaces the old one.
        const QPdfSelection s = selectionBetween(m_dragPage, m_dragStart, pageTransform(m_dragPage).inverted().map(at));
        m_selection.clear();
        if (s.isValid() && !s.text().isEmpty())
            m_selection << TPageSelection{m_dragPage, s};
        m_view->viewport()->update();
        changed();
    }

    void released(QMouseEvent *e)
    {
        if (e->button() != Qt::LeftButton)
            return;
        // Ends a selection drag, and also a pan, which restores the open hand cursor.
        m_dragPage = -1;
        if (m_panning) {
            m_panning = false;
            m_view->viewport()->setCursor(Qt::OpenHandCursor);
        }
    }

private:
    // A page index and a selection in that page's points, with rotation and zoom applied only when
    // painting.
    struct TPageSelection {
        int page = -1;
        QPdfSelection selection;
    };
    // One find match: a page index and its selection in page points.
    struct THit {
        int page = -1;
        QPdfSelection selection;
    };

    void changed()
    {
        // Calls OnChanged only if it is set.
        if (OnChanged)
            OnChanged();
    }

    QPoint scrollOffset() const
    {
        // Where the viewport's top left lies in the content, in pixels.
        return {m_view->horizontalScrollBar()->value(), m_view->verticalScrollBar()->value()};
    }

    // The page's size in points as the view turns it.
    QSizeF turnedPoints(int page) const
    {
        QSizeF s = m_document->pagePointSize(page);
        // A quarter or three-quarter turn swaps the sides: 612 × 792 becomes 792 × 612.
        return m_rotation % 2 ? s.transposed() : s;
    }

    // From a page's own points (origin top left) to the viewport.
    QTransform pageTransform(int page)
    {
        const QRect r = PageRect(page);
        // Pages out of range map through the identity.
        if (r.isEmpty())
            return {};
        const QSizeF pt = m_document->pagePointSize(page);
        // Pixels per point: a quarter turn lays the page's height along the rect's width, so a
        // 600-pixel rect for a 612 × 792 page gives 600 / 792, about 0.76.
        const double s = m_rotation % 2 ? r.width() / pt.height() : r.width() / pt.width();
        QTransform t;
        t.translate(r.left(), r.top());
        // Turning about the origin would swing the page out of its rect, so the origin first moves
        // to the corner where the page's own top left lands: top right for a quarter turn, bottom
        // right for a half, bottom left for three quarters.
        switch (m_rotation) {
        case 1: t.translate(r.width(), 0); break;
        case 2: t.translate(r.width(), r.height()); break;
        case 3: t.translate(0, r.height()); break;
        default: break;
        }
        t.rotate(90.0 * m_rotation);
        t.scale(s, s);
        return t;
    }

    int pageAt(const QPoint &at)
    {
        // The first page containing the point; gaps and margins give -1.
        for (int page = 0; page < m_pages.size(); ++page)
            if (PageRect(page).contains(at))
                return page;
        return -1;
    }

    void layOut()
    {
        m_pages.clear();
        const int count = PageCount();
        const QSize room = m_view->viewport()->size() - QSize(2 * kMargin, 2 * kMargin);
        // Pixels per point: at 96 logical dpi, 1.333.
        const double screen = m_view->logicalDpiY() / 72.0;
        // PageWidth fits the widest page across the room and WholePage fits all of the current
        // page: with 788 pixels of room and a widest page of 612 points at 96 dpi, fit is 788 /
        // 816, about 0.97.
        if (count > 0 && m_zoomMode != TZoom::Custom) {
            double widest = 0;
            for (int page = 0; page < count; ++page)
                widest = std::max(widest, turnedPoints(page).width());
            const QSizeF shown = turnedPoints(std::clamp(CurrentPage(), 0, count - 1));
            double fit = room.width() / (widest * screen);
            if (m_zoomMode == TZoom::WholePage)
                fit = std::min(room.width() / (shown.width() * screen), room.height() / (shown.height() * screen));
            // A view smaller than its margins or a page of zero size gives a negative or
            // non-finite fit, which leaves m_zoom as it was.
            if (std::isfinite(fit) && fit > 0)
                m_zoom = std::clamp(fit, 0.02, 20.0);
        }
        int y = kMargin, widest = 0;
        for (int page = 0; page < count; ++page) {
            // Every page gets at least one pixel each way.
            const QSize s = (turnedPoints(page) * m_zoom * screen).toSize().expandedTo(QSize(1, 1));
            m_pages << QRect(QPoint(0, y), s);
            y += s.height() + kSpacing;
            widest = std::max(widest, s.width());
        }
        // The height runs to the last page's bottom plus a margin; with no pages it is 0.
        const QSize content(widest + 2 * kMargin, count > 0 ? y - kSpacing + kMargin : 0);
        // Pages are centred across the wider of the content and the viewport, so the widest page
        // sits one margin from the left when the content overflows.
        const int across = std::max(content.width(), m_view->viewport()->width());
        for (QRect &r : m_pages)
            r.moveLeft((across - r.width()) / 2);
        QScrollBar *h = m_view->horizontalScrollBar(), *v = m_view->verticalScrollBar();
        // Content narrower or shorter than the viewport gives a range of 0 on that axis.
        h->setRange(0, std::max(0, content.width() - m_view->viewport()->width()));
        h->setPageStep(m_view->viewport()->width());
        v->setRange(0, std::max(0, content.height() - m_view->viewport()->height()));
        v->setPageStep(m_view->viewport()->height());
        m_view->viewport()->update();
    }

    void relayout()
    {
        // The scroll bar changes caused by new ranges must not pick a current page; restoring the
        // previous flag lets this run inside other engine scrolls.
        const bool was = std::exchange(m_scrolling, true);
        layOut();
        m_scrolling = was;
    }

    // After a zoom: the same part of the current page stays at the top of the view.
    void relayoutKeepingPlace()
    {
        const int page = CurrentPage();
        const QRect before = PageRect(page);
        // The share of the page above the view's top: a rect with top -300 and height 1200 gives
        // 0.25, so after a zoom to 1500 pixels high, 375 of them stay above the top.
        const double into = before.height() > 0 ? double(-before.top()) / before.height() : 0;
        relayout();
        const QRect after = PageRect(page);
        if (after.isEmpty())
            return;
        const bool was = std::exchange(m_scrolling, true);
        // after.top() is in viewport coordinates, so adding the scroll offset gives the page's top
        // in content pixels; only the vertical bar is moved.
        m_view->verticalScrollBar()->setValue(after.top() + scrollOffset().y() + int(into * after.height()));
        m_scrolling = was;
    }

    // Shows `location` (points on the page, origin top left) or, when null, the page's top.
    void scrollTo(int page, const QPointF &location)
    {
        if (page < 0 || page >= m_pages.size())
            return;
        const bool was = std::exchange(m_scrolling, true);
        QScrollBar *h = m_view->horizontalScrollBar(), *v = m_view->verticalScrollBar();
        if (location.isNull()) {
            // The page top sits one margin below the view's top.
            v->setValue(m_pages[page].top() - kMargin);
        } else {
            const QPointF at = pageTransform(page).map(location) + scrollOffset();
            const QSize room = m_view->viewport()->size();
            // The view moves only when the point is above it or within 40 pixels of its far edge,
            // and then the point lands a third of the way in: with a 600-pixel view at 1000, a
            // point at 1700 scrolls the bar to 1500.
            if (at.y() < v->value() || at.y() > v->value() + room.height() - 40)
                v->setValue(int(at.y()) - room.height() / 3);
            if (at.x() < h->value() || at.x() > h->value() + room.width() - 40)
                h->setValue(int(at.x()) - room.width() / 3);
        }
        m_scrolling = was;
        m_view->viewport()->update();
    }

    QImage pageImage(int page, const QSize &pixels, qreal dpr)
    {
        // The reference inserts an empty image on a page's first use, which then fails the size
        // check and is rendered.
        QImage &image = m_images[page];
        if (image.size() != pixels) {
            QPdfDocumentRenderOptions options;
            options.setRotation(QPdfDocumentRenderOptions::Rotation(m_rotation));
            image = m_document->render(page, pixels, options);
            image.setDevicePixelRatio(dpr);
        }
        return image;
    }

    static void fill(QPainter &p, const QTransform &t, const QPdfSelection &s, const QColor &c)
    {
        // The letters' boxes are tight: a little more room reads as a marker's stroke.
        QPainterPath area;
        area.setFillRule(Qt::WindingFill); // overlapping boxes are not shaded twice
        for (const QPolygonF &box : s.bounds())
            area.addPolygon(t.map(QPolygonF(box.boundingRect().adjusted(-0.5, -1.5, 0.5, 1.5))));
        p.fillPath(area, c);
    }

    // Every hit on the page, whitespace runs (line breaks too) matching one space.
    void findOnPage(int page, const QString &wanted)
    {
        const QString text = m_document->getAllText(page).text();
        QString flat;
        QVector<int> at; // the index in `text` of each character of `flat`
        for (int i = 0; i < text.size(); ++i) {
            if (!text[i].isSpace()) {
                flat += text[i];
                at << i;
            } else if (!flat.isEmpty() && !flat.endsWith(QLatin1Char(' '))) {
                flat += QLatin1Char(' ');
                at << i;
            }
        }
        // The search goes on after the end of each match, so matches never overlap.
        for (qsizetype f = flat.indexOf(wanted, 0, Qt::CaseInsensitive); f >= 0;
             f = flat.indexOf(wanted, f + wanted.size(), Qt::CaseInsensitive)) {
            // The first and last characters map back into the page text: "a b" matched at 0 in the
            // example above covers indices 0 to 5, six characters.
            const int from = at[f], to = at[f + wanted.size() - 1];
            const QPdfSelection hit = m_document->getSelectionAtIndex(page, from, to - from + 1);
            if (hit.isValid())
                m_hits << THit{page, hit};
        }
    }

    void showHit(int index)
    {
        m_hit = index;
        const THit &h = m_hits[index];
        const QPointF where = h.selection.boundingRectangle().topLeft();
        // Only a change of page goes through jump, which adds a history entry and scrolls there
        // through jumped; scrollTo then places the hit itself.
        if (h.page != CurrentPage())
            m_nav->jump(h.page, where, m_zoom);
        scrollTo(h.page, where);
    }

    // The text between two points of a page. A point off the text counts from
    // the nearest letter, so a drag may start in the margin.
    QPdfSelection selectionBetween(int page, const QPointF &a, const QPointF &b)
    {
        // Cached per page because every mouse move during a drag calls this; Close clears the
        // cache.
        if (!m_textBounds.contains(page)) {
            QVector<QRectF> boxes;
            for (const QPolygonF &box : m_document->getAllText(page).bounds())
                boxes << box.boundingRect();
            m_textBounds.insert(page, boxes);
        }
        const QVector<QRectF> &boxes = m_textBounds[page];
        // The line is the one level with the point, or else the nearest above or
        // below; the letter the nearest on that line.
        auto onText = [&boxes](const QPointF &pt) {
            const QRectF *nearest = nullptr;
            double bestDy = std::numeric_limits<double>::max(), bestDx = bestDy;
            for (const QRectF &r : boxes) {
                // A point inside a letter's box is used as it is.
                if (r.contains(pt))
                    return pt;
                // dx and dy are 0 when the point lies within the box's span on that axis.
                const double dx = std::max({r.left() - pt.x(), 0.0, pt.x() - r.right()});
                const double dy = std::max({r.top() - pt.y(), 0.0, pt.y() - r.bottom()});
                // The vertical distance decides first, so a letter on the point's line beats a
                // nearer letter on another line.
                if (dy < bestDy || (dy == bestDy && dx < bestDx)) {
                    bestDy = dy;
                    bestDx = dx;
                    nearest = &r;
                }
            }
            // A page without text boxes leaves the point as it is.
            if (!nearest)
                return pt;
            // The point moves half a point inside the box and to its middle height; std::max keeps
            // the bounds in order for a box under a point wide, such as 100 to 100.6, which pins x
            // to 100.5.
            return QPointF(std::clamp(pt.x(), nearest->left() + 0.5, std::max(nearest->left() + 0.5, nearest->right() - 0.5)),
                           nearest->center().y());
        };
        const QPointF from = onText(a), to = onText(b);
        // The engine leaves out the last letter of a selection made backwards: take the longer.
        const QPdfSelection forwards = m_document->getSelection(page, from, to);
        const QPdfSelection backwards = m_document->getSelection(page, to, from);
        return backwards.text().size() > forwards.text().size() ? backwards : forwards;
    }

    QPointer<TPageView> m_view;
    QPointer<QPdfDocument> m_document;
    QPointer<QPdfPageNavigator> m_nav;
    // Content pixels, indexed by page.
    QVector<QRect> m_pages; // unscrolled
    // Rendered images by page index, pruned in paint once more than 8 are held.
    QHash<int, QImage> m_images;
    // Letter boxes by page index, in page points, filled by selectionBetween.
    QHash<int, QVector<QRectF>> m_textBounds;
    TZoom m_zoomMode = TZoom::PageWidth;
    // Scale on top of the screen's pixels per point: at 1 a point takes the logical dpi divided by
    // 72 pixels.
    double m_zoom = 1;
    int m_rotation = 0; // quarter turns clockwise
    bool m_scrolling = false; // the view is moved by the engine, not by the user
    TTool m_tool = TTool::Select;
    QVector<TPageSelection> m_selection;
    QVector<THit> m_hits;
    // Index into m_hits of the hit shown, -1 when none.
    int m_hit = -1;
    // The page a selection drag began on, -1 when no drag is running.
    int m_dragPage = -1;
    // The drag's start in the page's points.
    QPointF m_dragStart;
    bool m_panning = false;
    // The press position and scroll offset at the start of a pan.
    QPoint m_panFrom, m_panScroll;
};

// Each handler forwards only while the engine exists.
void TPageView::paintEvent(QPaintEvent *e)
{
    if (engine)
        engine->paint(e);
}

void TPageView::resizeEvent(QResizeEvent *e)
{
    // The base handler runs first so the viewport has its new size before the layout reads it.
    QAbstractScrollArea::resizeEvent(e);
    if (engine)
        engine->resized();
}

// The base class's pixel scroll is not called: the engine paints from the scroll bar values, so
// the viewport is repainted instead.
void TPageView::scrollContentsBy(int, int)
{
    if (engine)
        engine->scrolled();
}

void TPageView::mousePressEvent(QMouseEvent *e)
{
    if (engine)
        engine->pressed(e);
}

void TPageView::mouseMoveEvent(QMouseEvent *e)
{
    if (engine)
        engine->moved(e);
}

void TPageView::mouseReleaseEvent(QMouseEvent *e)
{
    if (engine)
        engine->released(e);
}

} // namespace

// The caller owns the returned engine; the view it creates lives under parent.
extern "C" Q_DECL_EXPORT TPdfViewerEngine *tallyra_pdfview_open(QWidget *parent) { return new TQtPdfEngine(parent); }

// Fails the build if the exported function's type drifts from PdfViewerEngine::OpenFn.
static_assert(std::is_same_v<decltype(&tallyra_pdfview_open), PdfViewerEngine::OpenFn>);
