#pragma once
// Every file we write (settings, PDF, workbook, document, dictionary) goes to
// the disk through here: whole or not at all.
#include <QByteArray>
#include <QString>

// Writes `bytes` to `fileName` through a new file beside it that replaces the
// old one only once every byte is on the disk, so that a failure (a full disk,
// a file-size limit, no rights) leaves the old file whole. With `ownerOnly` the
// new file is the user's alone before a byte is in it. "" when it was written;
// else why not, in words for the adviser.
QString WriteFileWhole(const QString &fileName, const QByteArray &bytes, bool ownerOnly = false);
