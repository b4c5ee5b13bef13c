/*
 * Checks the text helpers behind the chat input: markup and link spans as UTF-8 byte offsets,
 * case-insensitive completion from a word list, and misspelling judgement against the Polish
 * system dictionary, which one fixture opens once for the whole suite.
 */
#include "LexText.h"
#include "SpellChecker.h"

#include <gtest/gtest.h>

namespace {

// One markup case: the line, the marker character, and the expected (start, length) byte spans of
// the text between markers.
struct MarkupCase
{
    const char* name;
    QByteArray line;
    char marker;
    std::vector<std::pair<int, int>> spans;
};

class Markup : public testing::TestWithParam<MarkupCase>
{
};

TEST_P(Markup, StylesTheTextBetweenPairs)
{
    std::vector<std::pair<int, int>> found;
    // Spans count bytes: in "(*źdźbło*)" the word starts at byte 2 and its six letters take 9
    // bytes, since ź and ł take two each.
    for (const LexSpan& span : FindMarkup(GetParam().line, GetParam().marker))
        found.emplace_back(span.start, span.length);
    EXPECT_EQ(found, GetParam().spans);
}

// The cases show that an opening marker must not follow a letter, a closing one must not be
// followed by one, a marker at the end opens nothing, and each marker character is searched on its
// own.
INSTANTIATE_TEST_SUITE_P(Lines, Markup,
                         testing::Values(MarkupCase{"AtLineStart", "*bold* x", '*', {{1, 4}}},
                                         MarkupCase{"AfterALetterOpensNothing", "a*b* c", '*', {}},
                                         MarkupCase{"TwoPairs", "*a* and *bc*", '*', {{1, 1}, {9, 2}}},
                                         MarkupCase{"CloseNeedsNoLetterAfter", "*a*b", '*', {}},
                                         MarkupCase{"LastCharacterOpensNothing", "x *", '*', {}},
                                         MarkupCase{"RaisedAndUnderlined", "^up^ _under_", '^', {{1, 2}}},
                                         MarkupCase{"Underline", "^up^ _under_", '_', {{6, 5}}},
                                         MarkupCase{"PolishLettersCountAsLetters", "ż*źdźbło*", '*', {}},
                                         MarkupCase{"PolishWordBetweenMarkers", "(*źdźbło*)", '*', {{2, 9}}}),
                         [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

TEST(LexText, LinksAreAddressRunsWithTheSchemeMark)
{
    const auto links = [](const QByteArray& text) {
        QList<QByteArray> found;
        for (const LexSpan& span : FindLinks(text))
            found.append(text.mid(span.start, span.length));
        return found;
    };
    // An address runs on through ? & % ; and # but stops at ~, ! and a comma; a letter just before
    // the scheme does not hide it.
    EXPECT_EQ(links("see http://a.pl/x?y=1&z=%20;b#c now"), QList<QByteArray>{"http://a.pl/x?y=1&z=%20;b#c"});
    EXPECT_EQ(links("a.pl www.a.pl"), QList<QByteArray>{}) << "a dotted name is no link";
    EXPECT_EQ(links("http://a.pl~b http://b.pl!c http://c.pl,d"),
              (QList<QByteArray>{"http://a.pl", "http://b.pl", "http://c.pl"}));
    EXPECT_EQ(links("żhttp://a.pl"), QList<QByteArray>{"http://a.pl"});
}

TEST(LexText, CompletionsTakeEveryEntryStartingWithTheWordIgnoringCaseInListOrder)
{
    // A std::set orders upper case before lower case, so "Alabama", "Beta", "alarm" is the order
    // the results keep.
    const std::set<QString> words{QStringLiteral("Alabama"), QStringLiteral("Beta"), QStringLiteral("alarm")};
    EXPECT_EQ(FindCompletions(words, QStringLiteral("ala")),
              (QStringList{QStringLiteral("Alabama"), QStringLiteral("alarm")}));
    EXPECT_EQ(FindCompletions(words, QStringLiteral("BE")), QStringList{QStringLiteral("Beta")});
    EXPECT_EQ(FindCompletions(words, QStringLiteral("x")), QStringList{});
}

class Misspelt : public testing::Test
{
protected:
    // Released into a raw pointer that the suite shares; it is null when Open finds no dictionary.
    static void SetUpTestSuite() { s_checker = CSpellChecker::Open(QStringLiteral("pl_PL"), QString()).release(); }
    static void TearDownTestSuite()
    {
        delete s_checker;
        s_checker = nullptr;
    }

    static CSpellChecker* s_checker;
};

CSpellChecker* Misspelt::s_checker = nullptr;

TEST_F(Misspelt, WordsAreJudgedWholeThenByTheirCapitalisedParts)
{
    ASSERT_NE(s_checker, nullptr) << "Debian's Polish dictionary (hunspell-pl)";
    const std::set<QString> words{QStringLiteral("zaqq")};
    const struct
    {
        const char16_t* word;
        bool misspelt;
    } cases[] = {
        {u"kot", false},    {u"źdźbło", false},     {u"żółw", false},      {u"qwxzt", true},
        {u"źdźbłq", true},  {u"2qwxzt", false},     {u"'kot',", false},    {u"\"kot.", false},
        {u"q", false},      {u"dobryDzień", false}, {u"dobryQwxzt", true}, {u"abKot", false},
        {u"abQwxzt", true}, {u"zaqq", false},       {u"kotZ", false},      {u"qwxztA", true},
    };
    // Words with a digit, surrounding quotes or punctuation, a single letter and word-list entries
    // pass; a mixed-case word passes through its parts, so "dobryDzień" passes while "dobryQwxzt"
    // fails.
    for (const auto& c : cases)
        EXPECT_EQ(IsMisspelt(QString::fromUtf16(c.word), *s_checker, words), c.misspelt)
            << QString::fromUtf16(c.word).toStdString();
}

} // namespace
