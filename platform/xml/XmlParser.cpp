/*
 * Turns UTF-8 XML into CXmlElement trees by driving expat with three callbacks that receive this
 * parser as user data. Open elements wait on the m_open stack, and character data is appended to
 * the last one. Each end tag pops one element, trims it and hands it to its parent, or to
 * m_finished when the stack empties. Fragments are wrapped in an mrn element, which the handlers
 * step over like every other mrn element. Depth counts all elements, and OnTooDeep either stops a
 * whole document or starts skipping the top-level element around the deep one.
 */
#include "XmlParser.h"

#include "mortar/TextConvert.h"

#include <expat.h>

#include <QByteArray>

#include <climits>
#include <cstring>
#include <type_traits>

// Names, attribute values and data reach the handlers as UTF-8 chars, which is why
// QString::fromUtf8 is used on them.
static_assert(std::is_same_v<XML_Char, char>, "expat is expected with UTF-8 characters");

namespace {

const QString kSkippedElement = QStringLiteral("mrn");
constexpr char kFragmentStart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mrn>";
constexpr char kFragmentEnd[] = "</mrn>";

void TrimTrailing(QString& text, QChar c)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == c)
        --end;
    text.truncate(end);
}

} // namespace

CXmlParser::~CXmlParser()
{
    FreeParser();
}

void CXmlParser::FreeParser()
{
    if (m_parser != nullptr)
        XML_ParserFree(m_parser);
    m_parser = nullptr;
}

std::vector<CXmlElement> CXmlParser::Parse(const char* text, bool wholeDocument)
{
    m_wholeDocument = wholeDocument;
    // A null text goes straight to ParseWhole, which returns nothing, instead of being wrapped.
    if (wholeDocument || text == nullptr)
        return ParseWhole(text);
    // Wrapped in a declaration and <mrn>, e.g. "<a/><b/>" parses as one document whose skipped
    // root leaves a and b as two top-level elements.
    const QByteArray wrapped = QByteArray(kFragmentStart) + text + kFragmentEnd;
    return ParseWhole(wrapped.constData());
}

std::vector<CXmlElement> CXmlParser::ParseWhole(const char* text)
{
    // Every field is reset here, so nothing left by an earlier parse carries over.
    FreeParser();
    m_open.clear();
    m_finished.clear();
    m_depth = 0;
    m_tooDeep = false;
    m_droppedTooDeep = 0;
    m_topDepth = 0;
    m_skipping = false;
    m_resumeDepth = 0;
    m_completed = false;
    if (text == nullptr)
        return {};
    m_parser = XML_ParserCreate_MM(nullptr, nullptr, nullptr);
    if (m_parser == nullptr)
        return {};
    XML_SetUserData(m_parser, this);
    XML_SetStartElementHandler(m_parser, &CXmlParser::StartElementHandler);
    XML_SetEndElementHandler(m_parser, &CXmlParser::EndElementHandler);
    XML_SetCharacterDataHandler(m_parser, &CXmlParser::CharacterDataHandler);

    // The length ends at the first zero byte. An empty text is still parsed once as final, so
    // expat reports its error; text over INT_MAX bytes goes in int-sized chunks, and only the last
    // one is marked final.
    size_t remaining = std::strlen(text);
    bool parsed = true;
    do {
        const int chunk = static_cast<int>(std::min<size_t>(remaining, INT_MAX));
        remaining -= static_cast<size_t>(chunk);
        parsed = XML_Parse(m_parser, text, chunk, remaining == 0 ? 1 : 0) == XML_STATUS_OK;
        text += chunk;
    } while (parsed && remaining > 0);
    // A fragment with a dropped element counts as not completed, even though the rest was read.
    m_completed = parsed && !m_tooDeep && m_droppedTooDeep == 0;

    FreeParser();
    // Elements still open when expat stopped are discarded: only trees whose end tag was read are
    // returned.
    m_open.clear();
    // A whole document that was too deep returns nothing, not even top-level elements finished
    // before the deep one.
    if (m_tooDeep)
        m_finished.clear();
    return std::move(m_finished);
}

