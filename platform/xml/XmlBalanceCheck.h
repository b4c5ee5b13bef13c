#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

struct XML_ParserStruct;

// Whether a piece of received XML text already holds only whole elements: the fragment is read inside a root element
// "mrn" and every element opened must be closed again where expat stops (the end, or its first error). Empty text,
// and whole elements with any text between them, are complete; a fragment that stops inside an element or a tag, or
// holds any other XML error (its own XML declaration included), is not. One check serves one thread.
class CXmlBalanceCheck
{
public:
    CXmlBalanceCheck() = default;
    ~CXmlBalanceCheck();

    CXmlBalanceCheck(const CXmlBalanceCheck&) = delete;
    CXmlBalanceCheck& operator=(const CXmlBalanceCheck&) = delete;

    bool IsComplete(const QString& text);
    // The same on 8-bit text taken as UTF-8.
    bool IsComplete(const QByteArray& text);

    // Replaces the expat parser with a new one; false when none could be made.
    bool Reset();

    // Reading a fragment as it grows, each byte once: Begin, then Feed every piece appended to the text. Feed answers
    // whether the text so far may be complete: no error yet, and every element whose start tag expat has seen is
    // closed. A tag cut off at the end is not seen yet, so a caller confirms a "may be" with IsComplete. After an
    // error nothing appended can complete the text, and Feed answers false until the next Begin.
    bool Begin();
    bool Feed(const QByteArray& piece);
    // Whether the text fed since Begin holds an XML error, which nothing appended can mend.
    bool Failed() const { return m_failed; }

private:
    static void StartElementHandler(void* check, const char* name, const char** attributes);
    static void EndElementHandler(void* check, const char* name);
    void FreeParser();

    XML_ParserStruct* m_parser = nullptr;
    int32_t m_depth = 1;
    bool m_failed = false;
};
