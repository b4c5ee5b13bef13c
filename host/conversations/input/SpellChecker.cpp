/*
 * Loads Hunspell on demand and keeps at most one process-wide spell checker. The first call to
 * Hunspell() resolves the library's C entry points through dlopen into a function-local static. A
 * failure is therefore logged once, and every later Open returns null. Each dictionary's declared
 * encoding is mapped to an iconv name for the word codec that converts words in and out.
 * initSpellChecker tries a locale and then US English, filling s_pSpellChecker only while it is
 * empty, and shutdownSpellChecker frees it.
 */
#include "SpellChecker.h"

#include "SettingsStore.h"

#include <QFile>
#include <QLocale>

#include <hunspell/hunspell.h>

#include <optional>
#include <string>

#include <dlfcn.h>

namespace {

constexpr char kFallbackLocale[] = "en_US";

std::unique_ptr<CSpellChecker> s_pSpellChecker;

// Hunspell's C interface, from the library loaded with the first dictionary: the program checks spelling only when
// the user asks for it ("Main/NoDIC" 0), so it does not load the library at its start.
struct HunspellEntries
{
    decltype(&Hunspell_create) create = nullptr;
    decltype(&Hunspell_destroy) destroy = nullptr;
    decltype(&Hunspell_get_dic_encoding) dictionaryEncoding = nullptr;
    decltype(&Hunspell_spell) spell = nullptr;
    decltype(&Hunspell_suggest) suggest = nullptr;
    decltype(&Hunspell_free_list) freeList = nullptr;
};

template <typename Entry> bool Resolve(void* library, const char* name, Entry& entry)
{
    entry = reinterpret_cast<Entry>(dlsym(library, name));
    return entry != nullptr;
}

std::optional<HunspellEntries> LoadHunspell()
{
    // RTLD_NOW binds every symbol at load time, so a broken library fails here rather than at the
    // first check.
    void* library = dlopen(ZAQ_HUNSPELL_SONAME, RTLD_NOW | RTLD_LOCAL);
    HunspellEntries entries;
    // The chain stops at the first missing function, and any one missing rejects the whole load.
    const bool resolved = library != nullptr && Resolve(library, "Hunspell_create", entries.create) &&
                          Resolve(library, "Hunspell_destroy", entries.destroy) &&
                          Resolve(library, "Hunspell_get_dic_encoding", entries.dictionaryEncoding) &&
                          Resolve(library, "Hunspell_spell", entries.spell) &&
                          Resolve(library, "Hunspell_suggest", entries.suggest) &&
                          Resolve(library, "Hunspell_free_list", entries.freeList);
    if (!resolved) {
        qWarning("The spell checker cannot be loaded: %s", library == nullptr ? dlerror() : "a function is missing");
        return std::nullopt;
    }
    return entries;
}

// Null when the library cannot be loaded.
const HunspellEntries* Hunspell()
{
    // Initialised once, on the first call, and kept even when that load failed.
    static const std::optional<HunspellEntries> s_entries = LoadHunspell();
    return s_entries ? &*s_entries : nullptr;
}

// The dictionaries' encodings that name an 8-bit code page, as iconv knows them; any other is taken as UTF-8.
QByteArray IconvName(const std::string& encoding)
{
    static const std::pair<const char*, const char*> kEncodings[] = {
        {"ISO8859-1", "ISO-8859-1"},   {"ISO8859-2", "ISO-8859-2"}, {"ISO8859-3", "ISO-8859-3"},
        {"ISO8859-4", "ISO-8859-4"},   {"ISO8859-5", "ISO-8859-5"}, {"ISO8859-6", "ISO-8859-6"},
        {"ISO8859-7", "ISO-8859-7"},   {"ISO8859-8", "ISO-8859-8"}, {"ISO8859-9", "ISO-8859-9"},
        {"ISO8859-15", "ISO-8859-15"}, {"KOI8-R", "KOI8-R"},        {"KOI8-U", "KOI8-U"},
        {"microsoft-cp1251", "CP1251"}};
    for (const auto& [name, iconvName] : kEncodings)
        if (encoding == name)
            return iconvName;
    // Any name not in the table, including an empty one, is treated as UTF-8.
    return "UTF-8";
}

bool HasDictionary(const QString& base)
{
    return QFile::exists(base + QStringLiteral(".aff")) && QFile::exists(base + QStringLiteral(".dic"));
}

bool LoadFor(const QString& localeName, const QString& programDir)
{
    // An already loaded checker is kept, so a later call for another locale returns true without
    // opening anything.
    if (s_pSpellChecker == nullptr)
        s_pSpellChecker = CSpellChecker::Open(localeName, programDir);
    return s_pSpellChecker != nullptr;
}

} // namespace

