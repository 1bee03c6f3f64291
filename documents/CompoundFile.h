#pragma once
// The compound file an encrypted package travels in: its reader and writer are
// the module "compoundfile" (on libgsf and GLib), loaded when a document is
// first decrypted or encrypted.
#include <QByteArray>

namespace CompoundFile {

constexpr char Module[] = "compoundfile";

// Reads the streams EncryptionInfo and EncryptedPackage; false when `file` is no
// compound file or lacks either stream.
using ReadFn = bool (*)(const QByteArray &file, QByteArray &info, QByteArray &package);
constexpr char ReadEntry[] = "tallyra_compound_read";

// A compound file holding the two streams and the data-space streams that tell
// an office program the package is encrypted; false when it cannot be written.
using WriteFn = bool (*)(const QByteArray &info, const QByteArray &package, QByteArray &out);
constexpr char WriteEntry[] = "tallyra_compound_write";

} // namespace CompoundFile
