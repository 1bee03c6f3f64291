#include "MergeFields.h"

#include "RichDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextObjectInterface>

namespace MergeFields {

namespace {

QString ShownText(const QTextFormat &f)
{
    return f.property(RichProperty::MergeFieldText).toString();
}

// The field's text laid out as the document lays out its text: in the font the
// text around it has (what the format leaves open, the document's), for the
// document's device. A font set on the painter would be taken at the
// painter's resolution instead.
struct TFieldText {
    QTextLayout layout;
    QTextLine line;
    TFieldText(QTextDocument *doc, const QTextFormat &f)
        : layout(ShownText(f), f.toCharFormat().font().resolve(doc->defaultFont()), doc->documentLayout()->paintDevice())
    {
        layout.beginLayout();
        line = layout.createLine();
        layout.endLayout();
    }
};

// A field is as wide as its text and stands on the baseline; its text's
// descenders reach below its box, as those of the text around it do.
class TFieldObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    QSizeF intrinsicSize(QTextDocument *doc, int, const QTextFormat &format) override
    {
        const TFieldText text(doc, format);
        return QSizeF(text.line.naturalTextWidth(), text.line.ascent());
    }

    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int, const QTextFormat &format) override
    {
        if (ShownText(format).isEmpty())
            return;
        const QTextCharFormat f = format.toCharFormat();
        TFieldText text(doc, format);
        painter->save();
        painter->setPen(f.foreground().style() != Qt::NoBrush ? f.foreground().color() : QColor(Qt::black));
        text.layout.draw(painter, QPointF(rect.left(), rect.bottom() - text.line.ascent()));
        painter->restore();
    }
};

// Every field of the document from the last to the first, so that changing one keeps the positions of the others.
template <typename Fn>
void ForEachFieldBackwards(QTextDocument *doc, Fn &&fn)
{
    const QList<TField> all = Fields(doc);
    for (qsizetype i = all.size() - 1; i >= 0; --i)
        fn(all[i]);
}

// Sets the text the fields show; a field `textOf` gives no text for (a null text) keeps its own.
int Show(QTextDocument *doc, const std::function<QString(const QString &)> &textOf)
{
    int n = 0;
    QTextCursor edit(doc);
    edit.beginEditBlock();
    ForEachFieldBackwards(doc, [&](const TField &field) {
        const QString text = textOf(field.Placeholder);
        if (text.isNull())
            return;
        ++n;
        if (text == field.Shown)
            return;
        QTextCursor c(doc);
        c.setPosition(field.Position);
        c.setPosition(field.Position + 1, QTextCursor::KeepAnchor);
        QTextCharFormat f = c.charFormat();
        f.setProperty(RichProperty::MergeFieldText, text);
        c.setCharFormat(f);
    });
    edit.endEditBlock();
    return n;
}

} // namespace

QTextCharFormat Format(const QTextCharFormat &base, const QString &placeholder, const QString &shown)
{
    QTextCharFormat f = base;
    f.setObjectType(ObjectType);
    f.setProperty(RichProperty::MergeField, placeholder);
    f.setProperty(RichProperty::MergeFieldText, shown);
    return f;
}

bool IsField(const QTextCharFormat &f) { return f.objectType() == ObjectType; }

void Insert(QTextCursor &cursor, const QString &placeholder, const QString &shown)
{
    QTextCharFormat base = cursor.charFormat();
    if (IsField(base)) { // next to another field: plain text's format, not the field's
        base.setObjectType(QTextFormat::NoObject);
        base.clearProperty(RichProperty::MergeField);
        base.clearProperty(RichProperty::MergeFieldText);
    }
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), Format(base, placeholder, shown));
    cursor.setCharFormat(base);
}

QList<TField> Fields(const QTextDocument *doc)
{
    QList<TField> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            const QTextCharFormat f = frag.charFormat();
            if (!IsField(f))
                continue;
            // Neighbours with the same format share a fragment: one field per character.
            for (int i = 0; i < frag.length(); ++i)
                out.append({frag.position() + i, f.property(RichProperty::MergeField).toString(), ShownText(f)});
        }
    return out;
}

int ShowValues(QTextDocument *doc, const QList<std::pair<QString, QString>> &values)
{
    return Show(doc, [&values](const QString &placeholder) {
        if (IsPageField(placeholder))
            return QString();
        for (const auto &[name, text] : values)
            if (name.compare(placeholder, Qt::CaseInsensitive) == 0)
                return text;
        return placeholder;
    });
}

int ShowNames(QTextDocument *doc)
{
    return Show(doc, [](const QString &placeholder) { return IsPageField(placeholder) ? QString() : placeholder; });
}

bool IsPageField(const QString &placeholder) { return placeholder == kPageField || placeholder == kPagesField; }

QString PageFieldOf(const QString &instruction)
{
    const QString name = instruction.trimmed().section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty).toUpper();
    return IsPageField(name) ? name : QString();
}

QString PageFieldCode(const QString &field) { return QLatin1Char('{') + field + QLatin1Char('}'); }

void InsertPageField(QTextCursor &cursor, const QString &field) { Insert(cursor, field, PageFieldCode(field)); }

int ShowPageNumbers(QTextDocument *doc, int page, int pages)
{
    return Show(doc, [&](const QString &placeholder) {
        return IsPageField(placeholder) ? QString::number(placeholder == kPageField ? page : pages) : QString();
    });
}

QString PlaceholderOf(const QString &instruction)
{
    static const QRegularExpression re(QStringLiteral("^\\s*MERGEFIELD\\s+(?:\"([^\"]*)\"|(\\S+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(instruction);
    if (!m.hasMatch())
        return QString();
    const QString name = m.capturedLength(1) > 0 ? m.captured(1) : m.captured(2);
    return QStringLiteral("<<") + name + QStringLiteral(">>");
}

QString InstructionOf(const QString &placeholder)
{
    QString name = placeholder;
    if (name.startsWith(QStringLiteral("<<")) && name.endsWith(QStringLiteral(">>")))
        name = name.mid(2, name.size() - 4);
    if (name.contains(QLatin1Char(' ')))
        name = QLatin1Char('"') + name + QLatin1Char('"');
    return QStringLiteral(" MERGEFIELD %1 ").arg(name);
}

void UseFieldObjects(QTextDocument *doc)
{
    static auto *fields = new TFieldObject;
    doc->documentLayout()->registerHandler(ObjectType, fields);
}

} // namespace MergeFields

#include "MergeFields.moc"
