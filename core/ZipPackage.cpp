/*
 * Unpacks a zip package held in memory into named byte arrays, and packs such a list back into
 * one, with libzip working on memory buffers in both directions. UnpackZip first walks the central
 * directory and checks each file's unpacked size, the running total and the unpacked-to-packed
 * ratios against the caller's TZipLimits. Only after every check has passed does it read any file,
 * so an oversized package is refused before anything is inflated. Unpacking reports failure by
 * throwing EZipError as NotZip, Damaged or TooLarge, while PackZip reports failure by returning an
 * empty array.
 */
#include "ZipPackage.h"

#include <zip.h>

#include <algorithm>
#include <memory>

namespace {

// A file this small does no harm whatever it unpacks to; small parts (styles, a
// list of shared strings) are often packed a hundred times smaller.
constexpr quint64 kRatioFreeBytes = 1 << 20;

// Whole megabytes rounded up, for messages: 1 byte gives "1", 1048576 gives "1" and 1048577 gives
// "2".
QString megabytes(quint64 bytes) { return QString::number((bytes + (1 << 20) - 1) >> 20); }

[[noreturn]] void tooLarge(const QString &why) { throw EZipError(EZipError::TKind::TooLarge, why); }

[[noreturn]] void damaged()
{
    throw EZipError(EZipError::TKind::Damaged, QStringLiteral("the package is damaged"));
}

// The deleter of the archive pointer, so every exit after opening, including the throws of
// tooLarge and damaged, discards the read-only archive without writing anything.
struct TArchiveClose {
    void operator()(zip_t *za) const { zip_discard(za); } // also frees its source
};

} // namespace

// The source is made with freep 0, so libzip never frees the package's bytes; `package` must
// outlive the archive, which this function guarantees by closing it before returning.
TZipEntries UnpackZip(const QByteArray &package, const TZipLimits &limits)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *src = zip_source_buffer_create(package.constData(), zip_uint64_t(package.size()), 0, &err);
    zip_t *opened = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err) : nullptr;
    if (!opened) {
        // The code must be read before zip_error_fini releases the error.
        const int code = zip_error_code_zip(&err);
        zip_error_fini(&err);
        // The archive did not take the source, so it is still ours to free.
        if (src)
            zip_source_free(src);
        // Only "not a zip" gets its own kind; every other open failure counts as damage.
        if (code == ZIP_ER_NOZIP)
            throw EZipError(EZipError::TKind::NotZip, QStringLiteral("the file is no zip package"));
        damaged();
    }
    zip_error_fini(&err);
    // From here the archive owns the source, and the deleter frees both.
    const std::unique_ptr<zip_t, TArchiveClose> za(opened);

    // Every size is checked from the directory before anything is unpacked;
    // reading then stops at the size the directory gives.
    struct TItem {
        zip_uint64_t index;
        QString name;
        zip_uint64_t size;
    };
    std::vector<TItem> items;
    quint64 total = 0, packed = 0;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        const char *name = zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        constexpr zip_uint64_t kNeeded = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        // Both sizes are needed by the checks below, so an entry whose directory record lacks
        // either one is treated as damage.
        if (!name || zip_stat_index(za.get(), zip_uint64_t(i), 0, &st) != 0 || (st.valid & kNeeded) != kNeeded)
            damaged();
        const QString entry = QString::fromUtf8(name);
        // Names ending in "/" are folders: they are neither checked, counted nor returned.
        if (entry.endsWith(QLatin1Char('/')))
            continue;
        if (st.size > quint64(limits.entryBytes))
            tooLarge(QStringLiteral("the file %1 in it unpacks to %2 MB, more than the %3 MB allowed")
                         .arg(entry, megabytes(st.size), megabytes(quint64(limits.entryBytes))));
        // Dividing the unpacked size instead of multiplying the packed size cannot overflow.
        // Example with ratio 200: a 10 MiB file (10485760 bytes) is refused when it packs to less
        // than 52428 bytes. The max with 1 only guards the message's division when the packed size
        // is 0.
        if (st.size > kRatioFreeBytes && st.size / quint64(limits.ratio) > st.comp_size)
            tooLarge(QStringLiteral("the file %1 in it unpacks to %2 times its packed size, more than the %3 times "
                                    "allowed")
                         .arg(entry)
                         .arg(st.size / std::max<zip_uint64_t>(st.comp_size, 1))
                         .arg(limits.ratio));
        // Only files are counted toward the totals, so the whole-package ratio below is over the
        // same entries.
        total += st.size;
        packed += st.comp_size;
        if (total > quint64(limits.totalBytes))
            tooLarge(QStringLiteral("its files unpack to more than the %1 MB allowed together")
                         .arg(megabytes(quint64(limits.totalBytes))));
        items.push_back({zip_uint64_t(i), entry, st.size});
    }
    // The same ratio test applied to the whole package, which catches many files that each pass on
    // their own.
    if (total > kRatioFreeBytes && total / quint64(limits.ratio) > packed)
        tooLarge(QStringLiteral("its files unpack to %1 times their packed size, more than the %2 times allowed")
                     .arg(total / std::max<quint64>(packed, 1))
                     .arg(limits.ratio));

    TZipEntries out;
    out.reserve(items.size());
    for (const TItem &item : items) {
        zip_file_t *zf = zip_fopen_index(za.get(), item.index, 0);
        if (!zf)
            damaged();
        // The buffer is sized from the directory, and the read must return exactly that many
        // bytes; a short read is damage.
        QByteArray data(qsizetype(item.size), Qt::Uninitialized);
        const bool read = zip_fread(zf, data.data(), item.size) == zip_int64_t(item.size);
        // The file is closed even after a short read, and a failing close also counts as damage.
        if (zip_fclose(zf) != 0 || !read)
            damaged();
        out.emplace_back(item.name, std::move(data));
    }
    return out;
}

