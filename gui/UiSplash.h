#pragma once
// The splash screen of the start-up: a title, a progress bar shown as a
// percentage and a list of lines. It paints itself in one pass and only when
// asked to refresh, so that it costs the start-up next to nothing.
#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

class TSplash : public QWidget {
    Q_OBJECT
public:
    explicit TSplash(QWidget *parent = nullptr);
    // How long a start-up may take before the splash screen appears.
    static constexpr int TimeOutMs = 100;
    // Shows the screen once the start-up has taken longer than its time-out: a
    // quick start shows the main window without a splash flashing before it.
    void ShowWhenSlow();
    void setVisible(bool visible) override;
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
    void showIfDue();

    QElapsedTimer m_pending; // valid while the screen waits for its time-out
    int m_progress = 0;
    QStringList m_lines;
};

// What the start-up did, in order: "create NAME", "progress N", "line TEXT", "refresh".
QStringList &StartupLog();
