/*
 * The menu and the dialog act on a target widget of one of two kinds: a Qt Charts drawing (a
 * TResultChart or a QChartView, found through ChartOf) or a TPaintedChart. One process-wide show
 * function, set by SetChartMenu, receives every right click: result charts reach it through the
 * chart-menu hook, other charts through AttachChartMenu. Both copies grab the painted widget as an
 * image. The vector copy loads its render function from a module at run time and falls back to the
 * bitmap alone. The edit dialog copies titles, axis ranges and series or part settings into its
 * own widgets and writes them back only in Apply, which the menu calls after OK.
 */
#include "UiChartMenu.h"

#include "UiApp.h"
#include "UiResultWidgets.h"
#include "Modules.h"
#include "VectorPicture.h"
#include "WindowHooks.h"

#include <QAbstractBarSeries>
#include <QAreaSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QXYSeries>

namespace {

// A function-local static, so that the capture-free hook lambdas can reach whatever show function
// SetChartMenu last set.
std::function<void(QWidget *, const QPoint &)> &menuShow()
{
    static std::function<void(QWidget *, const QPoint &)> show;
    return show;
}

// The widget that paints the chart: the view inside a result chart, or the view itself.
QWidget *paintedWidget(QWidget *chart)
{
    if (auto *rc = qobject_cast<TResultChart *>(chart)) {
        // Without this call the view child may not exist yet, and the grab would take the outer
        // widget.
        rc->Chart(); // built now if it never was shown
        if (auto *view = rc->findChild<QChartView *>())
            return view;
    }
    return chart;
}

QImage pictureOf(QWidget *chart)
{
    QWidget *w = paintedWidget(chart);
    // A hidden widget under 400x300 is grabbed at 800x500. A visible one is grabbed at its shown
    // size, so the window on screen keeps its layout.
    if (!w->isVisible() && (w->width() < 400 || w->height() < 300))
        w->resize(800, 500); // never laid out: a picture of a useful size
    return w->grab().toImage();
}

QValueAxis *valueAxis(QChart *chart, Qt::Alignment side)
{
    // Only the first visible axis on that side counts. If it is not a value axis, the cast gives
    // nullptr rather than a search for the next one; a QCategoryAxis passes, since it derives from
    // QValueAxis.
    for (QAbstractAxis *a : chart->axes())
        if (a->alignment() == side && a->isVisible())
            return qobject_cast<QValueAxis *>(a);
    return nullptr;
}

QAbstractAxis *axisAt(QChart *chart, Qt::Alignment side)
{
    // Unlike valueAxis, any kind of axis counts, hidden ones too; the titles use this one.
    for (QAbstractAxis *a : chart->axes())
        if (a->alignment() == side)
            return a;
    return nullptr;
}

QColor seriesColour(QAbstractSeries *s)
{
    if (auto *xy = qobject_cast<QXYSeries *>(s))
        return xy->color();
    if (auto *area = qobject_cast<QAreaSeries *>(s))
        return area->brush().color();
    if (auto *bars = qobject_cast<QAbstractBarSeries *>(s))
        return bars->barSets().isEmpty() ? QColor() : bars->barSets().first()->color();
    return QColor();
}

void setSeriesColour(QAbstractSeries *s, const QColor &c)
{
    if (auto *xy = qobject_cast<QXYSeries *>(s)) {
        xy->setColor(c);
    } else if (auto *area = qobject_cast<QAreaSeries *>(s)) {
        area->setBrush(c);
        // The area's outline is a darker shade of the fill: darker(130) divides the colour's value
        // by 1.3, so a value of 200 becomes about 154.
        area->setPen(QPen(c.darker(130), 1));
    } else if (auto *bars = qobject_cast<QAbstractBarSeries *>(s)) {
        for (QBarSet *set : bars->barSets())
            set->setColor(c);
    }
}

void paintSwatch(QPushButton *b, const QColor &c)
{
    QPixmap pm(28, 14);
    // A part without a valid colour gets a transparent swatch.
    pm.fill(c.isValid() ? c : Qt::transparent);
    b->setIcon(QIcon(pm));
    b->setIconSize(pm.size());
}

} // namespace

// ---------------------------------------------------------------- menu

