#include "RichEditor.h"

#include "DocumentErrors.h"
#include "MergeFields.h"
#include "Docx.h"
#include "OoxmlCrypto.h"
#include "RichTables.h"
#include "RichTextOps.h"
#include "SaveFile.h"
#include "TemplateSet.h"
#include "UiWorkAside.h"
#include "WindowHooks.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QMimeData>
#include <QPainter>
#include <QTextBlock>
#include <QTextTable>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {
constexpr double kDesk = 24; // grey space around the page

// A text edit that takes in no tables nested deeper than a document may hold:
// laying them out doubles with each level, and importing them as HTML costs
// the square of the nesting.
class TPaperEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source && !isReadOnly() && TooDeep(*source)) {
            AppUi().ShowMessage(RichTables::TooDeepText());
            return;
        }
        QTextEdit::insertFromMimeData(source);
    }

private:
    // What the edit would take in, as it chooses: Markdown when it comes
    // first, else rich text, counted from the tables around the caret.
    bool TooDeep(const QMimeData &source) const
    {
        int room = RichTables::kMaxNesting;
        for (QTextFrame *f = textCursor().currentFrame(); f; f = f->parentFrame())
            if (qobject_cast<QTextTable *>(f))
                --room;
        room = std::max(room, 0); // in tables built deeper by hand, text without tables still comes in
        const QString markdown = QStringLiteral("text/markdown");
        const QString qtRich = QStringLiteral("application/x-qrichtext");
        if (!source.formats().isEmpty() && source.formats().first() == markdown)
            return RichTables::HtmlNestsDeeperThan(QString::fromUtf8(source.data(markdown)), room, true);
        if (acceptRichText() && source.hasFormat(qtRich))
            return RichTables::HtmlNestsDeeperThan(QString::fromUtf8(source.data(qtRich)), room);
        if (acceptRichText() && source.hasHtml())
            return RichTables::HtmlNestsDeeperThan(source.html(), room);
        return false;
    }
};

// The page's text edit: page and section breaks drawn as a dashed line with their name.
class TPageEdit : public TPaperEdit {
public:
    using TPaperEdit::TPaperEdit;

protected:
    void paintEvent(QPaintEvent *e) override
    {
        QTextEdit::paintEvent(e);
        QPainter p(viewport());
        // The leaders the PDF prints, on the page as on paper.
        p.save();
        const QPointF scrolled(horizontalScrollBar()->value(), verticalScrollBar()->value());
        p.translate(-scrolled);
        RichText::DrawTabLeaders(p, *document(), QRectF(e->rect()).translated(scrolled));
        p.restore();
        const QColor ink(0x6E, 0x6E, 0x6E); // grey that holds 4.5:1 on white paper
        QFont small = font();
        small.setPointSizeF(7);
        p.setFont(small);
        const QFontMetrics m(small);
        QAbstractTextDocumentLayout *layout = document()->documentLayout();
        const int dy = -verticalScrollBar()->value();
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            const QTextBlockFormat f = b.blockFormat();
            if (!(f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) || b == document()->begin())
                continue;
            const bool section = f.hasProperty(RichProperty::SectionPage);
            const QString label = section ? tr("Section Break (Next Page)") : tr("Page Break");
            const int y = int(layout->blockBoundingRect(b).top()) + dy;
            if (y < e->rect().top() - 20 || y > e->rect().bottom() + 20)
                continue;
            p.setPen(QPen(ink, 1, Qt::DashLine));
            p.drawLine(0, y, viewport()->width(), y);
            const QRect box(viewport()->width() - m.horizontalAdvance(label) - 10, y - m.height() / 2, m.horizontalAdvance(label) + 6, m.height());
            p.fillRect(box, Qt::white);
            p.setPen(ink);
            p.drawText(box, Qt::AlignCenter, label);
        }
    }
};

// Paper in every skin: white with black text, whatever the program's palette.
void UsePaper(QWidget *w)
{
    QPalette paper = w->palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        paper.setColor(g, QPalette::Base, Qt::white);
        paper.setColor(g, QPalette::Window, Qt::white);
        paper.setColor(g, QPalette::Text, Qt::black);
        paper.setColor(g, QPalette::WindowText, Qt::black);
        paper.setColor(g, QPalette::PlaceholderText, QColor(0x6E, 0x6E, 0x6E));
        paper.setColor(g, QPalette::Highlight, QColor(0xB3, 0xD4, 0xFC));
        paper.setColor(g, QPalette::HighlightedText, Qt::black);
    }
    w->setPalette(paper);
}