CSpellChecker::CSpellChecker(Hunhandle* hunspell, const QByteArray& encoding) : m_pHunspell(hunspell), m_codec(encoding)
{
}

CSpellChecker::~CSpellChecker()
{
    // Hunspell() is non-null here because Open only builds a checker after the library has loaded.
    Hunspell()->destroy(m_pHunspell);
}

std::unique_ptr<CSpellChecker> CSpellChecker::Open(const QString& localeName, const QString& programDir,
                                                   const QString& systemFolder)
{
    // programDir is joined without a separator, so it must end with one; its "dic/" folder wins
    // over systemFolder when both hold the dictionary.
    QString base = programDir + QStringLiteral("dic/") + localeName;
    if (programDir.isEmpty() || !HasDictionary(base))
        base = systemFolder + localeName;
    const HunspellEntries* library = Hunspell();
    // Both files must exist in the chosen folder; a folder holding only one of them counts as
    // having none.
    if (localeName.isEmpty() || !HasDictionary(base) || library == nullptr)
        return nullptr;
    Hunhandle* hunspell = library->create(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                                          QFile::encodeName(base + QStringLiteral(".dic")).constData());
    const QByteArray encoding = IconvName(library->dictionaryEncoding(hunspell));
    return std::unique_ptr<CSpellChecker>(new CSpellChecker(hunspell, encoding));
}

bool CSpellChecker::Accepts(const QString& word) const
{
    const QByteArray bytes = m_codec.Encode(word);
    // A word that encodes to no bytes is never accepted.
    return !bytes.isEmpty() && Hunspell()->spell(m_pHunspell, bytes.constData()) != 0;
}

QStringList CSpellChecker::Suggest(const QString& word) const
{
    const QByteArray bytes = m_codec.Encode(word);
    if (bytes.isEmpty())
        return {};
    char** list = nullptr;
    const int count = Hunspell()->suggest(m_pHunspell, &list, bytes.constData());
    QStringList suggestions;
    // Each entry is decoded from the dictionary's encoding before Hunspell's own list is freed.
    for (int i = 0; i < count; ++i)
        suggestions.append(m_codec.Decode(QByteArray(list[i])));
    Hunspell()->freeList(m_pHunspell, &list, count);
    return suggestions;
}

CSpellChecker* SpellChecker()
{
    return s_pSpellChecker.get();
}

bool initSpellChecker(const QString& programDir)
{
    return initSpellChecker(QLocale::system().name(), programDir);
}

bool initSpellChecker(const QString& localeName, const QString& programDir)
{
    // When the given locale fails, "en_US" is tried in the same two folders.
    return LoadFor(localeName, programDir) || LoadFor(QString::fromLatin1(kFallbackLocale), programDir);
}

bool startSpellChecker(CSettingsStore& settings, const QString& programDir)
{
    // The default of 1 leaves spell checking off unless the setting is stored as 0.
    int32_t noDictionary = 1;
    settings.GetInt(QStringLiteral("Main/NoDIC"), 1, noDictionary);
    return noDictionary == 0 && initSpellChecker(programDir);
}

void shutdownSpellChecker()
{
    s_pSpellChecker.reset();
}