TChartMenu::TChartMenu(QWidget *parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("popChartEdit"));
    mnuExport = addMenu(QStringLiteral("E&xport Chart to clipboard"));
    AsaEMHfile1 = mnuExport->addAction(QStringLiteral("As a E&MH file"));
    AsaEMHfile1->setObjectName(QStringLiteral("AsaEMHfile1"));
    AsaBMPfile1 = mnuExport->addAction(QStringLiteral("As a &BMP file"));
    AsaBMPfile1->setObjectName(QStringLiteral("AsaBMPfile1"));
    menEdit1 = addAction(QStringLiteral("&Edit chart properties..."));
    menEdit1->setObjectName(QStringLiteral("menEdit1"));
    OnSignal(AsaEMHfile1, &QAction::triggered, this, &TChartMenu::AsaEMHfile1Click);
    OnSignal(AsaBMPfile1, &QAction::triggered, this, &TChartMenu::AsaBMPfile1Click);
    OnSignal(menEdit1, &QAction::triggered, this, &TChartMenu::menEdit1Click);
}

void TChartMenu::Popup(QWidget *chart, const QPoint &globalPos)
{
    // m_target is a QPointer, so it becomes null if the chart is destroyed while the menu is open;
    // the click handlers test it.
    m_target = chart;
    // Editing is offered only for the two kinds of chart the dialog understands.
    menEdit1->setEnabled(ChartOf(chart) || PaintedOf(chart));
    popup(globalPos);
}

QChart *TChartMenu::ChartOf(QWidget *w)
{
    if (auto *rc = qobject_cast<TResultChart *>(w))
        return rc->Chart();
    if (auto *view = qobject_cast<QChartView *>(w))
        return view->chart();
    return nullptr;
}

// dynamic_cast, because TPaintedChart is not a QObject and qobject_cast cannot reach it.
TPaintedChart *TChartMenu::PaintedOf(QWidget *w) { return dynamic_cast<TPaintedChart *>(w); }

void TChartMenu::AsaEMHfile1Click()
{
    if (m_target)
        CopyChartAsMetafile(m_target);
}

void TChartMenu::AsaBMPfile1Click()
{
    if (m_target)
        CopyChartAsBitmap(m_target);
}

void TChartMenu::menEdit1Click()
{
    // A destroyed target (a null QPointer) fails both tests, so the dialog is never built without
    // a chart.
    if (!ChartOf(m_target) && !PaintedOf(m_target))
        return;
    // The dialog is modal and parented to the chart's window. Cancel skips Apply and leaves the
    // chart untouched.
    TChartEditDialog chtEdit1(m_target, m_target->window());
    if (chtEdit1.exec() == QDialog::Accepted)
        chtEdit1.Apply();
}

void TChartMenu::CopyChartAsBitmap(QWidget *chart)
{
    QGuiApplication::clipboard()->setImage(pictureOf(chart));
}

void TChartMenu::CopyChartAsMetafile(QWidget *chart)
{
    const QImage bitmap = pictureOf(chart);
    QString error;
    const auto render = ModuleEntry<VectorPicture::RenderFn>(VectorPicture::Module, VectorPicture::RenderEntry, &error);
    // When the module or its entry cannot be loaded, the clipboard gets the bitmap only, and the
    // message adds the loader's error text.
    if (!render) {
        CopyChartAsBitmap(chart);
        AppUi().ShowMessage(QStringLiteral("The chart was copied as a bitmap only. ") + error);
        return;
    }
    const QChart *c = ChartOf(chart);
    // The clipboard takes ownership of the QMimeData passed to setMimeData.
    auto *data = new QMimeData;
    // The SVG carries the Qt chart's title; for a painted chart the title passed is empty.
    data->setData(QStringLiteral("image/svg+xml"), render(paintedWidget(chart), c ? c->title() : QString()));
    // Programs that take no vector picture still get one they can paste.
    data->setImageData(bitmap);
    QGuiApplication::clipboard()->setMimeData(data);
}

void SetChartMenu(std::function<void(QWidget *, const QPoint &)> show)
{
    menuShow() = std::move(show);
    // The hook reads menuShow() at call time, so a later SetChartMenu with another function takes
    // effect without reinstalling the hook.
    if (menuShow())
        SetChartMenuHook([](TResultChart *chart, const QPoint &at) {
            if (menuShow())
                menuShow()(chart, at);
        });
    else
        SetChartMenuHook(nullptr);
}

void AttachChartMenu(QChartView *view)
{
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // QChartView is a scroll area, whose context-menu request gives the point in viewport
    // coordinates, so the point is mapped from the viewport.
    QObject::connect(view, &QWidget::customContextMenuRequested, view, [view](const QPoint &at) {
        if (menuShow())
            menuShow()(view, view->viewport()->mapToGlobal(at));
    });
}

void AttachChartMenu(QWidget *chart)
{
    chart->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(chart, &QWidget::customContextMenuRequested, chart, [chart](const QPoint &at) {
        if (menuShow())
            menuShow()(chart, chart->mapToGlobal(at));
    });
}

