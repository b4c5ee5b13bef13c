/*
 * Keeps the download texts as id/text pairs and copies them into the host module's string table on
 * first use. FormatDownloadMessage makes sure that registration has happened, loads the text by id
 * and fills in its inserts. Callers may come from any thread.
 */
#include "DownloadMessages.h"

#include "Resources.h"
#include "sys/Module.h"

namespace {

struct Message
{
    UINT id;
    const char16_t* text;
};

// Each id here is the number the download code passes to FormatDownloadMessage.
constexpr Message kMessages[] = {
    {110, u"An error occurred while attempting to download the file, Error:%1"},
    {2002, u"%1 from %2"},
    {2003, u"Connected to %1"},
    {2004, u"Resolving name: %1"},
    {2005, u"Resolved name to %1"},
    {2006, u"Connecting to %1"},
    {2007, u"Redirecting to %1"},
    {2008, u"Getting file information"},
    {2011, u"An error occurred connecting to the server, Error:%1"},
    {2012, u"Failed to receive a valid response from the server, Error:%1"},
    {2013, u"Failed to receive a valid HTTP response from the server, Response Code:%1"},
    {2014, u"An error occurred while downloading the file, Error:%1"},
    {2015, u"%1% of %2 Completed"},
    {2016, u"Retrieving the file"},
    {2017, u"%1 of %2"},
    {2018, u"%1 sec"},
    {2019, u"%1 min"},
    {2020, u"%1 min %2 sec"},
    {2021, u"%1 Bytes"},
    {2023, u"%1 KB"},
    {2025, u"%1 MB"},
    {2027, u"%1 (%2 copied)"},
    {2028, u"%1 Bytes/Sec"},
    {2029, u"%1 KB/Sec"},
    {2030, u"The file '%1' already exists.\nDo you want to replace it?"},
    {2031, u"An error occured while opening the file to be downloaded, Error:%1"},
    {2032, u"Aborting transfer"},
    {2033, u"An error occurred while seeking to the end of the file to be downloaded, Error:%1"},
};

} // namespace

void RegisterDownloadMessages()
{
    // The static local is initialized once, and C++ makes that initialization thread-safe.
    // Concurrent first calls from the worker and the UI therefore register the table once.
    [[maybe_unused]] static const bool s_registered = [] {
        // The module is found from this function's own address, so the texts go to the module that
        // contains this code.
        const HMODULE host = ModuleFromAddress(reinterpret_cast<const void*>(&RegisterDownloadMessages));
        for (const Message& message : kMessages)
            RegisterString(host, message.id, QString::fromUtf16(message.text));
        return true;
    }();
}

QString FormatDownloadMessage(UINT id, const QString& first, const QString& second)
{
    RegisterDownloadMessages();
    const QString text = AfxLoadString(id);
    QString formatted;
    // The reserve is only a size estimate; the string still grows if an insert appears twice.
    formatted.reserve(text.size() + first.size() + second.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        // Only "%1" and "%2" are markers; a "%" before anything else is copied. For 2015 "%1% of
        // %2 Completed" with "45" and "a.zip", the result is "45% of a.zip Completed".
        const bool insert = text[at] == u'%' && at + 1 < text.size() && (text[at + 1] == u'1' || text[at + 1] == u'2');
        if (!insert) {
            formatted += text[at];
            continue;
        }
        formatted += text[at + 1] == u'1' ? first : second;
        // Skipping the digit means the inserted text is never scanned, so a "%2" inside `first`
        // stays literal.
        ++at;
    }
    return formatted;
}