// Builds the archive in an empty memory source, closes it so libzip writes the data, then reads
// the finished bytes back out of that same source.
QByteArray PackZip(const TZipEntries &entries, int level)
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *src = zip_source_buffer_create(nullptr, 0, 0, &err);
    zip_t *za = src ? zip_open_from_source(src, ZIP_TRUNCATE, &err) : nullptr;
    zip_error_fini(&err);
    if (!za) {
        if (src)
            zip_source_free(src);
        return QByteArray();
    }
    // zip_close frees the archive's source, so an extra reference keeps it alive to be read
    // afterwards; the free below releases that reference.
    zip_source_keep(src); // read back after closing
    bool ok = true;
    for (const auto &[name, bytes] : entries) {
        // The bytes stay with the caller until the archive is closed.
        zip_source_t *s = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        const zip_int64_t idx =
            s ? zip_file_add(za, name.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        // Only a source that was not added is still ours; once added, the archive owns it.
        if (idx < 0 && s)
            zip_source_free(s);
        // libzip deflates at its best (and slowest) level unless told.
        if (idx < 0 || zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(level)) != 0) {
            // The first failing entry stops the loop, and the whole result is then empty.
            ok = false;
            break;
        }
    }
    if (!ok || zip_close(za) != 0) {
        zip_discard(za); // a failed close leaves the archive open
        // Releases the reference taken by zip_source_keep.
        zip_source_free(src);
        return QByteArray();
    }
    QByteArray out;
    zip_stat_t st;
    if (zip_source_open(src) == 0) {
        // The source's size after closing is the size of the packed archive.
        if (zip_source_stat(src, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            out.resize(qsizetype(st.size));
            // A short read yields an empty result, which callers read as a failure.
            if (zip_source_read(src, out.data(), st.size) != zip_int64_t(st.size))
                out.clear();
        }
        zip_source_close(src);
    }
    zip_source_free(src);
    return out;
}
