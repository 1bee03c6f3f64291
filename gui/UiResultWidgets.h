#pragma once
// The widgets every result view draws with: a circular success gauge, number
// edits that keep the value they were given, and charts that hold their series
// as data and build their drawing only once they are first shown.
#include "ChartScale.h"
#include "ResultMath.h"
#include "UiPaintedText.h"

#include <QColor>
#include <QLineEdit>
#include <QPointF>
#include <QVector>
#include <QWidget>

#include <functional>

class QAbstractAxis;
class QBarCategoryAxis;
class QBoxLayout;
class QCategoryAxis;
class QChart;
class QChartView;
class QValueAxis;

QColor ToQColor(TColor colour);

// `axis` over [lo, hi] in round steps, a label at each, written as `amounts`
// says. With `widen` the axis runs from step to step around the figures;
// without, it keeps [lo, hi] and labels the steps within it.
void SetAxisTicks(QCategoryAxis *axis, double lo, double hi, TAxisAmounts amounts, bool widen = true);
// How SetAxisTicks last wrote `axis`'s ticks (Plain for an axis it never did).
TAxisAmounts AxisAmountsOf(const QAbstractAxis *axis);

// A result view's line saying that it holds no result for the current client,
// put at `index` of the view's `layout`; hidden until ShowNoResult shows it.
void AddNoResultNotice(QWidget *view, QBoxLayout *layout, int index, const QString &text);
// Shows the view's notice (no result to show) or hides it (a result drawn).
void ShowNoResult(QWidget *view, bool none);
bool NoResultShown(const QWidget *view);

// A dial from 0 to 100 with the position in its centre and a caption below.
class TSuccessGauge : public QWidget, public TPaintedTexts {
    Q_OBJECT
    Q_PROPERTY(QString text READ Text WRITE setText)
public:
    explicit TSuccessGauge(QWidget *parent = nullptr);
    float Position() const { return m_position; }
    void setPosition(float position);
    // No result: an empty grey dial with no figure, until a position is set.
    void Clear();
    bool IsClear() const { return m_clear; }
    QColor PenColour() const { return m_pen; }
    void setPenColour(const QColor &colour);
    QString Text() const { return m_text; }
    void setText(const QString &text);
    QSize sizeHint() const override { return {190, 190}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    float m_position = 0;
    bool m_clear = false;
    QColor m_pen = Qt::gray;
    QString m_text;
};

// An edit showing a number in a display format such as "0.0%", "0.0 yrs",
// "#,###,##0" or "$ #,###,##0" (prefix and suffix literal, "," groups). The
// value given is kept whole; the display is never read back. Typed text sets
// the value; leaving the edit shows it formatted. A typed text that is no
// number (a symbol other than the box's own among them) stays as typed,
// marked, and the adviser is told; the value stays as it was before it.
class TNumberEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString displayFormat READ DisplayFormat WRITE setDisplayFormat)
    Q_PROPERTY(QString fieldName READ FieldName WRITE SetFieldName)
public:
    explicit TNumberEdit(QWidget *parent = nullptr);
    double Value() const { return m_value; }
    void setValue(double value);
    QString DisplayFormat() const { return m_format; }
    void setDisplayFormat(const QString &format);
    // `value` as the display format writes it.
    QString Format(double value) const;
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name) { m_fieldName = name; }
    // What is wrong with the text the edit holds; "" when it is a number.
    QString Problem() const;

Q_SIGNALS:
    void valueChanged(double value);

private:
    // The symbols a number typed in may carry: "$" in a money box, "%" in a share box, none in any other.
    QString Symbols() const;
    void typed(const QString &text);
    void left();
    bool m_bad = false;
    QString m_fieldName;
    QString m_format = QStringLiteral("0");
    QString m_prefix, m_suffix;
    int m_decimals = 0;
    bool m_groups = false;
    double m_value = 0;
    double m_kept = 0; // the value set, or last left as a number
};

