#pragma once

#include "WordCodec.h"

#include <QString>
#include <QStringList>

#include <memory>

class CSettingsStore;
struct Hunhandle;

// The spell checker: one Hunspell dictionary, "<ll_CC>.aff" and ".dic" from the program's "dic/" folder, else from the
// system's dictionaries. Hunspell itself is loaded with the first dictionary opened, not with the program. Words,
// suggestions and everything shown of them pass through the dictionary's own encoding (UTF-8 when it is not one of the
// known 8-bit encodings). User-interface thread only.
class CSpellChecker
{
public:
    static constexpr char16_t kSystemFolder[] = u"/usr/share/hunspell/";

    ~CSpellChecker();

    // The dictionary of `localeName` (e.g. "pl_PL"); null when neither folder holds both of its files, or when
    // Hunspell cannot be loaded (logged once).
    static std::unique_ptr<CSpellChecker> Open(const QString& localeName, const QString& programDir,
                                               const QString& systemFolder = QString::fromUtf16(kSystemFolder));

    // The iconv name of the dictionary's encoding.
    QByteArray Encoding() const { return m_codec.Encoding(); }
    bool Accepts(const QString& word) const;
    QStringList Suggest(const QString& word) const;

private:
    CSpellChecker(Hunhandle* hunspell, const QByteArray& encoding);
    CSpellChecker(const CSpellChecker&) = delete;
    CSpellChecker& operator=(const CSpellChecker&) = delete;

    Hunhandle* m_pHunspell; // owned
    CWordCodec m_codec;
};

// The process-wide spell checker, or null.
CSpellChecker* SpellChecker();

// Loads the process-wide spell checker for the system's locale (or `localeName`), else for US English; true when one
// is loaded.
bool initSpellChecker(const QString& programDir);
bool initSpellChecker(const QString& localeName, const QString& programDir);
// Loads it only when "Main/NoDIC" (default 1) is 0.
bool startSpellChecker(CSettingsStore& settings, const QString& programDir);
// Frees the spell checker, when there is one.
void shutdownSpellChecker();
