#include "SpellChecker.h"

#include "SettingsStore.h"

#include <QFile>
#include <QLocale>

#include <hunspell/hunspell.hxx>

#include <string>

namespace {

constexpr char kFallbackLocale[] = "en_US";

std::unique_ptr<CSpellChecker> s_pSpellChecker;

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
    return "UTF-8";
}

bool HasDictionary(const QString& base)
{
    return QFile::exists(base + QStringLiteral(".aff")) && QFile::exists(base + QStringLiteral(".dic"));
}

bool LoadFor(const QString& localeName, const QString& programDir)
{
    if (s_pSpellChecker == nullptr)
        s_pSpellChecker = CSpellChecker::Open(localeName, programDir);
    return s_pSpellChecker != nullptr;
}

} // namespace

CSpellChecker::CSpellChecker(std::unique_ptr<Hunspell> hunspell, const QByteArray& encoding)
    : m_pHunspell(std::move(hunspell)), m_codec(encoding)
{
}

CSpellChecker::~CSpellChecker() = default;

std::unique_ptr<CSpellChecker> CSpellChecker::Open(const QString& localeName, const QString& programDir,
                                                   const QString& systemFolder)
{
    QString base = programDir + QStringLiteral("dic/") + localeName;
    if (programDir.isEmpty() || !HasDictionary(base))
        base = systemFolder + localeName;
    if (localeName.isEmpty() || !HasDictionary(base))
        return nullptr;
    auto hunspell = std::make_unique<Hunspell>(QFile::encodeName(base + QStringLiteral(".aff")).constData(),
                                               QFile::encodeName(base + QStringLiteral(".dic")).constData());
    const QByteArray encoding = IconvName(hunspell->get_dict_encoding());
    return std::unique_ptr<CSpellChecker>(new CSpellChecker(std::move(hunspell), encoding));
}

bool CSpellChecker::Accepts(const QString& word) const
{
    const QByteArray bytes = m_codec.Encode(word);
    return !bytes.isEmpty() && m_pHunspell->spell(bytes.toStdString());
}

QStringList CSpellChecker::Suggest(const QString& word) const
{
    const QByteArray bytes = m_codec.Encode(word);
    if (bytes.isEmpty())
        return {};
    QStringList suggestions;
    for (const std::string& suggestion : m_pHunspell->suggest(bytes.toStdString()))
        suggestions.append(m_codec.Decode(QByteArray::fromStdString(suggestion)));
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
    return LoadFor(localeName, programDir) || LoadFor(QString::fromLatin1(kFallbackLocale), programDir);
}

bool startSpellChecker(CSettingsStore& settings, const QString& programDir)
{
    int32_t noDictionary = 1;
    settings.GetInt(QStringLiteral("Main/NoDIC"), 1, noDictionary);
    return noDictionary == 0 && initSpellChecker(programDir);
}

void shutdownSpellChecker()
{
    s_pSpellChecker.reset();
}
