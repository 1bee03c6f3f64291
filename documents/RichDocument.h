#pragma once
// A word-processing document: the body as a QTextDocument, and beside it what
// QTextDocument cannot hold: the named paragraph styles, the first section's
// page header and footer and the document protection.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextDocument>
#include <QTextTableFormat>
#include <QVariant>

#include <memory>

// Block and character properties that carry what Qt has no field for.
namespace RichProperty {
inline constexpr int StyleId = QTextFormat::UserProperty + 1;   // block: the paragraph style's id
// block: the paragraph sets its own alignment / spacing (a style change leaves it)
inline constexpr int DirectAlignment = QTextFormat::UserProperty + 2;
inline constexpr int DirectSpacing = QTextFormat::UserProperty + 3;
// block: a line of a table of contents (an update replaces them)
inline constexpr int TocEntry = QTextFormat::UserProperty + 4;
// block: the first paragraph of a section after the first; holds that section's page (TPageLayout::ToVariant)
inline constexpr int SectionPage = QTextFormat::UserProperty + 5;
// char: a mail-merge field: its placeholder ("<<FirstName>>"), and the text it shows
inline constexpr int MergeField = QTextFormat::UserProperty + 6;
inline constexpr int MergeFieldText = QTextFormat::UserProperty + 7;
// table: the name of the table style last applied
inline constexpr int TableStyle = QTextFormat::UserProperty + 8;
// block: the paragraph stays on the page of the one after it (headings do without it)
inline constexpr int KeepWithNext = QTextFormat::UserProperty + 9;
}

// A section's page: paper size and margins in points, the header's distance from the top edge.
struct TPageLayout {
    double Width = 595.3, Height = 841.9;
    double Left = 72, Right = 72, Top = 72, Bottom = 72, Header = 36;
    bool Landscape() const { return Width > Height; }
    bool operator==(const TPageLayout &) const = default;
    QVariant ToVariant() const;
    // False when the value holds no page.
    static bool FromVariant(const QVariant &value, TPageLayout &page);
};

// A full-width table with single borders, as our documents draw tables.
QTextTableFormat StandardTableFormat();

struct TParagraphStyle {
    QString Id;          // "Heading1"
    QString Name;        // "heading 1"
    QString BasedOn;
    int HeadingLevel = 0; // 1..9 for headings; the table of contents lists them
    QTextBlockFormat Block;
    QTextCharFormat Char;
};

class TRichDocument;
// A piece of a document passed between editors (what other programs pass as RTF text).
using TRichFragment = std::shared_ptr<TRichDocument>;

class TRichDocument : public QObject {
    Q_OBJECT
public:
    explicit TRichDocument(QObject *parent = nullptr);

    QTextDocument *Body() const { return body_; }
    // The first section's primary page header; created empty when asked for.
    QTextDocument *Header();
    bool HasHeader() const { return header_ != nullptr && !header_->isEmpty(); }
    // The first section's primary page footer, printed on every page; created empty when asked for.
    QTextDocument *Footer();
    bool HasFooter() const { return footer_ != nullptr && !footer_->isEmpty(); }

    // Named paragraph styles, in file order.
    QList<TParagraphStyle> Styles;
    TParagraphStyle *FindStyle(const QString &id);
    const TParagraphStyle *FindStyle(const QString &id) const;
    // The style a paragraph with no style takes ("Normal").
    QString DefaultStyleId = QStringLiteral("Normal");

    // Gives the block the style's paragraph properties and heading level.
    void ApplyStyle(QTextCursor &cursor, const QString &styleId) const;

    // Document protection as the file had it (attributes of its element); empty when none.
    // Kept and written back also when the file does not enforce it.
    QMap<QString, QString> Protection;
    // Protection in force, which makes the document read-only: its enforcement is on.
    bool IsProtected() const;
    // Protection in force that only its password removes (OoxmlCrypto::CheckProtectionPassword).
    bool ProtectedByPassword() const;
    // Read-only for everyone; with a password, its salted hash is kept to check it by.
    void ProtectReadOnly(const QString &password = QString());
    void RemoveProtection() { Protection.clear(); }

    // The first section's page size and margins in points.
    double PageWidth = 595.3, PageHeight = 841.9;
    double MarginLeft = 72, MarginRight = 72, MarginTop = 72, MarginBottom = 72, HeaderDistance = 36;
    TPageLayout FirstPage() const;
    void SetFirstPage(const TPageLayout &page);

    // The styles a new document has: Normal, Title, Subtitle, Heading1-3, TOC1-3.
    void SetStandardStyles();

    // Empties the document: no text, no header or footer, no protection; styles are kept.
    void Clear();
    // Copies everything from another document (body, header, footer, styles, pictures).
    void Assign(const TRichDocument &other);

    // Adds a picture as a resource under a name not used yet; returns that name.
    QString AddImage(const QImage &image, const QString &hint = QString());

private:
    QTextDocument *body_;
    QTextDocument *header_ = nullptr;
    QTextDocument *footer_ = nullptr;
};
