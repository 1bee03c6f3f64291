#pragma once
// Zip packages (workbooks and word-processing documents) unpacked whole into
// memory and packed again. Unpacking keeps to limits its caller sets from what
// real packages need: a small file that would unpack to gigabytes is refused
// from its directory, before anything is unpacked.
#include "Errors.h"

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

class EZipError : public EError {
public:
    enum class TKind { NotZip, Damaged, TooLarge };
    // For TooLarge the message says which limit the package breaks, as a clause:
    // "the file xl/worksheets/sheet1.xml in it unpacks to 1024 MB, more than the 100 MB allowed".
    EZipError(TKind kind, const QString &message) : EError(message), m_kind(kind) {}
    TKind Kind() const { return m_kind; }

private:
    TKind m_kind;
};

struct TZipLimits {
    qint64 entryBytes; // one file unpacked
    qint64 totalBytes; // all files unpacked together
    int ratio;         // unpacked over packed size, of each file above 1 MB and of the whole
};

// Files by name in the package's order.
using TZipEntries = std::vector<std::pair<QString, QByteArray>>;

// The files of the package (folders left out). Throws EZipError.
TZipEntries UnpackZip(const QByteArray &package, const TZipLimits &limits);

// The files as a package, each deflated at `level` (1 fastest to 9 smallest);
// empty when they could not be packed.
QByteArray PackZip(const TZipEntries &entries, int level);
