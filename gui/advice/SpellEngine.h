#pragma once
// The word lists behind the spell checker: Hunspell, in the module "spelling",
// loaded with the dictionaries when a report editor first checks a word.
#include <string>
#include <vector>

class TSpellEngine {
public:
    virtual ~TSpellEngine() = default;
    virtual bool Spell(const std::string &word) = 0;
    virtual std::vector<std::string> Suggest(const std::string &word) = 0;
    virtual void Add(const std::string &word) = 0;
};

namespace SpellEngine {
constexpr char Module[] = "spelling";
// The engine on the dictionary files (paths in the file system's encoding).
using OpenFn = TSpellEngine *(*)(const char *affPath, const char *dicPath);
constexpr char OpenEntry[] = "tallyra_spelling_open";
} // namespace SpellEngine
