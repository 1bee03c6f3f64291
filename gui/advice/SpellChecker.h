#pragma once
// The spell checker of the report editors: British English (Hunspell), a user
// dictionary in the user's data folder, misspelt words underlined as the
// adviser types, suggestions in the editor's context menu, and correction of
// the commonest slips as a word is finished. The dictionaries load on a
// background thread; until they are ready nothing is marked.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

class TSpellEngine;
class QMenu;
class QTextDocument;
class QTextEdit;

class TSpellChecker : public QObject {
    Q_OBJECT
public:
    // `dictionaryDir` holds en_GB.aff and en_GB.dic; empty: beside the program
    // in "Dictionary", else the system's Hunspell folder.
    explicit TSpellChecker(QObject *parent = nullptr, const QString &dictionaryDir = QString());
    ~TSpellChecker() override;

    // Starts loading the dictionaries in the background (once).
    void Load();
    bool IsReady() const { return m_speller != nullptr; }
    // Blocks until loading has ended (for callers that need an answer now).
    void WaitUntilLoaded();
    // Why the dictionaries could not be loaded, "" when they were (or are loading).
    QString LoadError() const { return m_loadError; }

    // True for a correct word, and for every word while nothing is loaded.
    bool IsCorrect(const QString &word);
    QStringList Suggestions(const QString &word, int max = 8);
    // Adds the word to this session and to the user dictionary on disk; false,
    // with the reason in `error`, when the dictionary could not be read or saved
    // (it is then left as it was).
    bool AddToDictionary(const QString &word, QString *error = nullptr);
    // Accepts the word for this session only.
    void IgnoreAll(const QString &word);
    static QString UserDictionaryPath();

    // The correction of a finished word, or "" when it needs none.
    static QString AutoCorrection(const QString &word);

    // The first misspelt word at or after `from` (a position in the document):
    // its start and length; false when there is none.
    bool NextMisspelling(const QTextDocument *doc, int from, int &start, int &length);

    // Checks the editor as the adviser types and gives it the context menu and
    // the auto-correction. The editor may be destroyed at any time.
    void Attach(QTextEdit *edit);
    void Detach(QTextEdit *edit);
    bool IsAttached(const QTextEdit *edit) const;
    // Marks the words of every attached editor afresh.
    void Recheck();
    // The editor's own menu, led by the suggestions, "Ignore All" and "Add to
    // Dictionary" when the word at `pos` (viewport coordinates) is misspelt.
    QMenu *CreateContextMenu(QTextEdit *edit, const QPoint &pos);

Q_SIGNALS:
    void Ready();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loaded();
    void correctWordBefore(QTextEdit *edit);

    QString m_dir;
    std::unique_ptr<TSpellEngine> m_speller;
    std::unique_ptr<TSpellEngine> m_pending; // built by the loader thread
    QString m_pendingError;                  // why the loader thread built nothing
    QThread *m_loader = nullptr;
    QString m_loadError;
    QSet<QString> m_ignored;
    QHash<QString, bool> m_cache;
    QList<QPointer<QTextEdit>> m_edits;
};
