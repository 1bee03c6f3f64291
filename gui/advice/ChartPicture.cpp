#include "ChartPicture.h"

#include "FormRTF.h"
#include "RichTextOps.h"
#include "UiResultWidgets.h"

#include <QChart>
#include <QCoreApplication>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QPainter>
#include <QPicture>
#include <QSemaphore>
#include <QThreadPool>

namespace {

constexpr qreal kScale = 2.0; // pixels of the picture per pixel of the chart

constexpr QPainter::RenderHints kHints = QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform;

// Plays a recorded drawing onto the picture on one of the pool's threads and
// waits for it. The GUI thread does nothing meanwhile, so nothing the drawing
// holds is touched by two threads at once.
void rasterise(const QPicture &drawing, QImage &image)
{
    auto play = [&] {
        QPainter p(&image);
        p.setRenderHints(kHints);
        p.drawPicture(0, 0, drawing);
    };
    QThreadPool *pool = QThreadPool::globalInstance();
    QSemaphore done;
    if (!pool->tryStart([&] {
            play();
            done.release();
        })) {
        play(); // the pool is busy: draw here rather than wait for it
        return;
    }
    done.acquire();
}

// Gives a hidden chart view's chart the view's size and its legend's place
// when the view is next shown, as the view itself does when it is resized.
class TFitChartOnShow : public QObject {
public:
    static inline const QString Name = QStringLiteral("fitChartOnShow");
    TFitChartOnShow(QChartView *view, Qt::Alignment legend) : QObject(view), Legend(legend) { setObjectName(Name); }
    static TFitChartOnShow *Of(QChartView *view)
    {
        return static_cast<TFitChartOnShow *>(view->findChild<QObject *>(Name, Qt::FindDirectChildrenOnly));
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            auto *view = static_cast<QChartView *>(watched);
            view->chart()->legend()->setAlignment(Legend);
            if (view->chart()->size() != QSizeF(view->size()))
                view->chart()->resize(view->size());
            view->removeEventFilter(this);
            setObjectName(QString()); // a picture drawn before it is deleted needs a new one
            deleteLater();
        }
        return false;
    }
    const Qt::Alignment Legend; // where the chart has its legend when shown
};

// Whether a text of the drawing was cut short, as the charts do with "..."
// when a text has not the room it needs: in the legend, or elsewhere.
bool textCut(QChart *chart, bool inLegend)
{
    for (QGraphicsItem *item : chart->scene()->items()) {
        auto *text = dynamic_cast<QGraphicsTextItem *>(item);
        if (!text || !text->isVisible() || !chart->isAncestorOf(text)
            || chart->legend()->isAncestorOf(text) != inLegend)
            continue;
        if (text->toPlainText().endsWith(QLatin1String("...")))
            return true;
    }
    return false;
}

void layOut(QChart *chart, const QSizeF &size)
{
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    if (chart->layout())
        chart->layout()->activate();
}

// Lays the chart out for a picture `size` wide, every text whole: the legend
// goes below the chart when its entries fit in a row there, else to its
// right, and the picture grows taller (by half at most) while axis labels
// lack room. Returns the size laid out.
QSize layOutWhole(QChart *chart, QSize size)
{
    QLegend *legend = chart->legend();
    if (legend->isVisible())
        legend->setAlignment(Qt::AlignBottom);
    layOut(chart, size);
    if (legend->isVisible() && textCut(chart, true)) {
        legend->setAlignment(Qt::AlignRight);
        layOut(chart, size);
    }
    const int tallest = size.height() * 3 / 2;
    while (size.height() < tallest && textCut(chart, false)) {
        size.setHeight(std::min(tallest, size.height() + size.height() / 10));
        layOut(chart, size);
    }
    return size;
}

QImage blankPicture(QSize size)
{
    QImage image(size * kScale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(kScale);
    image.fill(Qt::white);
    return image;
}

// A chart view's drawing laid out at `size` (taller when its texts need it)
// and drawn from its scene. The view itself may never have been shown (its
// size is then Qt's default), so the chart is sized directly and given back
// its geometry afterwards.
QImage chartViewPicture(QChartView *view, QSize size)
{
    // Axes replaced while the chart was redrawn leave their items in the scene
    // until the event loop deletes them; drawn now, they would show as a small
    // stale chart in a corner.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QChart *chart = view->chart();
    const QRectF old = chart->geometry();
    // A picture drawn before left the legend where that picture needed it.
    const TFitChartOnShow *pending = TFitChartOnShow::Of(view);
    const Qt::Alignment legendAt = pending ? pending->Legend : chart->legend()->alignment();
    chart->legend()->setAlignment(legendAt);
    size = layOutWhole(chart, size);
    QImage image = blankPicture(size);
    const QRectF target(QPointF(0, 0), QSizeF(size));
    // Recorded here, rasterised on a worker thread: on the GUI thread Qt hands
    // every tall fill (each bar, each band) to its thread pool in pieces, and
    // waking the pool for hundreds of small fills costs more than the fills.
    QPicture drawing;
    {
        QPainter p(&drawing);
        p.setRenderHints(kHints);
        chart->scene()->render(&p, target, chart->mapRectToScene(chart->boundingRect()));
    }
    rasterise(drawing, image);
    if (view->isVisible()) {
        chart->legend()->setAlignment(legendAt);
        chart->setGeometry(old);
        if (chart->layout())
            chart->layout()->activate();
    } else if (!pending) {
        // Laid out again only if it is ever shown: a report chart never is.
        view->installEventFilter(new TFitChartOnShow(view, legendAt));
    }
    return image;
}

// A widget painted by hand, resized to `size` for the drawing and back after.
QImage widgetPicture(QWidget *w, QSize size)
{
    QImage image = blankPicture(size);
    const QSize old = w->size();
    w->resize(size);
    w->ensurePolished();
    {
        QPainter p(&image);
        p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        w->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    w->resize(old);
    return image;
}

} // namespace

QImage ChartPicture(QWidget *chart, QSize size)
{
    if (!chart || size.isEmpty())
        return {};
    if (auto *rc = qobject_cast<TResultChart *>(chart)) {
        rc->Chart(); // built now when it never was shown
        if (auto *view = rc->findChild<QChartView *>())
            return chartViewPicture(view, size);
    }
    if (auto *view = qobject_cast<QChartView *>(chart))
        return chartViewPicture(view, size);
    return widgetPicture(chart, size);
}

bool InsertChartPicture(TfrmRTF *section, const QString &placeholder, QWidget *chart, QSize size)
{
    TDocRange hit;
    section->FindAndReplaceFirst(placeholder, QString(), hit);
    if (hit.IsNull())
        return false;
    const QImage picture = ChartPicture(chart, size);
    // The chart's pixels are the document's units: it prints at 96 dpi as drawn.
    RichText::InsertImage(*section->Editor()->Document(), hit.End, picture, picture.deviceIndependentSize());
    return true;
}
