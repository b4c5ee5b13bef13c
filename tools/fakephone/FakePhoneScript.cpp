/*
 * Turns the text of a fake-phone script into a FakePhoneScript, one setting per line.
 * ParseFakePhoneScript splits the text into lines, numbers them and skips blank lines and those
 * whose first non-blank character is '#'. It hands every other line to ReadSetting, which splits
 * the line into words, picks the setting by the first word and writes its values straight into the
 * shared script. ReadSetting returns an empty string on success or a message. The first message
 * stops the parse with its line number in front, so the settings read before it stay in the
 * script. A later line of the same kind overwrites single values and adds to the lists and sets.
 */
#include "FakePhoneScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>

namespace {

// Upper bound for the delays read from a script (report, unplug and drip): one hour in
// milliseconds, 3600000.
constexpr int kLongestDelayMs = 3600 * 1000;

std::string Upper(std::string text)
{
    // Casting through unsigned char keeps std::toupper defined for bytes above 127. Upper-casing
    // makes names and commands match whatever their case, so "mt" becomes "MT".
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::vector<std::string> Words(const std::string& line)
{
    // The stream skips any whitespace, so tabs, '\r' and runs of blanks all separate words, and no
    // word is ever empty.
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;)
        words.push_back(word);
    return words;
}

// The rest of `line` after its first `count` words, without the blanks around it.
std::string RestAfterWords(const std::string& line, size_t count)
{
    size_t at = 0;
    for (size_t word = 0; word < count; ++word) {
        // First skip the blanks before the next word, then move to the blank after it. An npos
        // here means the line ends inside a counted word, so nothing follows it.
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return {};
    }
    const size_t begin = line.find_first_not_of(" \t", at);
    if (begin == std::string::npos)
        return {};
    // A trailing '\r' is trimmed as well as blanks, while inner blanks are kept. For "endless
    // AT+CMGL=4 +CIEV: 2, 3" with count 2, the result is "+CIEV: 2, 3".
    return line.substr(begin, line.find_last_not_of(" \t\r") + 1 - begin);
}

// Accepts only a word that is entirely a decimal int within [low, high]. from_chars reads a
// leading '-', so "-1" fails only on the range. "+5", "5x" and out-of-range overflow fail
// outright. On failure `value` is left as it was.
bool ReadNumber(const std::string& word, int low, int high, int& value)
{
    int read = 0;
    const auto [end, failure] = std::from_chars(word.data(), word.data() + word.size(), read);
    if (failure != std::errc() || end != word.data() + word.size() || read < low || read > high)
        return false;
    value = read;
    return true;
}

bool IsMemory(const std::string& name)
{
    // Expects upper case, so callers pass Upper(word).
    return name == "MT" || name == "ME" || name == "SM" || name == "SR";
}

// Reads one setting; an empty result means the line was read.
std::string ReadSetting(const std::string& line, FakePhoneScript& script)
{
    const std::vector<std::string> words = Words(line);
    // A whitespace-only line that the caller did not skip, such as " \v\f ", has no words and
    // counts as read.
    if (words.empty())
        return {};
    const std::string& name = words[0];
    const size_t count = words.size();
    if (name == "echo") {
        if (count < 2)
            return "echo takes whole, bytes [PAUSE_MS] or none";
        // Only "bytes" may take a pause, from 0 to 1000 ms. Without a pause, echoPauseMs keeps its
        // earlier value (10 by default). A bad pause fails ReadNumber without writing, so the line
        // falls through to the error.
        if (count == 2 && words[1] == "whole")
            script.echo = FakeEcho::Whole;
        else if (count == 2 && words[1] == "none")
            script.echo = FakeEcho::None;
        else if (count <= 3 && words[1] == "bytes" && (count == 2 || ReadNumber(words[2], 0, 1000, script.echoPauseMs)))
            script.echo = FakeEcho::Bytes;
        else
            return "echo takes whole, bytes [PAUSE_MS] or none";
        return {};
    }
    if (name == "mode") {
        if (count != 2 || (words[1] != "pdu" && words[1] != "text" && words[1] != "text-only"))
            return "mode takes pdu, text or text-only";
        // "pdu" clears both flags, "text" sets only textMode, and "text-only" sets both.
        script.textMode = words[1] != "pdu";
        script.textOnly = words[1] == "text-only";
        return {};
    }
    if (name == "refuse-memory" || name == "refuse-listing") {
        // Both settings share one loop and differ only in the set they fill. With no names, the
        // line is accepted and adds nothing. A bad name returns after the earlier names on the
        // same line were already inserted.
        std::set<std::string>& refused = name == "refuse-memory" ? script.refusedMemories : script.refusedListings;
        for (size_t i = 1; i < count; ++i) {
            const std::string memory = Upper(words[i]);
            if (!IsMemory(memory))
                return "unknown memory " + words[i] + " (MT, ME, SM or SR)";
            refused.insert(memory);
        }
        return {};
    }
    if (name == "refuse-cnmi") {
        // The settings are stored word for word: they are neither checked nor upper-cased.
        script.refusedCnmi.insert(words.begin() + 1, words.end());
        return {};
    }
    if (name == "cms-error") {
        FakeCmsError error;
        // A line needs 3 or 4 words and a code from 0 to 999. Without TIMES, times keeps -1, which
        // means always.
        if (count < 3 || count > 4 || !ReadNumber(words[1], 0, 999, error.code))
            return "cms-error takes CODE PDU|* [TIMES]";
        // The PDU is upper-cased before the check, so "0011aa" is stored as "0011AA". "*" skips
        // the hex check.
        error.pdu = Upper(words[2]);
        if (error.pdu != "*" && !IsHexPdu(error.pdu))
            return "cms-error: " + words[2] + " is not a PDU in hexadecimal";
        if (count == 4 && !ReadNumber(words[3], 1, 1000000, error.times))
            return "cms-error: TIMES is a number from 1";
        script.cmsErrors.push_back(error);
        return {};
    }
    if (name == "report") {
        // A fourth word is allowed only when it is exactly "nosmsc". "report 10 300" fails on the
        // 0-255 status range.
        const bool noSmsc = count == 4 && words[3] == "nosmsc";
        if ((count != 3 && !noSmsc) || !ReadNumber(words[1], 0, kLongestDelayMs, script.reportDelayMs) ||
            !ReadNumber(words[2], 0, 255, script.reportStatus))
            return "report takes DELAY_MS STATUS [nosmsc]";
        script.report = true;
        script.reportWithoutSmsc = noSmsc;
        return {};
    }
    if (name == "stored") {
        FakeStoredMessage message;
        // The word count and STAT (0-3) are checked before the memory. So "stored SM 9 0011" gives
        // the usage message, while "stored MT ..." reaches the memory check below.
        if (count != 4 || !ReadNumber(words[2], 0, 3, message.stat))
            return "stored takes MEMORY STAT PDU";
        message.memory = Upper(words[1]);
        message.pdu = Upper(words[3]);
        if (message.memory != "ME" && message.memory != "SM" && message.memory != "SR")
            return "stored: a message is kept in ME, SM or SR";
        if (!IsHexPdu(message.pdu))
            return "stored: " + words[3] + " is not a PDU in hexadecimal";
        script.stored.push_back(message);
        return {};
    }
    if (name == "endless") {
        if (count < 2)
            return "endless takes COMMAND [LINE]";
        // The command is upper-cased. LINE keeps its case and inner blanks, and without it
        // endlessLine keeps its default.
        script.endlessCommand = Upper(words[1]);
        if (count > 2)
            script.endlessLine = RestAfterWords(line, 2);
        return {};
    }
    if (name == "cnmi") {
        if (count != 2)
            return "cnmi takes SETTING";
        script.initialCnmi = words[1];
        return {};
    }
    if (name == "unplug") {
        if (count != 3 || !ReadNumber(words[2], 0, kLongestDelayMs, script.unplugDelayMs))
            return "unplug takes COMMAND DELAY_MS";
        script.unplugCommand = Upper(words[1]);
        return {};
    }
    if (name == "drip") {
        // The interval must be at least 1 ms, whereas the unplug and report delays may be 0.
        if (count != 3 || !ReadNumber(words[2], 1, kLongestDelayMs, script.dripIntervalMs))
            return "drip takes COMMAND|PDU INTERVAL_MS";
        script.dripCommand = Upper(words[1]);
        return {};
    }
    if (name == "silent") {
        if (count != 2)
            return "silent takes COMMAND";
        script.silentCommand = Upper(words[1]);
        return {};
    }
    return "unknown setting " + name;
}

} // namespace

bool IsHexPdu(const std::string& text)
{
    // Checks both length and digits: "001" fails on its odd length, "0G11" fails on 'G', and empty
    // text never passes.
    return !text.empty() && text.size() % 2 == 0 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

bool ParseFakePhoneScript(const std::string& text, FakePhoneScript& script, std::string& error)
{
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        // '\r' counts as blank here, so blank lines with CRLF endings are skipped. '#' starts a
        // comment only as the first non-blank character.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const std::string problem = ReadSetting(line, script);
        if (!problem.empty()) {
            error = "line " + std::to_string(number) + ": " + problem;
            return false;
        }
    }
    return true;
}