// ---------------------------------------------------------------- properties dialog

TChartEditDialog::TChartEditDialog(QWidget *chart, QWidget *parent) : QDialog(parent), m_chart(chart)
{
    setObjectName(QStringLiteral("chtEdit1"));
    setWindowTitle(QStringLiteral("Edit chart properties"));
    QChart *c = TChartMenu::ChartOf(chart);
    // A painted chart is looked for only when there is no Qt drawing. The chart must be of one of
    // the two kinds; menEdit1Click checks this before building the dialog.
    TPaintedChart *painted = c ? nullptr : TChartMenu::PaintedOf(chart);
    auto *lay = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    lay->addLayout(form);

    txtTitle = new QLineEdit(c ? c->title() : painted->ChartTitle(), this);
    txtTitle->setObjectName(QStringLiteral("txtTitle"));
    form->addRow(QStringLiteral("Title"), txtTitle);

    // The lambda fills the member pointers through its reference parameters. With no axis on that
    // side the title field is disabled; with no value axis the range controls are disabled.
    auto axisRows = [&](const QString &which, Qt::Alignment side, QLineEdit *&title, QCheckBox *&autoRange,
                        QDoubleSpinBox *&lo, QDoubleSpinBox *&hi) {
        QAbstractAxis *a = axisAt(c, side);
        title = new QLineEdit(a ? a->titleText() : QString(), this);
        title->setEnabled(a != nullptr);
        form->addRow(which + QStringLiteral(" axis title"), title);
        autoRange = new QCheckBox(QStringLiteral("Automatic"), this);
        lo = new QDoubleSpinBox(this);
        hi = new QDoubleSpinBox(this);
        auto *row = new QHBoxLayout;
        row->addWidget(autoRange);
        row->addWidget(new QLabel(QStringLiteral("from"), this));
        row->addWidget(lo);
        row->addWidget(new QLabel(QStringLiteral("to"), this));
        row->addWidget(hi);
        form->addRow(which + QStringLiteral(" axis range"), row);
        QValueAxis *v = valueAxis(c, side);
        for (QDoubleSpinBox *s : {lo, hi}) {
            // Two decimals: a range from 0.004 to 0.016 shows as 0.00 to 0.02, and Apply writes
            // those rounded values.
            s->setRange(-1e12, 1e12);
            s->setDecimals(2);
        }
        // Without a value axis both boxes stay at 0.
        if (v) {
            lo->setValue(v->min());
            hi->setValue(v->max());
        }
        // Automatic always starts ticked, so Apply changes no range unless the user unticks it.
        autoRange->setChecked(true);
        autoRange->setEnabled(v != nullptr);
        // The lambda captures by value because the toggled signal calls it after axisRows has
        // returned.
        auto sync = [=] {
            lo->setEnabled(v && !autoRange->isChecked());
            hi->setEnabled(v && !autoRange->isChecked());
        };
        connect(autoRange, &QCheckBox::toggled, this, sync);
        sync();
    };
    // For a painted chart the axis fields stay nullptr; Apply returns before it would use them.
    if (c) { // a painted chart draws no axis titles and sets its own ranges
        axisRows(QStringLiteral("Bottom"), Qt::AlignBottom, txtXTitle, chkXAuto, spnXMin, spnXMax);
        axisRows(QStringLiteral("Left"), Qt::AlignLeft, txtYTitle, chkYAuto, spnYMin, spnYMax);
        txtXTitle->setObjectName(QStringLiteral("txtXTitle"));
        txtYTitle->setObjectName(QStringLiteral("txtYTitle"));
        for (QAbstractSeries *s : c->series())
            m_parts << TPaintedChart::TPart{s->name(), seriesColour(s), s->isVisible()};
    } else {
        m_parts = painted->Parts();
    }

    grdSeries = new QTableWidget(int(m_parts.size()), 2, this);
    grdSeries->setObjectName(QStringLiteral("grdSeries"));
    grdSeries->setHorizontalHeaderLabels(
        {c ? QStringLiteral("Series (ticked: shown)") : QStringLiteral("Part (ticked: shown)"), QStringLiteral("Colour")});
    grdSeries->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdSeries->verticalHeader()->hide();
    for (int i = 0; i < m_parts.size(); ++i) {
        auto *name = new QTableWidgetItem(m_parts[i].name);
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable |
                       (m_parts[i].written ? Qt::ItemIsEditable : Qt::NoItemFlags));
        name->setCheckState(m_parts[i].visible ? Qt::Checked : Qt::Unchecked);
        grdSeries->setItem(i, 0, name);
        // m_colours holds one entry per row, invalid colours included, so a row index always
        // addresses its own colour.
        m_colours << m_parts[i].colour;
        if (!m_parts[i].colour.isValid()) { // a legend, say: shown or not
            auto *none = new QTableWidgetItem;
            none->setFlags(Qt::NoItemFlags);
            grdSeries->setItem(i, 1, none);
            continue;
        }
        auto *b = new QPushButton(this);
        paintSwatch(b, m_colours.last());
        // The button remembers its row index, not the part.
        connect(b, &QPushButton::clicked, this, [this, i] { pickColour(i); });
        grdSeries->setCellWidget(i, 1, b);
    }
    lay->addWidget(grdSeries);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(buttons);
    // A painted chart gets a taller dialog: 520 instead of 460.
    resize(480, c ? 460 : 520);
}

