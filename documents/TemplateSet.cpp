/*
 * Locates, plans and loads the report templates. Plan maps a report kind and the couple flag to
 * seven section files and an outline, and AllFiles gathers every file of every plan plus the extra
 * pieces. LoadFile goes through readPackage, which serves decrypted package bytes from a session
 * cache keyed by absolute path and checked against modification time, size and a digest of the
 * password. The package is parsed into a scratch document and justified, and only then assigned to
 * the caller's document, so a throw leaves that document as it was. Errors are rethrown with the
 * file name added.
 */
#include "TemplateSet.h"

#include "AppSettings.h"
#include "DocumentErrors.h"
#include "Docx.h"
#include "IniFile.h"
#include "OoxmlCrypto.h"
#include "RichDocument.h"
#include "RichTextOps.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QTextBlock>
#include <QTextCursor>

namespace Templates {

// Reads the settings file on every call, passing the default constant to ReadString as the
// fallback value.
QString Password()
{
    const TIniFile ini(AppSettings::SettingsFileName());
    return ini.ReadString(QString::fromLatin1(kSettingsSection), QStringLiteral("Password"),
                          QString::fromLatin1(kDefaultPassword));
}

namespace {
// Empty means the default folder; SetFolder sets it and an empty argument restores the default.
QString g_folder;
}

QString Folder()
{
    // The default is worked out afresh on each call, from the executable's directory.
    if (!g_folder.isEmpty())
        return g_folder;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Templates"));
}

void SetFolder(const QString &folder) { g_folder = folder; }

QString PathOf(const QString &fileName) { return QDir(Folder()).filePath(fileName); }

// Sections 0 and 3 are filled for every kind, and only section 3 depends on couple. Slots a kind
// does not set stay empty: rLifeExp leaves 4 and 5 empty, rSustainableConsumption leaves 5 empty.
TPlan Plan(TReports kind, bool couple)
{
    TPlan p;
    p.Sections[0] = QStringLiteral("CoveringPage.dhs");
    p.Sections[3] = couple ? QStringLiteral("LifeExpectancy Couple.dhs") : QStringLiteral("LifeExpectancy Single.dhs");
    switch (kind) {
    case rLifeExp:
        p.Sections[1] = QStringLiteral("Scope_e0x.dhs");
        p.Sections[2] = QStringLiteral("Details_e0x.dhs");
        p.Sections[6] = QStringLiteral("Risks_e0x.dhs");
        p.Outline = QStringLiteral("Outline_e0x.dhs");
        break;
    case rSustainableConsumption:
        p.Sections[1] = QStringLiteral("Scope_SusCons.dhs");
        p.Sections[2] = QStringLiteral("Details_SusCons.dhs");
        p.Sections[4] = QStringLiteral("SusCons.dhs");
        p.Sections[6] = QStringLiteral("Risks.dhs");
        p.Outline = QStringLiteral("Outline_SusCons.dhs");
        break;
    case rWhatIf:
        p.Sections[1] = QStringLiteral("Scope_WhatIf.dhs");
        p.Sections[2] = QStringLiteral("Details_SusCons.dhs");
        p.Sections[4] = QStringLiteral("SusCons.dhs");
        p.Sections[5] = QStringLiteral("SusConsActions.dhs");
        p.Sections[6] = QStringLiteral("Risks.dhs");
        p.Outline = QStringLiteral("Outline_WhatIf.dhs");
        break;
    }
    return p;
}

QString ReportTitle(TReports kind)
{
    switch (kind) {
    case rLifeExp: return QStringLiteral("Report on your Life Expectancy");
    case rSustainableConsumption: return QStringLiteral("Sustainable Consumption in Retirement Report");
    case rWhatIf: return QStringLiteral("Freedom Report");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

QString ReportTitle2(TReports kind)
{
    return kind == rWhatIf ? QStringLiteral("Actions you can take to meet your retirement goals") : ReportTitle(kind);
}

// Walks all six kind and couple pairs, adding each non-empty section and outline once, in
// first-seen order. For example, "Details_SusCons.dhs" is used by two kinds but listed once. The
// pieces are then appended without that check.
QStringList AllFiles()
{
    QStringList files;
    for (TReports kind : {rLifeExp, rSustainableConsumption, rWhatIf})
        for (bool couple : {false, true}) {
            const TPlan p = Plan(kind, couple);
            for (const QString &f : p.Sections)
                if (!f.isEmpty() && !files.contains(f))
                    files.append(f);
            if (!files.contains(p.Outline))
                files.append(p.Outline);
        }
    for (const char *piece : {"WhatIfNRA.dhs", "WhatIfSavings.dhs", "WhatIfAgePens.dhs", "WhatIfPostRxWork.dhs",
                              "WhatIfInvStrat.dhs", "WhatIfSuper.dhs", "WhatIfHomeEqRelease.dhs", "WhatIfDiscSpend.dhs",
                              "WhatIfBequest.dhs", "SusConsBequestSpend.dhs", "SusConsDiscSpend.dhs",
                              "SusConsCoupleSpend.dhs"})
        files.append(QString::fromLatin1(piece));
    return files;
}

// Styles are changed first, then each body block, because a block keeps its own copy of alignment
// and margins. Blocks marked DirectAlignment or DirectSpacing keep their own values, for example a
// title centred by the markup builder.
void JustifyStyles(TRichDocument &doc)
{
    for (TParagraphStyle &s : doc.Styles) {
        s.Block.setAlignment(Qt::AlignJustify);
        s.Block.setTopMargin(0);
        s.Block.setBottomMargin(0);
    }
    // Paragraphs follow their style unless they set the property themselves.
    QTextCursor c(doc.Body());
    // One edit block makes the whole pass a single undo step.
    c.beginEditBlock();
    for (QTextBlock b = doc.Body()->begin(); b.isValid(); b = b.next()) {
        // The block's own format is copied and then changed, so its other properties survive
        // setBlockFormat.
        QTextBlockFormat f = b.blockFormat();
        if (!f.property(RichProperty::DirectAlignment).toBool())
            f.setAlignment(Qt::AlignJustify);
        if (!f.property(RichProperty::DirectSpacing).toBool()) {
            f.setTopMargin(0);
            f.setBottomMargin(0);
        }
        c.setPosition(b.position());
        c.setBlockFormat(f);
    }
    c.endEditBlock();
}

namespace {

// Decrypted packages for the session: one key derivation costs about 47 ms and
// a report loads some twenty templates. Held in memory only. A file changed on
// disk (time or size) or another password misses and is read afresh.
struct TCachedPackage {
    // Compared with the file's current time and size on every lookup.
    QDateTime Modified;
    qint64 Size = -1;
    // A SHA-256 digest, so a different password misses without the password text being stored.
    QByteArray PasswordHash;
    QByteArray Package;
};
// Held only around the lookup and the insert, not while reading and decrypting. Two threads can
// therefore decrypt the same file at once, and the later insert wins.
QMutex g_cacheLock;
QHash<QString, TCachedPackage> g_cache;

QByteArray passwordHash(const QString &password)
{
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray readPackage(const QString &path, const QString &password)
{
    const QFileInfo info(path);
    const QString key = info.absoluteFilePath();
    const QDateTime modified = info.lastModified();
    const QByteArray hash = passwordHash(password);
    {
        QMutexLocker lock(&g_cacheLock);
        const auto it = g_cache.constFind(key);
        // All four must match. A file deleted since it was cached misses because exists() is
        // false, and the open below then throws.
        if (it != g_cache.constEnd() && info.exists() && it->Modified == modified && it->Size == info.size()
            && it->PasswordHash == hash)
            return it->Package;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDocumentError(f.errorString()); // the caller names the file
    const QByteArray bytes = f.readAll();
    // A template saved without a password is an unencrypted package.
    QByteArray package = OoxmlCrypto::IsCompoundFile(bytes) ? OoxmlCrypto::Decrypt(bytes, password) : bytes;
    QMutexLocker lock(&g_cacheLock);
    // Stores the byte count read from disk, which equals info.size() when the file did not change
    // between the stat and the read.
    g_cache.insert(key, {modified, bytes.size(), hash, package});
    return package;
}

} // namespace

// Afterwards, every file is read and decrypted again on its next load.
void ClearCache()
{
    QMutexLocker lock(&g_cacheLock);
    g_cache.clear();
}

void LoadFile(TRichDocument &doc, const QString &path, const QString &password)
{
    try {
        // Loading into a scratch document and assigning only at the end keeps doc untouched on any
        // throw.
        const QByteArray package = readPackage(path, password);
        TRichDocument loaded;
        Docx::Read(package, loaded);
        JustifyStyles(loaded);
        doc.Assign(loaded);
    } catch (const EPasswordError &e) {
        throw EPasswordError(QStringLiteral("The template %1 could not be opened: %2").arg(QFileInfo(path).fileName(), e.message()));
    } catch (const EDocumentError &e) {
        throw EDocumentError(QStringLiteral("The template %1 could not be opened: %2").arg(QFileInfo(path).fileName(), e.message()));
    }
}

int RemoveVersionMarkers(QTextDocument *doc)
{
    // An empty replacement deletes each case-insensitive hit; the count is the number of hits
    // removed.
    return RichText::ReplaceAll(doc, QString::fromLatin1(kVersionMarker), QString());
}

} // namespace Templates
