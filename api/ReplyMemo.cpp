/*
 * Keeps a reply's text and a list of its lines, split from the text only when first asked for
 * after SetText; Add extends both, and Clear, SetText and Add each end by calling OnChange when
 * set.
 */
#include "ReplyMemo.h"

void TReplyMemo::Clear()
{
    m_text.clear();
    m_lines.clear();
    m_split = true;
    changed();
}

void TReplyMemo::SetText(const QString &text)
{
    m_text = text;
    m_split = false;
    changed();
}

QList<QStringView> LineViews(QStringView text)
{
    QList<QStringView> lines;
    const char16_t *d = text.utf16();
    const qsizetype n = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = d[i];
        // A unit above CR cannot be a break, so most characters pass the first test alone.
        if (c > u'\r' || (c != u'\r' && c != u'\n'))
            continue;
        lines.append(QStringView(d + start, i - start));
        // A CR followed by LF ends one line, so "a" CR LF "b" gives two lines, not three.
        if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append(QStringView(d + start, n - start));
    return lines;
}

const QStringList &TReplyMemo::Lines() const
{
    if (!m_split) {
        m_lines.clear();
        for (const QStringView line : LineViews(m_text))
            m_lines.append(line.toString());
        m_split = true;
    }
    return m_lines;
}

int TReplyMemo::Count() const { return int(Lines().size()); }

const QString &TReplyMemo::Line(int i) const
{
    static const QString empty;
    const QStringList &l = Lines();
    return (i >= 0 && i < l.size()) ? l.at(i) : empty;
}

void TReplyMemo::Add(const QString &line)
{
    // The split comes first so the lines match the text before the new one is appended.
    Lines();
    m_lines.append(line);
    if (!m_text.isEmpty() && !m_text.endsWith(QLatin1Char('\n')) && !m_text.endsWith(QLatin1Char('\r')))
        m_text += QStringLiteral("\r\n");
    m_text += line + QStringLiteral("\r\n");
    changed();
}

void TReplyMemo::changed()
{
    if (OnChange)
        OnChange();
}
