#pragma once
// The splash screen of the start-up: a title, a progress bar shown as a
// percentage and a list of lines. It paints itself in one pass and only when
// asked to refresh, so that it costs the start-up next to nothing.
#include <QStringList>
#include <QWidget>

class TSplash : public QWidget {
    Q_OBJECT
public:
    explicit TSplash(QWidget *parent = nullptr);
    void SetProgress(int position);
    void AddLine(const QString &line);
    void Refresh();
    int Progress() const { return m_progress; }
    const QStringList &Lines() const { return m_lines; }
    // The progress as the bar shows it ("%.0f%%").
    QString ProgressText() const;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    int m_progress = 0;
    QStringList m_lines;
};

// What the start-up did, in order: "create NAME", "progress N", "line TEXT", "refresh".
QStringList &StartupLog();
