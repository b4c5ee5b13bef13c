#pragma once

#include "XmlElement.h"

#include <QString>

#include <vector>

struct XML_ParserStruct;

// Builds CXmlElement trees from UTF-8 XML text with expat. A parser serves one document: construct, parse once,
// destroy. Elements named "mrn" are left out while their content goes to their parent; malformed text yields the
// top-level elements finished before the error. A whole document nested deeper than kMaxDepth yields nothing at all;
// in a fragment only the top-level element holding the too deep one is left out, and the elements around it stay.
class CXmlParser
{
public:
    // Trees are copied, written and destroyed by recursion over their depth, so the depth of outside input is
    // bounded here, far above what any data file of ours needs.
    static constexpr int kMaxDepth = 256;

    CXmlParser() = default;
    ~CXmlParser();

    CXmlParser(const CXmlParser&) = delete;
    CXmlParser& operator=(const CXmlParser&) = delete;

    // The top-level elements of the zero-terminated UTF-8 text, in document order. Without `wholeDocument` the text
    // is a fragment: any run of top-level elements (or none), parsed inside a root element "mrn", which is left out.
    std::vector<CXmlElement> Parse(const char* text, bool wholeDocument = true);
    std::vector<CXmlElement> ParseText(const QString& text, bool wholeDocument = true);
    // Whether the last parse read the whole text as XML: false when expat stopped at an error (a second root
    // element, content after the root, a text without any element) or the document was too deep (in a fragment:
    // an element was dropped for it).
    bool Completed() const { return m_completed; }
    // How many top-level elements of the last fragment were left out for being nested too deep.
    int DroppedTooDeep() const { return m_droppedTooDeep; }

private:
    static void StartElementHandler(void* parser, const char* name, const char** attributes);
    static void EndElementHandler(void* parser, const char* name);
    static void CharacterDataHandler(void* parser, const char* chunk, int length);

    void OnStartElement(const QString& name, const char** attributes);
    void OnEndElement(const QString& name);
    void OnCharacterData(const char* chunk, int length);
    void OnTooDeep();
    void FreeParser();
    std::vector<CXmlElement> ParseWhole(const char* text);

    XML_ParserStruct* m_parser = nullptr;
    int m_depth = 0; // of the document, "mrn" elements included
    bool m_wholeDocument = true;
    bool m_tooDeep = false;
    int m_droppedTooDeep = 0;
    int m_topDepth = 0;      // of the top-level element being read
    bool m_skipping = false; // the rest of a dropped element is read and left out, until the depth is back at:
    int m_resumeDepth = 0;
    bool m_completed = false;
    std::vector<CXmlElement> m_open;     // the last is the element being read
    std::vector<CXmlElement> m_finished; // top-level elements
};