std::vector<CXmlElement> CXmlParser::ParseText(const QString& text, bool wholeDocument)
{
    return Parse(wtou(text).get(), wholeDocument);
}

void CXmlParser::StartElementHandler(void* parser, const char* name, const char** attributes)
{
    static_cast<CXmlParser*>(parser)->OnStartElement(QString::fromUtf8(name), attributes);
}

void CXmlParser::EndElementHandler(void* parser, const char* name)
{
    static_cast<CXmlParser*>(parser)->OnEndElement(QString::fromUtf8(name));
}

void CXmlParser::CharacterDataHandler(void* parser, const char* chunk, int length)
{
    static_cast<CXmlParser*>(parser)->OnCharacterData(chunk, length);
}

void CXmlParser::OnStartElement(const QString& name, const char** attributes)
{
    // Once a whole document is refused, m_tooDeep turns every handler into a no-op.
    if (m_tooDeep)
        return;
    // Depth is counted before the skip test, so OnEndElement can tell when a skipped element has
    // ended.
    ++m_depth;
    if (m_skipping)
        return;
    // The depth includes mrn elements and the fragment wrapper: in a fragment, <a> nested
    // kMaxDepth deep reaches kMaxDepth + 1 and is too deep.
    if (m_depth > kMaxDepth) {
        OnTooDeep();
        return;
    }
    // An mrn element gets no entry of its own, so its content goes to whatever element is open.
    if (name == kSkippedElement)
        return;
    CXmlElement element;
    element.name = name;
    for (const char** pair = attributes; pair[0] != nullptr; pair += 2)
        element.attributes.emplace_back(QString::fromUtf8(pair[0]), QString::fromUtf8(pair[1]));
    // An element opened on an empty stack is top-level; its depth sets where skipping resumes if a
    // descendant turns out too deep.
    if (m_open.empty())
        m_topDepth = m_depth;
    m_open.push_back(std::move(element));
}

// A whole document is refused; in a fragment the top-level element being read is dropped (or, inside nothing but
// "mrn" elements, the too deep element itself) and reading goes on after its end.
void CXmlParser::OnTooDeep()
{
    if (m_wholeDocument) {
        m_tooDeep = true;
        XML_StopParser(m_parser, XML_FALSE);
        return;
    }
    ++m_droppedTooDeep;
    m_skipping = true;
    // Resuming one level above the top-level element drops it whole; with only mrn elements open
    // the stack is empty, and just the deep element is dropped. E.g. in "<b/><a><a>…", the outer a
    // opens at depth 2, so skipping ends when the depth is back to 1.
    m_resumeDepth = m_open.empty() ? m_depth - 1 : m_topDepth - 1;
    // The partial tree is discarded, so none of it reaches m_finished or a later element.
    m_open.clear();
}

void CXmlParser::OnCharacterData(const char* chunk, int length)
{
    // Text with no kept element open is dropped, e.g. between top-level elements or directly in an
    // mrn with nothing above it.
    if (length <= 0 || m_open.empty() || m_tooDeep || m_skipping)
        return;
    // expat may deliver one run of text in several chunks, so each chunk is appended.
    m_open.back().text += QString::fromUtf8(chunk, length);
}

void CXmlParser::OnEndElement(const QString& name)
{
    if (m_tooDeep)
        return;
    --m_depth;
    if (m_skipping) {
        // Skipping ends on the end tag that brings the depth back to m_resumeDepth; that tag is
        // also skipped.
        m_skipping = m_depth > m_resumeDepth;
        return;
    }
    if (name == kSkippedElement || m_open.empty())
        return;
    CXmlElement element = std::move(m_open.back());
    m_open.pop_back();
    // valid marks that the end tag was read; elements cut off by an error never get here.
    element.valid = 1;
    // The order matters, and each step trims only the end: "text\n \n" loses its last line feed
    // and then its blank, but keeps the first line feed.
    TrimTrailing(element.text, u'\n');
    TrimTrailing(element.text, u'\r');
    TrimTrailing(element.text, u' ');
    if (m_open.empty())
        m_finished.push_back(std::move(element));
    else
        m_open.back().children.push_back(std::move(element));
}
