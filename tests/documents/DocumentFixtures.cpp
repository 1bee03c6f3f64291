/*
 * Helpers shared by the document tests. RunPython runs the interpreter on a snippet and returns
 * its output or a marker string, and ReadAll and WriteAll read and write whole files. The rest
 * build documents from template markup and read back formats, pictures and folded plain text.
 */
#include "DocumentFixtures.h"

#include "TemplateMarkup.h"

#include <QFile>
#include <QProcess>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace fixture {

QString RunPython(const QString &code, const QStringList &args, int timeoutMs)
{
    QProcess p;
    // The snippet follows -c and the extra arguments come after it, so the snippet sees them as
    // sys.argv[1] onward.
    p.start(kPython, QStringList{QStringLiteral("-c"), code} + args);
    if (!p.waitForFinished(timeoutMs))
        return QStringLiteral("TIMEOUT");
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitCode() != 0)
        return QStringLiteral("ERROR ") + err;
    return QString::fromUtf8(p.readAllStandardOutput());
}

QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString Normalised(QString s)
{
    s.replace(QChar::LineSeparator, QLatin1Char(' '));
    s.replace(QChar(0x2029), QLatin1Char(' '));
    return s.simplified();
}

std::unique_ptr<TRichDocument> FromMarkup(const QString &markup)
{
    auto doc = std::make_unique<TRichDocument>();
    TemplateMarkup::Build(markup, *doc);
    return doc;
}

QTextCharFormat FormatAt(const QTextDocument *doc, int position)
{
    QTextCursor c(const_cast<QTextDocument *>(doc));
    // QTextCursor::charFormat gives the format of the character before the cursor, hence the + 1;
    // the const_cast is only there because QTextCursor takes a non-const document.
    c.setPosition(position + 1);
    return c.charFormat();
}

QList<QTextImageFormat> Images(const QTextDocument *doc)
{
    QList<QTextImageFormat> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                out.append(it.fragment().charFormat().toImageFormat());
    return out;
}

QImage Solid(const QColor &c, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

} // namespace fixture
