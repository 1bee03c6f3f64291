// The compound-file reader and writer of encrypted packages, on libgsf: a
// module of its own so that libgsf and GLib load only when a document needs them.
// libgsf brings GLib, whose headers use names Qt defines as macros: include it first.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include "CompoundFile.h"

#include <QtEndian>

#include <memory>
#include <type_traits>

namespace {

// A failure inside the writer; it does not leave the module.
struct EWriteFailed {};

struct GObjectUnref {
    void operator()(void *p) const { if (p) g_object_unref(p); }
};
template <typename T> using GPtr = std::unique_ptr<T, GObjectUnref>;

void EnsureGsf()
{
    static const bool once = [] { gsf_init(); return true; }();
    (void)once;
}

// False when the stream is missing or unreadable.
bool ReadStream(GsfInfile *ole, const char *name, QByteArray &out)
{
    GPtr<GsfInput> s(gsf_infile_child_by_name(ole, name));
    if (!s)
        return false;
    const gsf_off_t size = gsf_input_size(s.get());
    if (size < 0 || size > (gsf_off_t(1) << 30))
        return false;
    out = QByteArray(qsizetype(size), '\0');
    return size == 0 || gsf_input_read(s.get(), size_t(size), reinterpret_cast<guint8 *>(out.data()));
}

void WriteStream(GsfOutfile *dir, const char *name, const QByteArray &bytes)
{
    GPtr<GsfOutput> child(gsf_outfile_new_child(dir, name, FALSE));
    if (!child || !gsf_output_write(child.get(), size_t(bytes.size()),
                                    reinterpret_cast<const guint8 *>(bytes.constData())))
        throw EWriteFailed();
    gsf_output_close(child.get());
}

// Length-prefixed UTF-16 text padded to four bytes, as the data-space streams keep names.
void PutU32(QByteArray &b, quint32 v)
{
    char raw[4];
    qToLittleEndian(v, raw);
    b.append(raw, 4);
}
void PutText(QByteArray &b, const QString &s)
{
    const QByteArray u(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    PutU32(b, quint32(u.size()));
    b.append(u);
    while (b.size() % 4)
        b.append('\0');
}

// The data-space streams that tell an office program the package is encrypted.
void WriteDataSpaces(GsfOutfile *root)
{
    GPtr<GsfOutfile> ds(GSF_OUTFILE(gsf_outfile_new_child(root, "\x06" "DataSpaces", TRUE)));
    QByteArray version;
    PutText(version, QStringLiteral("Microsoft.Container.DataSpaces"));
    for (int i = 0; i < 3; ++i) { // reader, updater, writer: 1.0
        version.append('\1').append('\0').append('\0').append('\0');
    }
    WriteStream(ds.get(), "Version", version);

    QByteArray entry;
    PutU32(entry, 1); // one reference component
    PutU32(entry, 0); // a stream
    PutText(entry, QStringLiteral("EncryptedPackage"));
    PutText(entry, QStringLiteral("StrongEncryptionDataSpace"));
    QByteArray map;
    PutU32(map, 8);
    PutU32(map, 1);
    PutU32(map, quint32(entry.size() + 4));
    map.append(entry);
    WriteStream(ds.get(), "DataSpaceMap", map);

    GPtr<GsfOutfile> info(GSF_OUTFILE(gsf_outfile_new_child(ds.get(), "DataSpaceInfo", TRUE)));
    QByteArray def;
    PutU32(def, 8);
    PutU32(def, 1);
    PutText(def, QStringLiteral("StrongEncryptionTransform"));
    WriteStream(info.get(), "StrongEncryptionDataSpace", def);
    gsf_output_close(GSF_OUTPUT(info.get()));

    GPtr<GsfOutfile> tinfo(GSF_OUTFILE(gsf_outfile_new_child(ds.get(), "TransformInfo", TRUE)));
    GPtr<GsfOutfile> strong(GSF_OUTFILE(gsf_outfile_new_child(tinfo.get(), "StrongEncryptionTransform", TRUE)));
    QByteArray primary;
    // TransformInfoHeader: its length counts up to and including the transform name.
    QByteArray idAndName;
    PutU32(idAndName, 1);
    PutText(idAndName, QStringLiteral("{FF9A3F03-56EF-4613-BDD5-5A41C1D07246}"));
    const qsizetype lengthUpToName = 4 + idAndName.size();
    PutU32(primary, quint32(lengthUpToName));
    primary.append(idAndName);
    PutText(primary, QStringLiteral("Microsoft.Container.EncryptionTransform"));
    for (int i = 0; i < 3; ++i)
        primary.append('\1').append('\0').append('\0').append('\0');
    PutU32(primary, 0); // EncryptionTransformInfo: empty name
    PutU32(primary, 0); // block size
    PutU32(primary, 0); // cipher mode
    PutU32(primary, 4); // reserved
    WriteStream(strong.get(), "\x06" "Primary", primary);
    gsf_output_close(GSF_OUTPUT(strong.get()));
    gsf_output_close(GSF_OUTPUT(tinfo.get()));
    gsf_output_close(GSF_OUTPUT(ds.get()));
}

} // namespace

extern "C" Q_DECL_EXPORT bool tallyra_compound_read(const QByteArray &file, QByteArray &info, QByteArray &package)
{
    EnsureGsf();
    GPtr<GsfInput> in(gsf_input_memory_new(reinterpret_cast<const guint8 *>(file.constData()),
                                           file.size(), FALSE));
    GError *err = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(in.get(), &err));
    if (err)
        g_error_free(err);
    return ole && ReadStream(ole.get(), "EncryptionInfo", info) && ReadStream(ole.get(), "EncryptedPackage", package);
}

extern "C" Q_DECL_EXPORT bool tallyra_compound_write(const QByteArray &info, const QByteArray &package, QByteArray &out)
{
    EnsureGsf();
    GPtr<GsfOutput> mem(gsf_output_memory_new());
    try {
        GPtr<GsfOutfile> ole(gsf_outfile_msole_new(mem.get()));
        if (!ole)
            return false;
        WriteDataSpaces(ole.get());
        WriteStream(ole.get(), "EncryptionInfo", info);
        WriteStream(ole.get(), "EncryptedPackage", package);
        gsf_output_close(GSF_OUTPUT(ole.get()));
    } catch (const EWriteFailed &) {
        return false;
    }
    const guint8 *bytes = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(mem.get()));
    out = QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(gsf_output_size(mem.get())));
    return true;
}

// The entries' types are the ones callers expect.
static_assert(std::is_same_v<decltype(&tallyra_compound_read), CompoundFile::ReadFn>);
static_assert(std::is_same_v<decltype(&tallyra_compound_write), CompoundFile::WriteFn>);
