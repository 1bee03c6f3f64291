#pragma once
// "ANSI" text: Windows code page 1252. Qt's own windows-1252 encoder writes 0x1A
// for a character the code page lacks; the stored formats expect "?".
#include <QByteArray>
#include <QString>

// One byte per character; a character outside code page 1252 becomes "?".
QByteArray ToAnsi(const QString &text);
// Bytes of code page 1252 as text.
QString FromAnsi(const QByteArray &bytes);
