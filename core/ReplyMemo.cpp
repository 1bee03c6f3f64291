/*
 * Holds a memo's text together with its lines and splits the text into lines only when they are
 * first asked for after SetText. m_split records whether m_lines matches m_text. Clear, SetText
 * and Add each set that flag and then report the change through OnChange.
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

const QStringList &TReplyMemo::Lines() const
{
    if (!m_split) {
        // Lines end at CR LF, LF or CR; a final line break starts no further line.
        m_lines.clear();
        const char16_t *d = reinterpret_cast<const char16_t *>(m_text.utf16());
        const qsizetype n = m_text.size();
        qsizetype start = 0;
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = d[i];
            // Only CR and LF end a line; any character above CR, the common case, is passed by the
            // first test.
            if (c > u'\r' || (c != u'\r' && c != u'\n'))
                continue;
            m_lines.append(m_text.mid(start, i - start));
            // A CR followed by LF is one break: for "a\r\nb" the LF is skipped and "b" starts at
            // index 3.
            if (c == u'\r' && i + 1 < n && d[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
        if (start < n)
            m_lines.append(m_text.mid(start));
        m_split = true;
    }
    return m_lines;
}

int TReplyMemo::Count() const { return int(Lines().size()); }

const QString &TReplyMemo::Line(int i) const
{
    // An index out of range gets a reference to this empty text rather than an error.
    static const QString empty;
    const QStringList &l = Lines();
    return (i >= 0 && i < l.size()) ? l.at(i) : empty;
}

void TReplyMemo::Add(const QString &line)
{
    // Splits any pending text first, so the appended line lands after the existing lines and is
    // kept at the next read.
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
