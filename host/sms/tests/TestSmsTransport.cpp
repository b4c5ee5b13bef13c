// zaq_test_sms_transport.plug: an SMS transport plug-in for the tests and the screenshots of the SMS windows. It talks
// to the host only through the plug-in interface, as the GSM gateway does.
//
// Its script (the file that ZAQ_TEST_SMS_SCRIPT names, read in pluginLoad) holds one command a line:
//   transport ID NAME...        registers a transport in pluginLoad and removes it in pluginUnload
//   send RESULT [INDEX...]      what the next call of the send procedure answers and which recipients it delivers
//                               (sets their pending flag to 0); past the last "send" line the last one repeats
//   progress                    every send call writes a progress line to the job's log and completes it
//   configure TEXT              the configure procedure appends TEXT to the profile's data
//   keep                        pluginUnload leaves the transports registered (a plug-in that forgets them)
//   hold                        every send call waits until pluginUnload begins, as a send awaiting a phone ends
//                               when its plug-in stops, then answers; it waits 10 s at most
// Every call it receives is appended to the journal file that ZAQ_TEST_SMS_JOURNAL names, one line each
// ("send 2 1 1 Cześć", "configure 3"); a held call adds "send released" or "send held 10 s" when it goes on.
#include "TestPluginInfo.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqSms.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Answer
{
    int32_t result = 0;
    std::vector<int> delivered;
};

const zaqHostTable* g_host = nullptr;
std::vector<std::u16string> g_ids;
std::vector<std::u16string> g_names;
std::vector<Answer> g_answers;
size_t g_calls = 0;
bool g_progress = false;
bool g_keep = false;
bool g_hold = false;
bool g_stopping = false;
std::string g_configureText;
std::mutex g_lock;
std::condition_variable g_stoppingBegun;

constexpr auto kLongestHold = std::chrono::seconds(10);

std::u16string Wide(const std::string& text)
{
    // The scripts are ASCII.
    return std::u16string(text.begin(), text.end());
}

std::string Narrow(const char16_t* text)
{
    std::string narrow;
    for (; text != nullptr && *text != 0; ++text)
        narrow += *text < 0x80 ? static_cast<char>(*text) : '?';
    return narrow;
}

void Journal(const std::string& line)
{
    const char* path = std::getenv("ZAQ_TEST_SMS_JOURNAL");
    if (path == nullptr)
        return;
    if (std::FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

int32_t Send(zaqSmsJob* job, void*, int32_t count)
{
    Answer answer;
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        if (!g_answers.empty())
            answer = g_answers[std::min(g_calls, g_answers.size() - 1)];
        ++g_calls;
    }
    std::string line = "send " + std::to_string(count);
    for (int32_t index = 0; index < count; ++index)
        line += " " + std::to_string(job->pending[index]);
    Journal(line + " " + Narrow(job->text));
    if (g_hold) {
        std::unique_lock<std::mutex> lock(g_lock);
        const bool released = g_stoppingBegun.wait_for(lock, kLongestHold, [] { return g_stopping; });
        Journal(released ? "send released" : "send held 10 s");
    }
    if (g_progress && job->logList != nullptr) {
        const std::u16string progress = u"Wysyłanie do " + Wide(std::to_string(count)) + u" odbiorców...";
        job->logList->add(job->logList, progress.c_str(), 0);
        job->logList->add(job->logList, answer.result == 0 ? u" wysłano" : u" telefon zajęty", 1);
    }
    for (const int index : answer.delivered)
        if (index >= 0 && index < count)
            job->pending[index] = 0;
    return answer.result;
}

int32_t Configure(zaqSmsProfileConfig* config, void*)
{
    Journal("configure " + std::to_string(config->length));
    const size_t room = config->capacity - std::min(config->capacity, config->length);
    const size_t added = std::min(room, g_configureText.size());
    std::memcpy(config->data + config->length, g_configureText.data(), added);
    config->length += static_cast<uint32_t>(added);
    return 0;
}

void RegisterTransport(const std::string& id, const std::string& name)
{
    g_ids.push_back(Wide(id));
    g_names.push_back(Wide(name));
    zaqSmsTransport record{};
    record.size = sizeof(record);
    record.id = g_ids.back().c_str();
    record.name = g_names.back().c_str();
    record.param2 = 10;
    record.param3 = 160;
    record.param4 = 50;
    record.send = Send;
    record.configure = Configure;
    g_host->callService(ZAQ_SERVICE_SMST_REGISTER, reinterpret_cast<zaqWParam>(&record), 0);
    Journal("transport " + id);
}

void Run(const std::string& line)
{
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "transport") {
        std::string id, name;
        words >> id;
        std::getline(words >> std::ws, name);
        RegisterTransport(id, name);
    } else if (command == "send") {
        Answer answer;
        words >> answer.result;
        for (int index = 0; words >> index;)
            answer.delivered.push_back(index);
        g_answers.push_back(answer);
    } else if (command == "progress") {
        g_progress = true;
    } else if (command == "configure") {
        std::getline(words >> std::ws, g_configureText);
    } else if (command == "keep") {
        g_keep = true;
    } else if (command == "hold") {
        g_hold = true;
    }
}

} // namespace

const zaqPluginInfo g_testPluginInfo =
    TestPluginInfo(u"Transport testowy", u"An SMS transport for the tests", zaqPluginSmsTransport);

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t reason, const zaqHostTable* host)
{
    g_host = host;
    g_calls = 0;
    g_progress = false;
    g_keep = false;
    g_hold = false;
    g_stopping = false;
    g_configureText.clear();
    Journal("pluginLoad " + std::to_string(reason));
    if (const char* path = std::getenv("ZAQ_TEST_SMS_SCRIPT")) {
        std::ifstream script(path);
        for (std::string line; std::getline(script, line);)
            Run(line);
    }
    return 0;
}

extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t reason)
{
    Journal("pluginUnload " + std::to_string(reason));
    {
        const std::lock_guard<std::mutex> guard(g_lock);
        g_stopping = true;
    }
    g_stoppingBegun.notify_all();
    if (!g_keep)
        for (const std::u16string& id : g_ids)
            g_host->callService(ZAQ_SERVICE_SMST_UNREGISTER, reinterpret_cast<zaqWParam>(id.c_str()), 0);
    g_ids.clear();
    g_names.clear();
    g_answers.clear();
    g_host = nullptr;
    return 0;
}
