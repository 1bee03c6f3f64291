/*
 * Implements TRichDocument: the body, header and footer QTextDocuments it owns as Qt children, the
 * standard paragraph styles, the first page's layout and the protection attributes. Style builds
 * every standard style on one font, and each style except Normal is based on Normal. ApplyStyle
 * merges a style into a block and tags the block with the style id. Assign copies each text
 * document through a fragment, then copies the first block's format and the picture resources
 * separately. AddImage registers a picture in every part that exists at that moment, so its name
 * resolves in each of them.
 */
#include "RichDocument.h"

#include "OoxmlCrypto.h"

#include <QColor>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QUuid>

namespace {

// The family every standard style uses and that SetStandardStyles sets as the default font of each
// part.
const QString kFont = QStringLiteral("DejaVu Sans");

// Headings (level above 0) get 12 above them; every style gets 6 below. Colour is set only when
// valid, so a style given no colour inherits the text colour.
TParagraphStyle Style(const QString &id, const QString &name, double size, bool bold, int level,
                      Qt::Alignment align = Qt::AlignLeft, const QColor &colour = QColor())
{
    TParagraphStyle s;
    s.Id = id;
    s.Name = name;
    s.HeadingLevel = level;
    s.BasedOn = id == u"Normal" ? QString() : QStringLiteral("Normal");
    s.Char.setFontFamilies({kFont});
    s.Char.setFontPointSize(size);
    s.Char.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    if (colour.isValid())
        s.Char.setForeground(colour);
    s.Block.setAlignment(align);
    s.Block.setTopMargin(level ? 12 : 0);
    s.Block.setBottomMargin(6);
    return s;
}

} // namespace

// Border 1, padding 3 and zero cell spacing, so the cells touch, at 100% of the available width.
QTextTableFormat StandardTableFormat()
{
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setCellPadding(3);
    tf.setCellSpacing(0);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    return tf;
}

QVariant TPageLayout::ToVariant() const
{
    // The list order must match the fields array in FromVariant. The two are read back and written
    // position by position.
    return QVariantList{Width, Height, Left, Right, Top, Bottom, Header};
}

// Builds into a local copy, so a rejected value leaves `page` untouched. Entries that are not
// numbers read as 0: this is accepted for margins but rejected for the width or height.
bool TPageLayout::FromVariant(const QVariant &value, TPageLayout &page)
{
    const QVariantList v = value.toList();
    if (v.size() != 7)
        return false;
    TPageLayout p;
    double *fields[] = {&p.Width, &p.Height, &p.Left, &p.Right, &p.Top, &p.Bottom, &p.Header};
    for (int i = 0; i < 7; ++i)
        *fields[i] = v[i].toDouble();
    if (p.Width <= 0 || p.Height <= 0)
        return false;
    page = p;
    return true;
}

// Only the body is made here, but SetStandardStyles calls Header() and Footer(), so both exist,
// empty, after construction. HasHeader and HasFooter therefore also check that they hold text.
TRichDocument::TRichDocument(QObject *parent) : QObject(parent), body_(new QTextDocument(this))
{
    SetStandardStyles();
}

QTextDocument *TRichDocument::Header()
{
    if (!header_)
        header_ = new QTextDocument(this);
    return header_;
}

QTextDocument *TRichDocument::Footer()
{
    if (!footer_)
        footer_ = new QTextDocument(this);
    return footer_;
}

TParagraphStyle *TRichDocument::FindStyle(const QString &id)
{
    for (auto &s : Styles)
        if (s.Id == id)
            return &s;
    return nullptr;
}

// Returns a pointer into Styles, which may dangle once Styles is reassigned or grows.
const TParagraphStyle *TRichDocument::FindStyle(const QString &id) const
{
    return const_cast<TRichDocument *>(this)->FindStyle(id);
}

// Merging keeps the block's other properties. The style id is recorded even when no style has it;
// the heading level changes only for a style that is found.
void TRichDocument::ApplyStyle(QTextCursor &cursor, const QString &styleId) const
{
    QTextBlockFormat f = cursor.blockFormat();
    if (const TParagraphStyle *s = FindStyle(styleId)) {
        f.merge(s->Block);
        f.setHeadingLevel(s->HeadingLevel);
    }
    f.setProperty(RichProperty::StyleId, styleId);
    cursor.setBlockFormat(f);
}

// The header and footer objects are kept, only emptied, so pointers handed out earlier stay valid.
// Styles and page layout are kept too.
void TRichDocument::Clear()
{
    body_->clear();
    for (QTextDocument *part : {header_, footer_})
        if (part)
            part->clear();
    Protection.clear();
}

// Walks every block of the source in document order, including those inside table cells. Only
// images that resolve in the source are added to the target.
static void CopyImages(const QTextDocument *from, QTextDocument *to)
{
    for (QTextBlock b = from->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat())
                continue;
            const QString name = f.toImageFormat().name();
            const QVariant img = from->resource(QTextDocument::ImageResource, QUrl(name));
            if (img.isValid())
                to->addResource(QTextDocument::ImageResource, QUrl(name), img);
        }
}