// A proxy keeps the size limits its widget had when it last synced: once the
// page changes width, it would stay at its old height and the rest of the
// page would never be drawn.
void fitProxy(QGraphicsProxyWidget *proxy, QWidget *w, QSize size)
{
    w->setFixedSize(size);
    proxy->setMinimumSize(QSizeF(size));
    proxy->setMaximumSize(QSizeF(size));
    proxy->resize(QSizeF(size));
}
} // namespace

TRichEditor::TRichEditor(QWidget *parent)
    : QGraphicsView(parent), doc_(new TRichDocument(this)), edit_(new TPageEdit), headerEdit_(new TPaperEdit),
      footerEdit_(new TPaperEdit)
{
    setScene(new QGraphicsScene(this));
    // Pictures drawn at twice their size read clearly at any zoom only when scaled smoothly.
    setRenderHint(QPainter::SmoothPixmapTransform);
    setBackgroundBrush(QColor(0xE6, 0xE6, 0xE6));
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    edit_->setDocument(doc_->Body());
    edit_->setFrameShape(QFrame::NoFrame);
    edit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit_->setObjectName(QStringLiteral("rtfText"));
    UsePaper(edit_);
    MergeFields::UseFieldObjects(doc_->Body());
    proxy_ = scene()->addWidget(edit_);
    // The header's and the footer's editors: paper too, hidden until there is one or they are asked for.
    const auto part = [this](QTextEdit *e, QTextDocument *doc, const char *name, const QString &placeholder) {
        UsePaper(e);
        MergeFields::UseFieldObjects(doc);
        e->setDocument(doc);
        e->setObjectName(QLatin1String(name));
        e->setFrameShape(QFrame::NoFrame);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setPlaceholderText(placeholder);
        QGraphicsProxyWidget *proxy = scene()->addWidget(e);
        proxy->setVisible(false);
        return proxy;
    };
    headerProxy_ = part(headerEdit_, doc_->Header(), "rtfHeader", tr("Header"));
    footerProxy_ = part(footerEdit_, doc_->Footer(), "rtfFooter", tr("Footer"));
    for (QTextDocument *d : {doc_->Body(), doc_->Header(), doc_->Footer()})
        connect(d->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this, [this] { FitPage(); });
    // Typing keeps the caret in sight.
    connect(edit_, &QTextEdit::cursorPositionChanged, this, [this] {
        ensureVisible(proxy_->mapRectToScene(QRectF(edit_->cursorRect())), 20, 40);
    });
    FitPage();
}

QTextCursor TRichEditor::TextCursor() const { return edit_->textCursor(); }

void TRichEditor::SetTextCursor(const QTextCursor &c) { edit_->setTextCursor(c); }

void TRichEditor::FitPage()
{
    // Page sizes are in points, the layout in 96-dpi units: the page shows as wide as it prints.
    const double width = RichText::PointsToUnits(doc_->PageWidth - doc_->MarginLeft - doc_->MarginRight)
                       + 2 * doc_->Body()->documentMargin();
    const double minHeight = RichText::PointsToUnits(doc_->PageHeight - doc_->MarginTop - doc_->MarginBottom);
    // The text edit lays the document out at its own width; the page grows with it.
    edit_->setFixedWidth(int(width));
    const double height = std::max(minHeight, doc_->Body()->size().height() + 8);
    double top = kDesk;
    if (headerProxy_->isVisible()) {
        headerEdit_->setFixedWidth(int(width));
        const double h = std::max(24.0, doc_->Header()->size().height() + 4);
        fitProxy(headerProxy_, headerEdit_, QSize(int(width), int(h)));
        headerProxy_->setPos(kDesk, kDesk);
        top += h + 4;
    }
    fitProxy(proxy_, edit_, QSize(int(width), int(height)));
    edit_->verticalScrollBar()->setValue(0); // the page shows all of the document: the view scrolls, not the page
    proxy_->setPos(kDesk, top);
    double bottom = top + height;
    if (footerProxy_->isVisible()) {
        footerEdit_->setFixedWidth(int(width));
        const double h = std::max(24.0, doc_->Footer()->size().height() + 4);
        fitProxy(footerProxy_, footerEdit_, QSize(int(width), int(h)));
        footerProxy_->setPos(kDesk, bottom + 4);
        bottom += h + 4;
    }
    scene()->setSceneRect(0, 0, width + 2 * kDesk, bottom + kDesk);
}

bool TRichEditor::HeaderVisible() const { return headerProxy_->isVisible(); }

void TRichEditor::SetHeaderVisible(bool visible)
{
    headerProxy_->setVisible(visible);
    FitPage();
}

