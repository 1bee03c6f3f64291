/*
 * Parses an ini file into a list of lines tagged as section, key or other, edits that list in
 * memory, and writes it back in UpdateFile. Lookups scan the list: a section runs from its header
 * to the next header, names match without regard to case, and the first match wins. Lines read
 * from disk keep their raw bytes; added or replaced lines have none and are encoded anew with the
 * file's line break, byte order mark and encoding.
 */
#include "IniFile.h"

#include "SaveFile.h"

#include "Ansi1252.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

TIniFile::TIniFile(const QString &fileName) : m_fileName(fileName)
{
    QFile f(fileName);
    // A missing file is not an error: the object starts empty and LoadError stays empty, so saving
    // creates the file.
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_loadError = f.errorString();
        return;
    }
    QByteArray data = f.readAll();
    // A UTF-8 byte order mark is removed before parsing and restored on save.
    if (data.startsWith("\xEF\xBB\xBF")) {
        m_bom = true;
        data.remove(0, 3);
    }
    // One CRLF anywhere makes new lines end in CRLF; otherwise they end in LF.
    if (data.contains("\r\n"))
        m_eol = QStringLiteral("\r\n");
    // The Windows program wrote code page 1252: a file that is not UTF-8 is
    // read, and written back, as that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8.decode(data);
    // A single invalid UTF-8 sequence anywhere switches every line to code page 1252.
    m_ansi = utf8.hasError();
    // Each line keeps its bytes, line break included, so that what is not
    // changed is written back exactly as it was.
    qsizetype pos = 0;
    while (pos < data.size()) {
        const qsizetype nl = data.indexOf('\n', pos);
        const qsizetype end = nl < 0 ? data.size() : nl + 1;
        const QByteArray raw = data.mid(pos, end - pos);
        QByteArray content = raw;
        if (content.endsWith('\n'))
            content.chop(1);
        if (content.endsWith('\r'))
            content.chop(1);
        // Names and values come from the bytes without the line break, while raw keeps the break
        // for writing back.
        Line line = parse(m_ansi ? FromAnsi(content) : QString::fromUtf8(content));
        line.raw = raw;
        m_lines.append(line);
        pos = end;
    }
}

bool TIniFile::FileExists() const { return QFileInfo::exists(m_fileName); }

TIniFile::Line TIniFile::parse(const QString &text)
{
    Line line;
    line.text = text;
    const QString t = text.trimmed();
    // Blank, ';' and '#' lines stay Other and are kept only as text.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return line;
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        line.kind = Line::Section;
        line.name = t.mid(1, t.size() - 2).trimmed();
        return line;
    }
    const int eq = t.indexOf(QLatin1Char('='));
    // A line with no '=', or with '=' as its first character, names no key and stays Other.
    if (eq <= 0)
        return line;
    line.kind = Line::Key;
    line.name = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // Matching outer quotes are removed, so "  x  " reads as the five characters inside with their
    // blanks kept; a lone quote stays.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    line.value = v;
    return line;
}

QString TIniFile::keyLine(const QString &key, const QString &value)
{
    QString v = value;
    // Line breaks become blanks, so the value stays on one line.
    v.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Quote what reading would otherwise change: outer blanks or outer quotes.
    const bool needsQuotes = !v.isEmpty()
        && (v.front().isSpace() || v.back().isSpace()
            || ((v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) && v.size() >= 2
                && v.back() == v.front()));
    // For example " a" is written with quotes, and parse then drops only the quotes, giving " a"
    // back.
    if (needsQuotes)
        v = QLatin1Char('"') + v + QLatin1Char('"');
    return key + QLatin1Char('=') + v;
}

int TIniFile::findSection(const QString &section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].kind == Line::Section && m_lines[i].name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TIniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    // The section ends at the next header or at the end of the file, so blank and comment lines
    // below its keys count as part of it.
    while (i < m_lines.size() && m_lines[i].kind != Line::Section)
        ++i;
    return i;
}

int TIniFile::findKey(const QString &section, const QString &key) const
{
    const int s = findSection(section);
    if (s < 0)
        return -1;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key && m_lines[i].name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool TIniFile::ValueExists(const QString &section, const QString &key) const { return findKey(section, key) >= 0; }

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const
{
    const int i = findKey(section, key);
    return i < 0 ? def : m_lines[i].value;
}

QStringList TIniFile::ReadSection(const QString &section) const
{
    QStringList keys;
    const int s = findSection(section);
    if (s < 0)
        return keys;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (m_lines[i].kind == Line::Key)
            keys << m_lines[i].name;
    return keys;
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const int existing = findKey(section, key);
    if (existing >= 0) {
        // The line is rebuilt under its stored name, keeping the file's spelling of the key;
        // having no raw bytes, it is encoded anew on save.
        m_lines[existing] = parse(keyLine(m_lines[existing].name, value));
        return;
    }
    int s = findSection(section);
    if (s < 0) {
        // A new section goes at the end, after one blank line when the last line is not blank.
        if (!m_lines.isEmpty() && !m_lines.last().text.trimmed().isEmpty())
            m_lines.append(parse(QString()));
        m_lines.append(parse(QLatin1Char('[') + section + QLatin1Char(']')));
        m_lines.append(parse(keyLine(key, value)));
        return;
    }
    // After the section's last non-blank line, so that a blank line before the
    // next section stays where the user put it.
    int insertAt = sectionEnd(s);
    while (insertAt - 1 > s && m_lines[insertAt - 1].text.trimmed().isEmpty())
        --insertAt;
    m_lines.insert(insertAt, parse(keyLine(key, value)));
}

void TIniFile::DeleteKey(const QString &section, const QString &key)
{
    const int i = findKey(section, key);
    // Only the first matching key is removed; a duplicate further down then becomes the one read.
    if (i >= 0)
        m_lines.removeAt(i);
}

bool TIniFile::UpdateFile(QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A file that exists but could not be read would be wiped by saving what was read.
    if (!m_loadError.isEmpty())
        return fail(QStringLiteral("The file %1 could not be read: %2").arg(m_fileName, m_loadError));
    QFileInfo info(m_fileName);
    if (info.exists() && !info.isWritable())
        return fail(QStringLiteral("The file %1 is read-only.").arg(m_fileName));

    QByteArray out;
    if (m_bom)
        out += "\xEF\xBB\xBF";
    for (const Line &l : m_lines) {
        // Lines with raw bytes go out exactly as read; the others are encoded as the file was read
        // and given m_eol.
        if (!l.raw.isEmpty()) {
            out += l.raw;
            // A last line without a break gets one when lines follow it.
            if (!l.raw.endsWith('\n') && &l != &m_lines.last())
                out += m_eol.toLatin1();
            continue;
        }
        out += m_ansi ? ToAnsi(l.text) : l.text.toUtf8();
        out += m_eol.toLatin1();
    }
    // The result is empty on success and the reason for the failure otherwise.
    if (const QString why = WriteFileWhole(m_fileName, out, m_ownerOnly); !why.isEmpty())
        return fail(why);
    return true;
}
