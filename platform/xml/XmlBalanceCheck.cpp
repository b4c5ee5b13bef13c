/*
 * Decides with expat whether XML text stops between elements, counting start and end tags in
 * m_depth through two callbacks that get this object as user data. The text is read after an
 * opening wrapper element, and the count starts at 1 before that wrapper. IsComplete parses a
 * whole copy closed with the wrapper's end tag and expects 1 again. Begin and Feed keep one parser
 * alive across pieces and expect 2, the wrapper still open. Reset runs before any parse, since it
 * installs the handlers on a fresh parser.
 */
#include "XmlBalanceCheck.h"

#include <expat.h>

#include <algorithm>
#include <climits>

namespace {

constexpr char kFragmentStart[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mrn>";
constexpr char kFragmentEnd[] = "</mrn>";

} // namespace

CXmlBalanceCheck::~CXmlBalanceCheck()
{
    FreeParser();
}

void CXmlBalanceCheck::FreeParser()
{
    if (m_parser != nullptr)
        XML_ParserFree(m_parser);
    m_parser = nullptr;
}

bool CXmlBalanceCheck::Reset()
{
    FreeParser();
    m_parser = XML_ParserCreate_MM(nullptr, nullptr, nullptr);
    if (m_parser == nullptr)
        return false;
    XML_SetUserData(m_parser, this);
    XML_SetStartElementHandler(m_parser, &CXmlBalanceCheck::StartElementHandler);
    XML_SetEndElementHandler(m_parser, &CXmlBalanceCheck::EndElementHandler);
    return true;
}

bool CXmlBalanceCheck::IsComplete(const QString& text)
{
    return IsComplete(text.toUtf8());
}

bool CXmlBalanceCheck::IsComplete(const QByteArray& text)
{
    if (!Reset())
        return false;
    // The wrapper's start tag makes it 2 and its end tag brings it back to 1; if expat stops at an
    // error first, the count stays where it was, e.g. "<a>" leaves 3 and "</s>" leaves 2.
    m_depth = 1;
    const QByteArray wrapped = kFragmentStart + text + kFragmentEnd;
    // XML_Parse takes an int length, so larger text is refused here rather than cut short by the
    // cast.
    if (wrapped.size() > INT_MAX) {
        FreeParser();
        return false;
    }
    // The returned status is not read: the answer rests on the depth alone.
    XML_Parse(m_parser, wrapped.constData(), static_cast<int>(wrapped.size()), 1);
    FreeParser();
    return m_depth == 1;
}

bool CXmlBalanceCheck::Begin()
{
    m_depth = 1;
    m_failed = !Reset();
    if (!m_failed)
        m_failed = XML_Parse(m_parser, kFragmentStart, sizeof(kFragmentStart) - 1, 0) != XML_STATUS_OK;
    return !m_failed;
}

bool CXmlBalanceCheck::Feed(const QByteArray& piece)
{
    if (m_failed || m_parser == nullptr)
        return false;
    // A piece longer than INT_MAX goes to expat in int-sized slices, and the loop stops at the
    // first error; an empty piece parses nothing but still gets the depth answer.
    for (qsizetype at = 0; at < piece.size() && !m_failed; at += INT_MAX) {
        const int length = static_cast<int>(std::min<qsizetype>(piece.size() - at, INT_MAX));
        m_failed = XML_Parse(m_parser, piece.constData() + at, length, 0) != XML_STATUS_OK;
    }
    // Inside the wrapper element, which is never closed here.
    return !m_failed && m_depth == 2;
}

void CXmlBalanceCheck::StartElementHandler(void* check, const char*, const char**)
{
    // Only counts; names and attributes are ignored, so any element balances the same way.
    ++static_cast<CXmlBalanceCheck*>(check)->m_depth;
}

void CXmlBalanceCheck::EndElementHandler(void* check, const char*)
{
    --static_cast<CXmlBalanceCheck*>(check)->m_depth;
}
