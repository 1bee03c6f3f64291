// Hunspell behind the spell checker's engine interface.
#include "SpellEngine.h"

#include <QtGlobal>

#include <hunspell/hunspell.hxx>

#include <type_traits>

namespace {

// Wraps a Hunspell object built from an affix file and a dictionary file, made through a C-linkage
// factory. Each method passes the word straight to Hunspell, and Add puts it only into this
// engine's dictionary in memory.
class THunspellEngine final : public TSpellEngine {
public:
    THunspellEngine(const char *aff, const char *dic) : m_speller(aff, dic) {}
    bool Spell(const std::string &word) override { return m_speller.spell(word); }
    std::vector<std::string> Suggest(const std::string &word) override { return m_speller.suggest(word); }
    void Add(const std::string &word) override { m_speller.add(word); }

private:
    Hunspell m_speller;
};

} // namespace

// The caller owns the returned engine.
extern "C" Q_DECL_EXPORT TSpellEngine *tallyra_spelling_open(const char *affPath, const char *dicPath)
{
    return new THunspellEngine(affPath, dicPath);
}

static_assert(std::is_same_v<decltype(&tallyra_spelling_open), SpellEngine::OpenFn>);
