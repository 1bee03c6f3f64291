#pragma once
// The text of one server reply, kept as the program's record of what the server
// answered and read back by the parsers line by line.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// The lines of a text as views into it: lines end at CR LF, LF or CR, and a
// final line break starts no further line.
QList<QStringView> LineViews(QStringView text);

class TReplyMemo {
public:
    void Clear();
    void SetText(const QString &text);
    const QString &Text() const { return m_text; }
    int Count() const;
    const QString &Line(int i) const; // 0-based; "" outside
    const QStringList &Lines() const;
    void Add(const QString &line);

    // Called after every change (the developer view refreshes from it).
    std::function<void()> OnChange;

private:
    void changed();
    QString m_text;
    mutable QStringList m_lines;
    mutable bool m_split = true;
};
