#pragma once
// The what-if wizard's painted charts: the progress of a run against the
// ASFA standards (horizontal bars with inverted-arrow markers), the
// attribution waterfall (floating bars joined by stair connectors) and the
// chance of success as a donut (the statement of advice pictures it).
#include "WhatIf.h"

#include <QColor>
#include <QPainter>
#include <QStringList>
#include <QVector>
#include <QWidget>

// An inverted arrow (a downward triangle) whose tip is at `tip`, the marker
// that shows a standard amount on a result chart.
void DrawInvertedArrow(QPainter &p, const QPointF &tip, double width, double height, const QColor &colour);

class TWhatIfProgressChart : public QWidget {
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

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_title;
    QVector<TMarker> m_markers;
    QVector<TBar> m_bars;
};

class TWaterfallChart : public QWidget {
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

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_title;
    TWaterfall m_w;
    bool m_has = false;
};

class TDonutChart : public QWidget {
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
