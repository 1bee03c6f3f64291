#pragma once
// The splash screen of the start-up: a title, a progress bar shown as a
// percentage and a list of lines.
#include <QWidget>

class QLabel;
class QListWidget;
class QProgressBar;

class TSplash : public QWidget {
    Q_OBJECT
public:
    explicit TSplash(QWidget *parent = nullptr);
    void SetProgress(int position);
    void AddLine(const QString &line);
    void Refresh();
    int Progress() const;
    QStringList Lines() const;

private:
    QLabel *m_title;
    QProgressBar *m_bar;
    QListWidget *m_list;
};

// What the start-up did, in order: "create NAME", "progress N", "line TEXT", "refresh".
QStringList &StartupLog();
