#pragma once
// A Windows-style ini file of our own. QSettings reads an unquoted value with a
// comma as a list and loses it; this one keeps every value as the text it is, and
// keeps the user's keys, order and comments when it saves: lines it does not
// change are written back byte for byte, in the encoding the file was read in.
#include <QString>
#include <QStringList>

class TIniFile {
public:
    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return m_fileName; }
    bool FileExists() const;
    // Empty when the file was read (or did not exist); the reason otherwise.
    const QString &LoadError() const { return m_loadError; }

    bool ValueExists(const QString &section, const QString &key) const;
    QString ReadString(const QString &section, const QString &key, const QString &def = QString()) const;
    QStringList ReadSection(const QString &section) const; // key names in file order

    void WriteString(const QString &section, const QString &key, const QString &value);
    void DeleteKey(const QString &section, const QString &key);

    // Writes the file atomically; on failure the old file stays whole and
    // `error` says why. A file that could not be read is never overwritten.
    bool UpdateFile(QString *error = nullptr);
    // For a file that holds a secret: written for its owner alone, whatever
    // the umask or the rights of the file it replaces.
    void SetOwnerOnly() { m_ownerOnly = true; }

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        QString text;    // the line as written
        QString name;    // section or key name
        QString value;   // key value, quotes removed
        QByteArray raw;  // the bytes read, line break included; empty once changed
    };
    int findSection(const QString &section) const;
    int sectionEnd(int sectionLine) const;
    int findKey(const QString &section, const QString &key) const;
    static Line parse(const QString &text);
    static QString keyLine(const QString &key, const QString &value);

    QString m_fileName;
    QString m_loadError;
    QList<Line> m_lines;
    QString m_eol = QStringLiteral("\n");
    bool m_bom = false;
    bool m_ansi = false; // read (and written) as code page 1252, not UTF-8
    bool m_ownerOnly = false;
};