bool TRichEditor::FooterVisible() const { return footerProxy_->isVisible(); }

void TRichEditor::SetFooterVisible(bool visible)
{
    footerProxy_->setVisible(visible);
    FitPage();
    if (visible)
        ensureVisible(footerProxy_); // below the whole of a long document
}

void TRichEditor::Replaced()
{
    for (QTextEdit *e : {edit_, headerEdit_, footerEdit_})
        e->setReadOnly(doc_->IsProtected());
    headerProxy_->setVisible(doc_->HasHeader());
    footerProxy_->setVisible(doc_->HasFooter());
    edit_->moveCursor(QTextCursor::Start);
    doc_->Body()->setModified(false);
    FitPage();
    Q_EMIT DocumentReplaced();
    Q_EMIT ProtectionChanged(doc_->IsProtected());
}

void TRichEditor::NewDocument()
{
    doc_->Clear();
    doc_->SetStandardStyles();
    doc_->SetFirstPage(TPageLayout());
    fileName_.clear();
    Replaced();
}

void TRichEditor::SetProtected(bool on, const QString &password)
{
    if (on)
        doc_->ProtectReadOnly(password);
    else
        doc_->RemoveProtection();
    for (QTextEdit *e : {edit_, headerEdit_, footerEdit_})
        e->setReadOnly(on);
    Q_EMIT ProtectionChanged(on);
}

void TRichEditor::PageChanged() { FitPage(); }

void TRichEditor::LoadDocumentFile(const QString &fileName, const QString &password)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EDocumentError(QStringLiteral("The document %1 could not be opened: %2")
                                 .arg(QFileInfo(fileName).fileName(), f.errorString()));
    const QByteArray bytes = f.readAll();
    QByteArray package = bytes;
    if (OoxmlCrypto::IsCompoundFile(bytes)) {
        // A file from elsewhere may ask for ten million rounds of key derivation.
        bool cancelled = false;
        RunAside(this, {tr("Open"), tr("Opening the document..."), QStringLiteral("dlgOpeningDocument")},
                 [&](const std::atomic_bool &cancel) {
                     package = OoxmlCrypto::Decrypt(bytes, password, &cancel);
                     cancelled = cancel;
                 });
        if (cancelled)
            return; // the document stays as it was
    }
    TRichDocument loaded;
    Docx::Read(package, loaded);
    SetDocument(loaded);
    fileName_ = fileName;
}

void TRichEditor::SetDocument(const TRichDocument &from)
{
    doc_->Assign(from);
    fileName_.clear();
    Replaced();
}

void TRichEditor::SaveDocumentFile(const QString &fileName, const QString &password)
{
    // The file's contents send its reader to the pages as they now fall, and the page shows what the file holds.
    RichText::RenumberTableOfContents(*doc_);
    const QByteArray package = Docx::Write(*doc_);
    const QByteArray bytes = password.isEmpty() ? package : OoxmlCrypto::EncryptAgile(package, password);
    if (const QString why = WriteFileWhole(fileName, bytes); !why.isEmpty())
        throw EDocumentError(
            QStringLiteral("The document %1 could not be saved: %2").arg(QFileInfo(fileName).fileName(), why));
    fileName_ = fileName;
    doc_->Body()->setModified(false);
}

void TRichEditor::SetZoom(double factor)
{
    factor = std::clamp(factor, 0.25, 4.0);
    if (qFuzzyCompare(factor, zoom_))
        return;
    zoom_ = factor;
    setTransform(QTransform::fromScale(zoom_, zoom_));
    Q_EMIT ZoomChanged(zoom_);
}

void TRichEditor::resizeEvent(QResizeEvent *e)
{
    QGraphicsView::resizeEvent(e);
}

void TRichEditor::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        SetZoom(zoom_ * (e->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
        e->accept();
        return;
    }
    QGraphicsView::wheelEvent(e);
}

bool TRichEditor::SelectFirst(const QString &text)
{
    const QList<TDocRange> hits = RichText::FindAll(Body(), text);
    if (hits.isEmpty())
        return false;
    QTextCursor c(Body());
    c.setPosition(hits.first().Start);
    c.setPosition(hits.first().End, QTextCursor::KeepAnchor);
    SetTextCursor(c);
    return true;
}

void TRichEditor::PastePiece(int position, const TRichFragment &piece)
{
    if (!piece)
        return;
    TRichDocument clean;
    clean.Assign(*piece);
    Templates::RemoveVersionMarkers(clean.Body());
    RichText::InsertPiece(*doc_, position, clean, true);
}
