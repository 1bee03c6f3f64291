#pragma once
// The rich-text editor control of the section and report editors: a page-wide
// text editor on a grey desk, zoomable, over a TRichDocument, with the page
// header's editor above it and the footer's below. The page is
// paper in every skin: white, with the document's own colours; page and
// section breaks show as dashed lines.
#include "RichDocument.h"

#include <QGraphicsView>

class QGraphicsProxyWidget;
class QTextEdit;

class TRichEditor : public QGraphicsView {
    Q_OBJECT
public:
    explicit TRichEditor(QWidget *parent = nullptr);

    TRichDocument *Document() const { return doc_; }
    QTextDocument *Body() const { return doc_->Body(); }
    QTextEdit *TextEdit() const { return edit_; }
    QTextCursor TextCursor() const;
    void SetTextCursor(const QTextCursor &c);

    // A new empty document with the standard styles.
    void NewDocument();
    // Reads a .docx file, or an encrypted one with the password; the document is
    // unchanged on failure, and when the adviser cancels a long key derivation.
    void LoadDocumentFile(const QString &fileName, const QString &password = QString());
    // Takes a copy of another document (body, header, styles, protection).
    void SetDocument(const TRichDocument &from);
    // Writes the document as .docx, encrypted when a password is given; the old file stays whole on failure.
    void SaveDocumentFile(const QString &fileName, const QString &password = QString());
    // The file last read or written, "" for a new document.
    QString FileName() const { return fileName_; }

    // A protected document is read-only. Protection is removed here whatever
    // its password: the tools check it first.
    bool IsProtected() const { return doc_->IsProtected(); }
    void SetProtected(bool on, const QString &password = QString());

    // The first section's page changed: the page takes its new width.
    void PageChanged();

    // The page header's editor above the page, shown for a document with a header or on request.
    QTextEdit *HeaderEdit() const { return headerEdit_; }
    bool HeaderVisible() const;
    void SetHeaderVisible(bool visible);

    // The page footer's editor below the page, shown for a document with a footer or on request.
    QTextEdit *FooterEdit() const { return footerEdit_; }
    bool FooterVisible() const;
    void SetFooterVisible(bool visible);

    // Selects the first hit of the text; false when there is none.
    bool SelectFirst(const QString &text);
    // Puts a piece at a position in the destination's character format; the
    // piece's version markers stay out of the document.
    void PastePiece(int position, const TRichFragment &piece);

    double Zoom() const { return zoom_; }
    void SetZoom(double factor);

Q_SIGNALS:
    void ZoomChanged(double factor);
    // Another document was read or made, or the protection changed.
    void DocumentReplaced();
    void ProtectionChanged(bool on);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void FitPage();
    void Replaced();

    TRichDocument *doc_;
    QTextEdit *edit_;
    QGraphicsProxyWidget *proxy_ = nullptr;
    QTextEdit *headerEdit_;
    QGraphicsProxyWidget *headerProxy_ = nullptr;
    QTextEdit *footerEdit_;
    QGraphicsProxyWidget *footerProxy_ = nullptr;
    double zoom_ = 1.0;
    QString fileName_;
};
