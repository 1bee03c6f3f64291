#pragma once
// The developer tools: the reply log's memos, page by page, the encoding and
// encryption tools and the local database's services. The routines that read
// the replies are the reply log's (TReplyLog) and keep their names here.
#include "ReplyLog.h"
#include "ui_FormIO.h"
#include "ui_FormIOTools.h"

#include <QHash>
#include <QSet>
#include <QWidget>

class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

// The tools' controls (Ui::TfrmIOTools) exist from the window's first showing.
class TfrmIO : public QWidget, public Ui::TfrmIO, public Ui::TfrmIOTools, public TReplyLog {
    Q_OBJECT
public:
    explicit TfrmIO(QWidget *parent = nullptr);
    ~TfrmIO() override;
    // The text a memo's page shows (the log-in secret masked).
    static QString DisplayText(const TReplyMemo &memo, const QString &memoName);

    // The open dialog of the database pages (built on first use).
    QFileDialog *dlgOpen = nullptr;

    void FormShow();
    void btnOpenClick();
    void btn1Click();
    void btnApplyClick();
    void btnBackupClick();
    void btnValidateClick();
    void btnGUIDClick();
    void btnHashClick();
    void btnEncodeClick();
    void btnDecodeClick();
    void btnEncryptClick();
    void btnDecryptClick();
    void btnEncryptRawClick();
    void btnDecryptAndDecodeClick();
    // Another adviser has signed in: the tools hold nothing the previous one
    // typed or made (passwords, texts, the database log).
    void ForgetTypedTexts();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildPages();
    void buildTools();
    void refresh(const TMemoEntry &entry);
    void browseInto(QLineEdit *target);
    static int ItemIndex(const QGroupBox *radioGroup);
    QHash<TReplyMemo *, QPlainTextEdit *> m_views;
    QSet<TReplyMemo *> m_dirty;
};

extern TfrmIO *frmIO;
