#pragma once
// Mail-merge fields: a placeholder of the statement of advice ("<<FirstName>>")
// held in the text as one object that shows either its name or the value it
// has for a client. One character, so typing beside it never runs into it and
// an empty value does not lose it. In a .docx it is a MERGEFIELD. No widgets.
#include <QList>
#include <QString>
#include <QTextCharFormat>

#include <utility>

class QTextCursor;
class QTextDocument;

namespace MergeFields {

inline constexpr int ObjectType = QTextFormat::UserObject + 1;

struct TField {
    int Position;
    QString Placeholder;
    QString Shown;
};

// Puts a field at the cursor in the cursor's character format.
void Insert(QTextCursor &cursor, const QString &placeholder, const QString &shown);
QList<TField> Fields(const QTextDocument *doc);
// Every field shows its value (placeholder -> text), or its name when `values` has none for it.
int ShowValues(QTextDocument *doc, const QList<std::pair<QString, QString>> &values);
int ShowNames(QTextDocument *doc);

// The format of a field's character.
QTextCharFormat Format(const QTextCharFormat &base, const QString &placeholder, const QString &shown);
bool IsField(const QTextCharFormat &f);

// "MERGEFIELD FirstName" and back; "" for an instruction of another field.
QString PlaceholderOf(const QString &instruction);
QString InstructionOf(const QString &placeholder);

// Lets the document's layout size and draw fields.
void UseFieldObjects(QTextDocument *doc);

// Page-number fields, held as fields too: "PAGE", the page a header or footer
// is printed on, and "NUMPAGES", the document's pages. The editors show them
// as their codes; the PDF export fills them in page by page. In a .docx they
// are PAGE and NUMPAGES fields. Mail merge leaves them alone.
inline const QString kPageField = QStringLiteral("PAGE");
inline const QString kPagesField = QStringLiteral("NUMPAGES");
bool IsPageField(const QString &placeholder);
// kPageField or kPagesField for such an instruction ("PAGE \* MERGEFORMAT"), else "".
QString PageFieldOf(const QString &instruction);
// What the editors show for one: its code in braces.
QString PageFieldCode(const QString &field);
void InsertPageField(QTextCursor &cursor, const QString &field);
// The page-number fields show `page` and `pages`; returns how many there are.
int ShowPageNumbers(QTextDocument *doc, int page, int pages);

} // namespace MergeFields