// The target is cleared first, so nothing of its old text remains.
static void CopyDocument(const QTextDocument *from, QTextDocument *to)
{
    to->clear();
    QTextCursor c(to);
    c.insertFragment(QTextDocumentFragment(from));
    // The fragment leaves the first block's format behind: carry it over.
    c.movePosition(QTextCursor::Start);
    c.setBlockFormat(from->begin().blockFormat());
    CopyImages(from, to);
    to->setDefaultFont(from->defaultFont());
}

// A missing header or footer on the other side empties ours instead of deleting it, keeping its
// pointer valid. Calling Header() or Footer() creates the part when needed.
void TRichDocument::Assign(const TRichDocument &other)
{
    CopyDocument(other.body_, body_);
    if (other.header_)
        CopyDocument(other.header_, Header());
    else if (header_)
        header_->clear();
    if (other.footer_)
        CopyDocument(other.footer_, Footer());
    else if (footer_)
        footer_->clear();
    Styles = other.Styles;
    DefaultStyleId = other.DefaultStyleId;
    Protection = other.Protection;
    SetFirstPage(other.FirstPage());
}

// The value is compared exactly, so a case such as "True" does not count as enforced.
bool TRichDocument::IsProtected() const
{
    // An on/off value; without one the protection is not enforced.
    const QString enforced = Protection.value(QStringLiteral("enforcement"));
    return enforced == u"1" || enforced == u"true" || enforced == u"on";
}

// Either of the two hash attribute names, when non-empty, counts as a password.
bool TRichDocument::ProtectedByPassword() const
{
    if (!IsProtected())
        return false;
    for (const char *hash : {"hash", "hashValue"})
        if (!Protection.value(QLatin1String(hash)).isEmpty())
            return true;
    return false;
}

// Both branches replace the whole map. Without a password, any earlier hash is dropped, so
// ProtectedByPassword then gives false.
void TRichDocument::ProtectReadOnly(const QString &password)
{
    if (!password.isEmpty()) {
        Protection = OoxmlCrypto::PasswordProtection(password);
        return;
    }
    Protection = {{QStringLiteral("edit"), QStringLiteral("readOnly")}, {QStringLiteral("enforcement"), QStringLiteral("1")}};
}

TPageLayout TRichDocument::FirstPage() const
{
    return {PageWidth, PageHeight, MarginLeft, MarginRight, MarginTop, MarginBottom, HeaderDistance};
}

void TRichDocument::SetFirstPage(const TPageLayout &page)
{
    PageWidth = page.Width;
    PageHeight = page.Height;
    MarginLeft = page.Left;
    MarginRight = page.Right;
    MarginTop = page.Top;
    MarginBottom = page.Bottom;
    HeaderDistance = page.Header;
}

// A random UUID keeps each name unused. For example, the hint "logo" gives "image-<uuid>-logo". A
// header or footer created later does not receive the picture.
QString TRichDocument::AddImage(const QImage &image, const QString &hint)
{
    const QString name = QStringLiteral("image-%1%2")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                  hint.isEmpty() ? QString() : QLatin1Char('-') + hint);
    body_->addResource(QTextDocument::ImageResource, QUrl(name), image);
    for (QTextDocument *part : {header_, footer_})
        if (part)
            part->addResource(QTextDocument::ImageResource, QUrl(name), image);
    return name;
}

// Replaces every existing style.
void TRichDocument::SetStandardStyles()
{
    const QColor navy(0x1F, 0x3A, 0x5F);
    Styles = {Style(QStringLiteral("Normal"), QStringLiteral("Normal"), 10, false, 0),
                  Style(QStringLiteral("Title"), QStringLiteral("Title"), 26, true, 0, Qt::AlignHCenter, navy),
                  Style(QStringLiteral("Subtitle"), QStringLiteral("Subtitle"), 16, false, 0, Qt::AlignHCenter, navy),
                  Style(QStringLiteral("Heading1"), QStringLiteral("heading 1"), 16, true, 1, Qt::AlignLeft, navy),
                  Style(QStringLiteral("Heading2"), QStringLiteral("heading 2"), 13, true, 2, Qt::AlignLeft, navy),
                  Style(QStringLiteral("Heading3"), QStringLiteral("heading 3"), 11, true, 3),
                  Style(QStringLiteral("TOC1"), QStringLiteral("toc 1"), 10, true, 0),
                  Style(QStringLiteral("TOC2"), QStringLiteral("toc 2"), 10, false, 0),
                  Style(QStringLiteral("TOC3"), QStringLiteral("toc 3"), 10, false, 0)};
    // Indices 7 and 8 are TOC2 and TOC3 in the list above, so reordering that list would indent
    // the wrong styles.
    Styles[7].Block.setLeftMargin(12);
    Styles[8].Block.setLeftMargin(24);
    DefaultStyleId = QStringLiteral("Normal");
    QFont f(kFont);
    f.setPointSizeF(10);
    body_->setDefaultFont(f);
    // These calls create the header and footer when they are still missing.
    Header()->setDefaultFont(f);
    Footer()->setDefaultFont(f);
}

