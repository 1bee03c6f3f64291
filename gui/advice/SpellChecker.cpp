/*
 * Provides spell checking and typing autocorrection for text edits, using a dictionary engine
 * opened from a separately loaded module. Load reads the dictionaries on a background thread, and
 * loaded takes the result on the checker's own thread, adds the user's words and rehighlights
 * every attached editor. Attach gives an editor's document a highlighter that underlines rejected
 * words, and adds event filters that autocorrect the word just ended and replace the context menu
 * with one offering suggestions. IsCorrect serves the highlighter, the menu and NextMisspelling
 * from a cache, and ignored words always pass.
 */
#include "SpellChecker.h"

#include "Modules.h"
#include "SaveFile.h"
#include "SpellEngine.h"
#include "WindowHooks.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextEdit>

namespace {

// Matching digits as part of a token keeps "2nd" whole, so its "nd" is never checked on its own.
const QRegularExpression &wordPattern()
{
    // Letters and digits with inner apostrophes; a token holding a digit is no word.
    static const QRegularExpression re(QStringLiteral("[\\p{L}\\p{N}]+(?:['\\x{2019}][\\p{L}\\p{N}]+)*"));
    return re;
}

const QRegularExpression &placeholderPattern()
{
    static const QRegularExpression re(QStringLiteral("<<[^<>]*>>"));
    return re;
}

bool isWord(const QString &token)
{
    for (QChar ch : token)
        if (ch.isDigit())
            return false;
    return !token.isEmpty();
}

// The words of a block of text that are not inside a placeholder.
template <typename Fn>
void forEachWord(const QString &text, Fn &&fn)
{
    // A word is skipped only when it lies wholly inside one placeholder span. For "Dear <<Client
    // Name>>," only "Dear" reaches fn.
    QList<std::pair<qsizetype, qsizetype>> skip;
    for (auto it = placeholderPattern().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        skip.append({m.capturedStart(), m.capturedEnd()});
    }
    for (auto it = wordPattern().globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        bool inside = false;
        for (const auto &s : skip)
            inside = inside || (m.capturedStart() >= s.first && m.capturedEnd() <= s.second);
        if (!inside && isWord(m.captured()))
            fn(m.capturedStart(), m.capturedLength(), m.captured());
    }
}

// The highlighter lives as a child of the document it highlights, which is how highlighterOf finds
// it again.
class TSpellHighlighter : public QSyntaxHighlighter {
public:
    TSpellHighlighter(QTextDocument *doc, TSpellChecker *checker) : QSyntaxHighlighter(doc), m_checker(checker)
    {
        m_format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
        m_format.setUnderlineColor(Qt::red);
    }

protected:
    void highlightBlock(const QString &text) override
    {
        // Nothing is marked before the dictionaries are ready; the Recheck in loaded later
        // rehighlights every block.
        if (!m_checker->IsReady())
            return;
        forEachWord(text, [this](qsizetype start, qsizetype length, const QString &word) {
            if (!m_checker->IsCorrect(word))
                setFormat(int(start), int(length), m_format);
        });
    }

private:
    TSpellChecker *m_checker;
    QTextCharFormat m_format;
};

TSpellHighlighter *highlighterOf(QTextDocument *doc)
{
    // The search covers direct children only, which lets Attach keep at most one highlighter per
    // document.
    return doc ? doc->findChild<TSpellHighlighter *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

// A typographic right single quote is looked up as a plain apostrophe, so "don’t" is checked as
// "don't". The string is passed as UTF-8.
std::string toDic(const QString &word)
{
    QString w = word;
    w.replace(QChar(0x2019), QLatin1Char('\''));
    return w.toStdString();
}

QString defaultDictionaryDir()
{
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/Dictionary");
    if (QFileInfo::exists(beside + QStringLiteral("/en_GB.dic")))
        return beside;
    return QStringLiteral("/usr/share/hunspell");
}

} // namespace

TSpellChecker::TSpellChecker(QObject *parent, const QString &dictionaryDir)
    : QObject(parent), m_dir(dictionaryDir.isEmpty() ? defaultDictionaryDir() : dictionaryDir)
{
}

// The loader thread writes into this object's members, so it must finish first. Editors still
// attached are detached so that their highlighters, which point back here, are deleted too.
TSpellChecker::~TSpellChecker()
{
    if (m_loader)
        m_loader->wait();
    for (const QPointer<QTextEdit> &e : m_edits)
        if (e)
            Detach(e);
}

// Only one load ever starts. Missing files set m_loadError and start no thread, which leaves no
// speller, so every word is accepted.
void TSpellChecker::Load()
{
    if (m_loader || m_speller)
        return;
    const QString aff = m_dir + QStringLiteral("/en_GB.aff");
    const QString dic = m_dir + QStringLiteral("/en_GB.dic");
    if (!QFileInfo::exists(aff) || !QFileInfo::exists(dic)) {
        m_loadError = QStringLiteral("The British English dictionary was not found in ") + QDir::toNativeSeparators(m_dir);
        return;
    }
    // The paths become bytes copied into the lambda, so the thread shares no QString. Finding the
    // module and opening the engine both happen off the GUI thread, and the results wait in
    // m_pending and m_pendingError.
    const QByteArray affPath = QFile::encodeName(aff);
    const QByteArray dicPath = QFile::encodeName(dic);
    m_loader = QThread::create([this, affPath, dicPath] {
        const auto open = ModuleEntry<SpellEngine::OpenFn>(SpellEngine::Module, SpellEngine::OpenEntry, &m_pendingError);
        if (open)
            m_pending.reset(open(affPath.constData(), dicPath.constData()));
    });
    m_loader->setObjectName(QStringLiteral("dictionaryLoader"));
    // finished is emitted on the loader thread, so this connection is queued and loaded runs on
    // the checker's own thread.
    connect(m_loader, &QThread::finished, this, &TSpellChecker::loaded);
    m_loader->start(QThread::LowPriority);
}

// Blocks until the loader ends and applies its result at once. A queued finished call that arrives
// afterwards finds m_loader null and does nothing.
void TSpellChecker::WaitUntilLoaded()
{
    if (m_loader) {
        m_loader->wait();
        loaded();
    }
}

void TSpellChecker::loaded()
{
    if (!m_loader)
        return;
    m_loader->deleteLater();
    m_loader = nullptr;
    m_speller = std::move(m_pending);
    if (!m_speller) {
        m_loadError = m_pendingError; // nothing is marked, as without a dictionary
        return;
    }
    // The user's words, one per line and trimmed, are added to the engine. A missing user file is
    // simply skipped.
    QFile user(UserDictionaryPath());
    if (user.open(QIODevice::ReadOnly | QIODevice::Text))
        for (const QByteArray &line : user.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                m_speller->Add(line.trimmed().toStdString());
    m_cache.clear();
    Recheck();
    Q_EMIT Ready();
}

// Results are cached under the exact word, so "Teh" and "teh" are separate entries.
bool TSpellChecker::IsCorrect(const QString &word)
{
    if (!m_speller || m_ignored.contains(word))
        return true;
    const auto it = m_cache.constFind(word);
    if (it != m_cache.constEnd())
        return *it;
    const bool ok = m_speller->Spell(toDic(word));
    m_cache.insert(word, ok);
    return ok;
}

// Returns at most max of the engine's suggestions, in the engine's order, and none without a
// speller.
QStringList TSpellChecker::Suggestions(const QString &word, int max)
{
    QStringList out;
    if (!m_speller)
        return out;
    for (const std::string &s : m_speller->Suggest(toDic(word))) {
        if (out.size() >= max)
            break;
        out << QString::fromStdString(s);
    }
    return out;
}

QString TSpellChecker::UserDictionaryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/User.dic");
}

// The word is accepted in memory first, through the engine and the ignored set, so it stays
// accepted for this session even if saving fails. The file is then read and rewritten whole. A
// word already present returns true without any write.
bool TSpellChecker::AddToDictionary(const QString &word, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString w = word.trimmed();
    if (w.isEmpty())
        return fail(QStringLiteral("There is no word to add."));
    if (m_speller)
        m_speller->Add(toDic(w));
    m_cache.remove(w);
    m_ignored.insert(w); // accepted now, also while the dictionaries still load
    Recheck();

    const QString path = UserDictionaryPath();
    QStringList words;
    QFile in(path);
    if (in.exists()) {
        // A dictionary that could not be read would be saved over with this one word.
        if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail(QStringLiteral("The user dictionary %1 could not be read: %2").arg(path, in.errorString()));
        const QByteArray bytes = in.readAll();
        if (in.error() != QFileDevice::NoError)
            return fail(QStringLiteral("The user dictionary %1 could not be read: %2").arg(path, in.errorString()));
        // Empty lines are dropped; in Text mode, line endings arrive as '\n'.
        words = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    if (words.contains(w))
        return true;
    words << w;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray out = (words.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (const QString why = WriteFileWhole(path, out); !why.isEmpty())
        return fail(QStringLiteral("The user dictionary %1 could not be saved: %2").arg(path, why));
    return true;
}

void TSpellChecker::IgnoreAll(const QString &word)
{
    m_ignored.insert(word);
    Recheck();
}

QString TSpellChecker::AutoCorrection(const QString &word)
{
    // The commonest slips of typing; the case of the first letter is kept.
    static const QHash<QString, QString> slips = {
        {QStringLiteral("teh"), QStringLiteral("the")},
        {QStringLiteral("adn"), QStringLiteral("and")},
        {QStringLiteral("taht"), QStringLiteral("that")},
        {QStringLiteral("thier"), QStringLiteral("their")},
        {QStringLiteral("wich"), QStringLiteral("which")},
        {QStringLiteral("recieve"), QStringLiteral("receive")},
        {QStringLiteral("recieved"), QStringLiteral("received")},
        {QStringLiteral("acheive"), QStringLiteral("achieve")},
        {QStringLiteral("beleive"), QStringLiteral("believe")},
        {QStringLiteral("seperate"), QStringLiteral("separate")},
        {QStringLiteral("definately"), QStringLiteral("definitely")},
        {QStringLiteral("occured"), QStringLiteral("occurred")},
        {QStringLiteral("untill"), QStringLiteral("until")},
        {QStringLiteral("accomodate"), QStringLiteral("accommodate")},
        {QStringLiteral("goverment"), QStringLiteral("government")},
        {QStringLiteral("retirment"), QStringLiteral("retirement")},
        {QStringLiteral("superanuation"), QStringLiteral("superannuation")},
    };
    if (word.isEmpty())
        return QString();
    const auto it = slips.constFind(word.toLower());
    // The list applies only when everything after the first letter is lower case. "Teh" becomes
    // "The", while "TEH" is left to the check below.
    if (it != slips.constEnd() && (word == word.toLower() || word.mid(1) == word.mid(1).toLower())) {
        QString fixed = *it;
        if (word.at(0).isUpper())
            fixed[0] = fixed.at(0).toUpper();
        return fixed;
    }
    // Two initial capitals ("SUper"), but not an abbreviation with a plural ("IDs").
    const QString rest = word.mid(2);
    // "SUper" becomes "Super", and "IDs" is too short to qualify. "AB12" is kept, because digits
    // have no case and rest then equals its own upper case.
    if (word.size() >= 4 && word.at(0).isUpper() && word.at(1).isUpper() && rest == rest.toLower()
        && rest != rest.toUpper())
        return word.left(1) + word.mid(1).toLower();
    return QString();
}

// Calling Attach again is how a replaced document gets its marks. Filters go on both widgets
// because key presses reach the edit itself, while context-menu events arrive at its viewport.
void TSpellChecker::Attach(QTextEdit *edit)
{
    if (!edit)
        return;
    // The editor may have been given a new document since: the marks follow it.
    TSpellHighlighter *h = highlighterOf(edit->document());
    if (!h)
        h = new TSpellHighlighter(edit->document(), this);
    h->rehighlight(); // now, not after the next turn of the event loop
    if (!m_edits.contains(edit)) {
        m_edits << edit;
        edit->installEventFilter(this);
        edit->viewport()->installEventFilter(this);
    }
}

void TSpellChecker::Detach(QTextEdit *edit)
{
    if (!edit)
        return;
    edit->removeEventFilter(this);
    edit->viewport()->removeEventFilter(this);
    // Only the highlighter of the editor's current document is deleted.
    delete highlighterOf(edit->document());
    m_edits.removeAll(edit);
}

bool TSpellChecker::IsAttached(const QTextEdit *edit) const
{
    for (const QPointer<QTextEdit> &e : m_edits)
        if (e == edit)
            return true;
    return false;
}

// Returns the first rejected word that starts at or after from, with start and length as document
// positions. The lambda cannot stop the scan, so found makes it ignore later words in the block.
// For a block at position 10 with from at 12, words at offsets 0 and 1 are skipped.
bool TSpellChecker::NextMisspelling(const QTextDocument *doc, int from, int &start, int &length)
{
    for (QTextBlock b = doc->findBlock(from); b.isValid(); b = b.next()) {
        bool found = false;
        forEachWord(b.text(), [&](qsizetype at, qsizetype n, const QString &word) {
            if (found || b.position() + at < from || IsCorrect(word))
                return;
            start = b.position() + int(at);
            length = int(n);
            found = true;
        });
        if (found)
            return true;
    }
    return false;
}

void TSpellChecker::Recheck()
{
    // Editors destroyed since attaching show up as null QPointers and are dropped before the loop.
    m_edits.removeAll(nullptr);
    for (const QPointer<QTextEdit> &e : m_edits)
        if (TSpellHighlighter *h = highlighterOf(e->document()))
            h->rehighlight();
}

bool TSpellChecker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        // The event arrives at the viewport, whose parent is the text edit. Returning true stops
        // the edit's own menu, and the menu is deleted once exec returns.
        auto *edit = qobject_cast<QTextEdit *>(watched->parent());
        if (edit && edit->viewport() == watched && m_edits.contains(edit)) {
            auto *ce = static_cast<QContextMenuEvent *>(event);
            std::unique_ptr<QMenu> menu(CreateContextMenu(edit, ce->pos()));
            menu->exec(ce->globalPos());
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        // The filter sees the key before the edit inserts it. The word is therefore corrected
        // first, and the space, punctuation or newline lands after it. With a selection, the key
        // would replace the selected text, so nothing is corrected.
        auto *edit = qobject_cast<QTextEdit *>(watched);
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString t = ke->text();
        const bool ends = ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter || ke->key() == Qt::Key_Tab
                          || (t.size() == 1 && (t.at(0).isSpace() || QStringLiteral(".,;:!?)").contains(t.at(0))));
        if (edit && ends && !edit->isReadOnly() && !edit->textCursor().hasSelection())
            correctWordBefore(edit);
    }
    return QObject::eventFilter(watched, event);
}

void TSpellChecker::correctWordBefore(QTextEdit *edit)
{
    const QTextCursor cur = edit->textCursor();
    const QTextBlock block = cur.block();
    const QString text = block.text();
    const int end = cur.positionInBlock();
    int start = end;
    while (start > 0 && text.at(start - 1).isLetter())
        --start;
    if (start == end || (start > 0 && (text.at(start - 1).isDigit() || text.at(start - 1) == QLatin1Char('\''))))
        return;
    const QString fixed = AutoCorrection(text.mid(start, end - start));
    if (fixed.isEmpty())
        return;
    QTextCursor c(block);
    c.setPosition(block.position() + start);
    c.setPosition(block.position() + end, QTextCursor::KeepAnchor);
    c.insertText(fixed);
}

// Starts from the edit's standard menu and adds to it only when the dictionaries are ready and the
// clicked word is rejected. The caller owns the returned menu.
QMenu *TSpellChecker::CreateContextMenu(QTextEdit *edit, const QPoint &pos)
{
    QMenu *menu = edit->createStandardContextMenu(pos);
    if (!IsReady())
        return menu;
    const QTextCursor at = edit->cursorForPosition(pos);
    const QTextBlock block = at.block();
    const int inBlock = at.positionInBlock();
    QString word;
    int wordStart = -1;
    forEachWord(block.text(), [&](qsizetype start, qsizetype length, const QString &w) {
        // The end is inclusive, so a click just after a word's last letter still picks it: with
        // start 4 and length 3, offset 7 matches.
        if (inBlock >= start && inBlock <= start + length) {
            word = w;
            wordStart = int(start);
        }
    });
    if (word.isEmpty() || IsCorrect(word))
        return menu;

    QAction *first = menu->actions().value(0);
    const QStringList suggestions = Suggestions(word);
    // Each suggestion replaces the range the word had when the menu was built.
    const int from = block.position() + wordStart;
    const int to = from + int(word.size());
    for (const QString &s : suggestions) {
        auto *a = new QAction(s, menu);
        QFont f = a->font();
        f.setBold(true);
        a->setFont(f);
        connect(a, &QAction::triggered, edit, [edit, from, to, s] {
            QTextCursor c(edit->document());
            c.setPosition(from);
            c.setPosition(to, QTextCursor::KeepAnchor);
            c.insertText(s);
        });
        menu->insertAction(first, a);
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(QStringLiteral("(no suggestions)"), menu);
        none->setEnabled(false);
        menu->insertAction(first, none);
    }
    auto *add = new QAction(QStringLiteral("Add to Dictionary"), menu);
    add->setObjectName(QStringLiteral("actSpellAdd"));
    connect(add, &QAction::triggered, this, [this, word] {
        QString error;
        if (!AddToDictionary(word, &error))
            AppUi().ShowMessage(QStringLiteral("The word could not be added to the user dictionary. ") + error);
    });
    auto *ignore = new QAction(QStringLiteral("Ignore All"), menu);
    ignore->setObjectName(QStringLiteral("actSpellIgnore"));
    connect(ignore, &QAction::triggered, this, [this, word] { IgnoreAll(word); });
    // The resulting order is: the bold suggestions or "(no suggestions)", then Ignore All, Add to
    // Dictionary, a separator and the standard actions.
    menu->insertAction(first, ignore);
    menu->insertAction(first, add);
    menu->insertSeparator(first);
    return menu;
}