void TChartEditDialog::pickColour(int row)
{
    // value() gives an invalid colour for a row out of range, so the colour picker then starts
    // from its default.
    const QColor c = QColorDialog::getColor(m_colours.value(row), this, QStringLiteral("Series colour"),
                                            QColorDialog::ShowAlphaChannel);
    if (c.isValid())
        SetColour(row, c);
}

void TChartEditDialog::SetColour(int row, const QColor &colour)
{
    // A row without a button (a part with no colour) cannot be given one.
    auto *b = qobject_cast<QPushButton *>(grdSeries->cellWidget(row, 1));
    if (!b || !colour.isValid())
        return;
    m_colours[row] = colour;
    paintSwatch(b, colour);
}

void TChartEditDialog::Apply()
{
    // The chart may have been destroyed while the dialog was open.
    if (!m_chart)
        return;
    // A working copy: m_parts keeps the chart's original values, and flags the dialog does not
    // edit, such as written, pass through unchanged.
    QVector<TPaintedChart::TPart> parts = m_parts;
    for (int i = 0; i < parts.size() && i < grdSeries->rowCount(); ++i) {
        parts[i].name = grdSeries->item(i, 0)->text();
        parts[i].visible = grdSeries->item(i, 0)->checkState() == Qt::Checked;
        parts[i].colour = m_colours.value(i);
    }
    QChart *c = TChartMenu::ChartOf(m_chart);
    // A painted chart takes only its title and parts; it has no axes to set.
    if (!c) {
        if (TPaintedChart *painted = TChartMenu::PaintedOf(m_chart)) {
            painted->SetChartTitle(txtTitle->text());
            painted->SetParts(parts);
        }
        return;
    }
    // A result chart keeps its own title; the rest lives in the drawing until the next calculation.
    if (auto *rc = qobject_cast<TResultChart *>(m_chart.data()))
        rc->setTitle(txtTitle->text());
    // The drawing gets the same title, shown at once.
    c->setTitle(txtTitle->text());
    auto applyAxis = [&](Qt::Alignment side, QLineEdit *title, QCheckBox *autoRange, QDoubleSpinBox *lo,
                         QDoubleSpinBox *hi) {
        if (QAbstractAxis *a = axisAt(c, side))
            a->setTitleText(title->text());
        QValueAxis *v = valueAxis(c, side);
        // An empty or reversed range is ignored: from 10 to 10 leaves the axis as it was.
        if (!v || autoRange->isChecked() || lo->value() >= hi->value())
            return;
        // Ticks of our own stand at values of the old range: new ones for the new, written as before.
        if (auto *ticks = qobject_cast<QCategoryAxis *>(v))
            SetAxisTicks(ticks, lo->value(), hi->value(), AxisAmountsOf(ticks), false);
        else
            v->setRange(lo->value(), hi->value());
    };
    applyAxis(Qt::AlignBottom, txtXTitle, chkXAuto, spnXMin, spnXMax);
    applyAxis(Qt::AlignLeft, txtYTitle, chkYAuto, spnYMin, spnYMax);
    const QList<QAbstractSeries *> series = c->series();
    // Pairing is by index: if the chart has gained or lost series since the dialog opened, the
    // extra series or rows are left alone.
    for (int i = 0; i < series.size() && i < parts.size(); ++i) {
        series[i]->setVisible(parts[i].visible);
        // Visibility is always set, but names and colours are written only when they differ from
        // the chart's.
        if (parts[i].name != series[i]->name())
            series[i]->setName(parts[i].name);
        if (parts[i].colour.isValid() && parts[i].colour != seriesColour(series[i]))
            setSeriesColour(series[i], parts[i].colour);
    }
}
