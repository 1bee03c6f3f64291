#pragma once
// The what-if wizard's painted charts: the progress of a run against the
// ASFA standards (horizontal bars with inverted-arrow markers), the
// attribution waterfall (floating bars joined by stair connectors) and the
// chance of success as a donut (the statement of advice pictures it). They are
// pictures on white paper whatever the skin, as the other charts are.
#include "UiChartMenu.h"
#include "UiPaintedText.h"
#include "WhatIf.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QStringList>
#include <QVector>
#include <QWidget>

// An inverted arrow (a downward triangle) whose tip is at `tip`, the marker
// that shows a standard amount on a result chart.
void DrawInvertedArrow(QPainter &p, const QPointF &tip, double width, double height, const QColor &colour);

// The texts of a painted chart, its title among them.
class TChartTexts : public TPaintedTexts {
protected:
    // The title in bold, centred along the top of `r`; `line` counts the title's lines.
    void PaintTitle(QPainter &p, const QRect &r, const QString &title, int line = 0);
};

// Its parts: each standard's marker, the bars, the steps' labels and the legend.
class TWhatIfProgressChart : public QWidget, public TPaintedChart, public TChartTexts {
    Q_OBJECT
public:
    struct TMarker {
        QString name;
        double x = 0, y = 1;
        QColor colour;
    };
    struct TBar {
        double length = 0; // the step's result
        int position = 0;  // the step
        QString label;
    };
    explicit TWhatIfProgressChart(QWidget *parent = nullptr);
    void ClearSeries();
    void AddMarker(const QString &name, double x, const QColor &colour);
    void AddBar(int position, double length, const QString &label);
    const QVector<TMarker> &Markers() const { return m_markers; }
    const QVector<TBar> &Bars() const { return m_bars; }
    QString Title() const { return m_title; }
    void setTitle(const QString &t);
    QSize sizeHint() const override { return {860, 230}; }

    // Edits last for the life of the chart: a new run draws with them too.
    QString ChartTitle() const override { return m_title; }
    void SetChartTitle(const QString &title) override { setTitle(title); }
    QVector<TPart> Parts() const override;
    void SetParts(const QVector<TPart> &parts) override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TPart markerPart(const TMarker &m) const;

    QString m_title;
    QVector<TMarker> m_markers;
    QVector<TBar> m_bars;
    QHash<QString, TPart> m_markerParts; // by the marker's own name
    TPart m_barPart;
    TPart m_labelPart{QStringLiteral("Step labels"), Qt::black, true, false};
    TPart m_legendPart{QStringLiteral("Legend"), QColor(), true, false};
};

// Its parts: each step's bar (with its value and label), the final bar, the
// connectors and the values over the bars.
class TWaterfallChart : public QWidget, public TPaintedChart, public TChartTexts {
    Q_OBJECT
public:
    explicit TWaterfallChart(QWidget *parent = nullptr);
    void ClearSeries();
    void SetWaterfall(const TWaterfall &w);
    // False after ClearSeries: nothing drawn.
    bool HasData() const { return m_has; }
    const TWaterfall &Waterfall() const { return m_w; }
    QString Title() const { return m_title; }
    void setTitle(const QString &t);
    QSize sizeHint() const override { return {700, 330}; }

    // Edits last for the life of the chart: a new confidence draws with them too.
    QString ChartTitle() const override { return m_title; }
    void SetChartTitle(const QString &title) override { setTitle(title); }
    QVector<TPart> Parts() const override;
    void SetParts(const QVector<TPart> &parts) override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    TPart barPart(const TWaterfallBar &b) const;

    QString m_title;
    TWaterfall m_w;
    bool m_has = false;
    QHash<int, TPart> m_barParts; // by the bar's x
    TPart m_stairsPart{QStringLiteral("Connectors"), Qt::black, true, false};
    TPart m_valuePart{QStringLiteral("Values over the bars"), Qt::black, true, false};
};

class TDonutChart : public QWidget, public TChartTexts {
    Q_OBJECT
public:
    struct TSlice {
        double value = 0;
        QColor colour;
        bool label = false; // its share written beside it
    };
    explicit TDonutChart(QWidget *parent = nullptr);
    // Title lines, centred above the ring.
    void ClearTitle();
    void AddTitleLine(const QString &line);
    const QStringList &TitleLines() const { return m_title; }
    void ClearSlices();
    void AddSlice(double value, const QColor &colour, bool label = false);
    const QVector<TSlice> &Slices() const { return m_slices; }
    QSize sizeHint() const override { return {300, 300}; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QStringList m_title;
    QVector<TSlice> m_slices;
};