class TResultChart;
// What a chart calls on a right click: the shared chart menu, once a window installs it.
using TChartMenuHook = std::function<void(TResultChart *chart, const QPoint &globalPos)>;
void SetChartMenuHook(TChartMenuHook hook);

// A chart whose series are data (name, kind, colour, points). The drawing is
// built when the chart is first shown and redrawn as the data changes.
class TResultChart : public QWidget {
    Q_OBJECT
public:
    // Bars: one bar per point, labelled by its x in thousands. Columns: bars
    // standing at their x on the value axis. Scatter: markers only. Marker: a
    // vertical line at x, its height a share of a hidden right axis (1 = the top).
    enum TKind { Line, Area, StackedArea, Bars, Columns, Scatter, Marker };
    explicit TResultChart(QWidget *parent = nullptr);

    int AddSeries(const QString &name, TKind kind, const QColor &colour, bool inLegend = true);
    int SeriesCount() const { return int(m_series.size()); }
    QString SeriesName(int i) const { return m_series.at(i).name; }
    bool InLegend(int i) const { return m_series.at(i).inLegend; }
    const QVector<QPointF> &Points(int i) const { return m_series.at(i).points; }
    // Empties every series.
    void ClearSeries();
    void SetPoints(int i, const QVector<QPointF> &points);

    QString Title() const { return m_title; }
    void setTitle(const QString &title);
    void SetAxisTitles(const QString &x, const QString &y);
    void SetXLabelFormat(const QString &printfFormat);
    // A fixed left axis; otherwise it follows the data.
    void SetYRange(double min, double max);
    void HideLeftAxis();
    // How the bottom (x) and left (y) axes write their numbers; plain at first.
    void SetAxisAmounts(TAxisAmounts x, TAxisAmounts y);
    TAxisAmounts AxisAmounts(Qt::Orientation axis) const { return axis == Qt::Horizontal ? m_xAmounts : m_yAmounts; }
    // Bar labels are x divided by this (1000 at first: amounts in thousands).
    void SetBarLabelUnit(double unit);

    // The drawing, built now if it was not yet (for the chart menu's copy and print).
    QChart *Chart();
    bool IsBuilt() const { return m_view != nullptr; }

    // The seven series of a percentile-band chart in thousands of dollars, its
    // left axis titled `yTitle`, and its years drawn at x = 1, 2 ...
    void SetupBands(const QString &yTitle);
    void DrawBands(const QVector<TBandValues> &years);

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    struct TSeries {
        QString name;
        TKind kind;
        QColor colour;
        bool inLegend;
        QVector<QPointF> points;
    };
    struct TDrawing; // what one redraw gathers from the series
    void build();
    void redraw();
    void addSeries(QChart *chart, int index, TDrawing &d);
    void addBarSet(QChart *chart, int index, TDrawing &d);
    QBarCategoryAxis *barCategories(const TSeries &s);
    static QAbstractAxis *attachAxes(QChart *chart, const TDrawing &d, QValueAxis *x, QValueAxis *y);
    void rangeAxes(const TDrawing &d, QValueAxis *x, QValueAxis *y, QAbstractAxis *bottom) const;
    void fillLegend(QChart *chart, const TDrawing &d);
    void fitLegend();
    // Whether the series leaves a mark on the plot: a legend names only those.
    static bool draws(const TSeries &s);
    QVector<TSeries> m_series;
    QString m_title, m_xTitle, m_yTitle, m_xFormat = QStringLiteral("%g");
    bool m_fixedY = false, m_leftAxis = true;
    TAxisAmounts m_xAmounts = TAxisAmounts::Plain, m_yAmounts = TAxisAmounts::Plain;
    double m_yMin = 0, m_yMax = 100;
    double m_barLabelUnit = 1000;
    int m_barLabelsEvery = 0; // 0: no bars drawn yet
    QChartView *m_view = nullptr;
};
