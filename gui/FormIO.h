#pragma once
// The developer tools: the reply log's memos, page by page. The routines that
// read the replies are the reply log's (TReplyLog) and keep their names here.
#include "ReplyLog.h"
#include "ui_FormIO.h"

#include <QHash>
#include <QSet>
#include <QWidget>

class QPlainTextEdit;

class TfrmIO : public QWidget, public Ui::TfrmIO, public TReplyLog {
    Q_OBJECT
public:
    explicit TfrmIO(QWidget *parent = nullptr);
    ~TfrmIO() override;
    // The text a memo's page shows (the log-in secret masked).
    static QString DisplayText(const TReplyMemo &memo, const QString &memoName);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildPages();
    void refresh(const TMemoEntry &entry);
    QHash<TReplyMemo *, QPlainTextEdit *> m_views;
    QSet<TReplyMemo *> m_dirty;
};

extern TfrmIO *frmIO;
