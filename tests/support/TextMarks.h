#pragma once
// What the editors mark in their text without changing it.
#include <QStringList>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>

// The words of the editor's text that carry the spelling mark.
inline QStringList SpellingMarks(QTextEdit *edit)
{
    QStringList out;
    for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
        for (const QTextLayout::FormatRange &r : b.layout()->formats())
            if (r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
                out << b.text().mid(r.start, r.length);
    return out;
}
