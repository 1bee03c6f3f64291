#pragma once
// "ANSI" text: Windows code page 1252. Qt's own windows-1252 encoder writes 0x1A
// for a character the code page lacks; the stored formats expect "?".
#include <QByteArray>
#include <QString>
#include <QStringList>

// One byte per character; a character outside code page 1252 becomes "?".
QByteArray ToAnsi(const QString &text);
// The characters of `text` that code page 1252 lacks, each once, in order of
// first appearance (a character outside the BMP is one entry).
QStringList AnsiMissingCharacters(const QString &text);
// Bytes of code page 1252 as text.
QString FromAnsi(const QByteArray &bytes);
