/*
 * Appends an incremental update to a finished PDF that rewrites its catalogue and adds a new
 * document-information object, leaving every earlier byte in place. WithDocumentInfo reads the
 * last trailer and startxref to learn the object count, the catalogue's object number and where
 * the newest cross-reference table starts. ObjectOffset looks objects up in that table, and
 * ObjectDictionary cuts their dictionaries out of the file. The update ends with a new
 * cross-reference section and a trailer whose /Prev points back at the old table. All property
 * strings go through HexText, so any characters survive.
 */
#include "PdfInfo.h"

#include <QRegularExpression>

namespace {

// A text as a PDF string any reader decodes: UTF-16BE with its byte-order mark, in hex.
QByteArray HexText(const QString &text)
{
    // Each UTF-16 code unit is written high byte first, and characters outside the basic plane
    // arrive as two surrogate units. For example, "A" becomes the bytes FE FF 00 41 and is written
    // as <FEFF0041>.
    QByteArray utf16("\xFE\xFF", 2);
    for (const QChar ch : text) {
        utf16.append(char(ch.unicode() >> 8));
        utf16.append(char(ch.unicode() & 0xFF));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

// The offset of object `number` in the file's last cross-reference table; -1 when it has none.
qsizetype ObjectOffset(const QByteArray &pdf, qsizetype xref, int number)
{
    // Only 64 bytes are read at the given offset. When the text there does not start with the
    // "xref" keyword, the lookup gives -1.
    static const QRegularExpression head(QStringLiteral("^xref\\s+"));
    static const QRegularExpression section(QStringLiteral("^(\\d+) (\\d+)\\s*\\r?\\n"));
    qsizetype at = xref;
    const QString tail = QString::fromLatin1(pdf.mid(xref, 64));
    const QRegularExpressionMatch h = head.match(tail);
    if (!h.hasMatch())
        return -1;
    at += h.capturedLength();
    // Subsections of "first count" followed by 20-byte entries.
    for (int guard = 0; guard < 1000; ++guard) {
        // Each entry is 20 bytes: a 10-digit offset, a space, a 5-digit generation, a space, 'n'
        // or 'f', and two end-of-line bytes. That is why index 17 holds the in-use mark. For
        // example, object 5 in a subsection "0 12" sits 100 bytes past its header.
        const QRegularExpressionMatch s = section.match(QString::fromLatin1(pdf.mid(at, 32)));
        if (!s.hasMatch())
            return -1;
        const int first = s.captured(1).toInt(), count = s.captured(2).toInt();
        at += s.capturedLength();
        if (number >= first && number < first + count) {
            const QByteArray entry = pdf.mid(at + qsizetype(number - first) * 20, 20);
            return entry.size() == 20 && entry.at(17) == 'n' ? entry.left(10).toLongLong() : -1;
        }
        // Skips this subsection's entries to reach the next header. The "trailer" keyword matches
        // no header, which ends the search with -1. The guard caps the search at 1000 subsections.
        at += qsizetype(count) * 20;
    }
    return -1;
}

// The dictionary text of an object: between "N 0 obj" and its last ">>".
QByteArray ObjectDictionary(const QByteArray &pdf, qsizetype offset)
{
    // A "stream" keyword before the first "<<" means that "<<" lies inside stream data, so nothing
    // is returned. The last ">>" before endobj closes the outermost dictionary, which keeps nested
    // dictionaries inside the cut.
    const qsizetype end = pdf.indexOf("endobj", offset);
    const qsizetype open = pdf.indexOf("<<", offset);
    if (end < 0 || open < 0 || open > end || pdf.mid(offset, open - offset).contains("stream"))
        return {};
    const qsizetype close = pdf.lastIndexOf(">>", end);
    return close > open ? pdf.mid(open, close + 2 - open) : QByteArray();
}

} // namespace

QByteArray WithDocumentInfo(const QByteArray &pdf, const TPdfDocumentInfo &info)
{
    // With no title, author or subject there is nothing to write, so no update is appended, even
    // when a creator is given.
    if (info.Title.isEmpty() && info.Author.isEmpty() && info.Subject.isEmpty())
        return pdf;
    // The last "startxref" and "trailer" belong to the newest part of the file. A trailer after
    // startxref means the end cannot be read.
    const qsizetype startxref = pdf.lastIndexOf("startxref");
    const qsizetype trailerAt = pdf.lastIndexOf("trailer");
    if (startxref < 0 || trailerAt < 0 || trailerAt > startxref)
        return pdf;
    const QString trailer = QString::fromLatin1(pdf.mid(trailerAt, startxref - trailerAt));
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const QRegularExpressionMatch root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+)\\s+0\\s+R")).match(trailer);
    const QRegularExpressionMatch xrefAt = QRegularExpression(QStringLiteral("^startxref\\s+(\\d+)"))
                                               .match(QString::fromLatin1(pdf.mid(startxref, 40)));
    if (!size.hasMatch() || !root.hasMatch() || !xrefAt.hasMatch())
        return pdf;
    // /Size is one past the highest object number, so it is free for the new info object. For
    // example, /Size 12 gives info object 12, and the new trailer says /Size 13.
    const int infoNumber = size.captured(1).toInt(), rootNumber = root.captured(1).toInt();
    const qsizetype xref = xrefAt.captured(1).toLongLong();
    const qsizetype rootAt = ObjectOffset(pdf, xref, rootNumber);
    QByteArray catalog = rootAt >= 0 ? ObjectDictionary(pdf, rootAt) : QByteArray();
    // A catalogue that already has viewer preferences, or that cannot be found, makes the whole
    // update be skipped.
    if (catalog.isEmpty() || catalog.contains("/ViewerPreferences"))
        return pdf;
    // A title bar shows the title, not the file's name.
    catalog.insert(catalog.size() - 2, QByteArray("/ViewerPreferences << /DisplayDocTitle true >>\n"));
    QByteArray created;
    // Without /Info in the trailer, the capture is empty and toInt gives 0. Object 0 is the
    // free-list head and is marked 'f', so ObjectOffset gives -1 and no creation date is carried
    // over.
    if (const qsizetype oldInfo = ObjectOffset(pdf, xref,
            QRegularExpression(QStringLiteral("/Info\\s+(\\d+)\\s+0\\s+R")).match(trailer).captured(1).toInt());
        oldInfo >= 0) {
        const QRegularExpressionMatch d = QRegularExpression(QStringLiteral("/CreationDate\\s*\\((D:[^)]*)\\)"))
                                              .match(QString::fromLatin1(ObjectDictionary(pdf, oldInfo)));
        if (d.hasMatch())
            created = "/CreationDate (" + d.captured(1).toLatin1() + ")\n";
    }

    QByteArray out = pdf;
    if (!out.endsWith('\n'))
        out.append('\n');
    // Each offset is taken before its object is written, so the new table points at the start of
    // "N 0 obj". The catalogue keeps its old number, so the newer entry supersedes the old one.
    const qsizetype catalogAt = out.size();
    out += QByteArray::number(rootNumber) + " 0 obj\n" + catalog + "\nendobj\n";
    const qsizetype infoAt = out.size();
    out += QByteArray::number(infoNumber) + " 0 obj\n<<\n";
    const auto entry = [&out](const char *key, const QString &value) {
        if (!value.isEmpty())
            out += QByteArray("/") + key + ' ' + HexText(value) + '\n';
    };
    entry("Title", info.Title);
    entry("Author", info.Author);
    entry("Subject", info.Subject);
    entry("Creator", info.Creator);
    // The producer names the Qt version running the program, as qVersion reports it.
    entry("Producer", QStringLiteral("Qt ") + QString::fromLatin1(qVersion()));
    out += created + ">>\nendobj\n";
    const qsizetype newXref = out.size();
    // Pads the offset to ten digits, then adds generation 00000 and " n \n", giving exactly the 20
    // bytes ObjectOffset reads. Each changed object gets its own one-entry subsection.
    const auto line = [](qsizetype offset) { return QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n"; };
    out += "xref\n" + QByteArray::number(rootNumber) + " 1\n" + line(catalogAt);
    out += QByteArray::number(infoNumber) + " 1\n" + line(infoAt);
    // /Prev sends readers to the older table for every object not listed here, such as the pages
    // Qt wrote.
    out += "trailer\n<<\n/Size " + QByteArray::number(infoNumber + 1) + "\n/Root " + QByteArray::number(rootNumber)
           + " 0 R\n/Info " + QByteArray::number(infoNumber) + " 0 R\n/Prev " + QByteArray::number(xref) + "\n>>\n";
    out += "startxref\n" + QByteArray::number(newXref) + "\n%%EOF\n";
    return out;
}
