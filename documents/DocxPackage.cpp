#include "DocxPackage.h"

#include "DocumentErrors.h"
#include "ZipPackage.h"

namespace Docx {

namespace {
// What a document may unpack to. Our templates unpack to under 30 KB, packed at
// most 20 times smaller; a template with large pictures has room to spare.
constexpr qint64 kMegabyte = 1 << 20;
constexpr TZipLimits kDocumentLimits{64 * kMegabyte, 128 * kMegabyte, 200};
} // namespace

void NotAPackage()
{
    throw EDocumentError(QStringLiteral("The file is not a word-processing document or it is damaged."));
}

Parts Unzip(const QByteArray &bytes)
{
    try {
        Parts parts;
        for (auto &[name, data] : UnpackZip(bytes, kDocumentLimits))
            parts[name] = std::move(data);
        return parts;
    } catch (const EZipError &e) {
        if (e.Kind() == EZipError::TKind::TooLarge)
            throw EDocumentError(QStringLiteral("The document is too large to open: %1.").arg(e.message()));
        NotAPackage();
    }
}

QByteArray Zip(const std::vector<std::pair<QString, QByteArray>> &parts)
{
    const QByteArray out = PackZip(parts, 6);
    if (out.isEmpty())
        throw EDocumentError(QStringLiteral("The document could not be packed."));
    return out;
}

} // namespace Docx
