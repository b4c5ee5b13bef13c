#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <set>
#include <vector>

class CSpellChecker;

// The text rules of the chat input control, as plain functions of their arguments.

struct LexSpan
{
    int start; // byte offset
    int length;
};

// Styles of the input control.
constexpr int kStyleBold = 14;      // between "*" markers
constexpr int kStyleRaised = 15;    // between "^" markers
constexpr int kStyleUnderline = 16; // between "_" markers
constexpr int kStyleLink = 17;      // a web address

// The text between pairs of `marker` in one UTF-8 line (markers excluded), as byte spans of the line. An opening
// marker stands at the line start or after a character that is no letter or digit, is followed by a letter or
// digit and is not the last character; the closing one is the next marker after a letter or digit, at the line end
// or before a character that is no letter or digit.
std::vector<LexSpan> FindMarkup(const QByteArray& line, char marker);

// The web addresses of a UTF-8 text: runs of address characters that hold "://" and read as an address.
std::vector<LexSpan> FindLinks(const QByteArray& text);

// Whether a word is misspelt: digits first, the whole word (without quotes, full stops and commas at its ends),
// then, for a word with inner capitals, each part of three or more characters. Without inner capitals a word the
// checker rejects may still be in `wordList`.
bool IsMisspelt(const QString& word, const CSpellChecker& checker, const std::set<QString>& wordList);

// The entries of `wordList` that start with `word` ignoring case, in the list's order.
QStringList FindCompletions(const std::set<QString>& wordList, const QString& word);
