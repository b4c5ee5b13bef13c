// A protocol plug-in's side of file transfers for the tests. pluginLoad starts four threads, each of which asks where
// to save (folder "<ZAQ_TEST_TRANSFERS_FOLDER>/%from%", its own sender), opens a transfer into the folder it got,
// adds three files and sixty parts and reports them through every state up to 32 with growing, shrinking and huge byte
// counts. pluginUnload waits for the threads.
//
// With ZAQ_TEST_TRANSFERS_SHOW set it instead shows the transfer window on the loading thread and leaves rows in
// several states for looking at, bringing the window to the front again three seconds later from a thread of its own;
// with ZAQ_TEST_TRANSFERS_ASK set as well that thread then asks once.
#include "TestPluginInfo.h"
#include "zaq/zaqHostTable.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqTransfer.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const zaqHostTable* g_host = nullptr;
std::vector<std::thread> g_threads;

constexpr int kThreads = 4;
constexpr int kParts = 60;
constexpr int kRounds = 20;

std::u16string Utf16(const char* text)
{
    std::u16string result;
    for (; *text != 0; ++text)
        result.push_back(static_cast<unsigned char>(*text));
    return result;
}

zaqResult Call(const char16_t* service, const void* record)
{
    return g_host->callService(service, reinterpret_cast<zaqWParam>(record), 0);
}

std::u16string Ask(const std::u16string& sender)
{
    const char* base = std::getenv("ZAQ_TEST_TRANSFERS_FOLDER");
    std::u16string proposed = Utf16(base != nullptr ? base : "/tmp") + u"/%from%";
    std::vector<char16_t> buffer(proposed.begin(), proposed.end());
    buffer.resize(261, u'\0');
    const zaqTransferConfirm confirm{sizeof(zaqTransferConfirm), u"Oferta pliku", buffer.data(), 260, sender.c_str()};
    Call(ZAQ_SERVICE_FT_ASK_FOR_CONFIRMATION, &confirm);
    return buffer.data();
}

struct Transfer
{
    zaqTransfer record{};
    uint32_t handle = 0;
};

Transfer Open(const char16_t* contact, const std::u16string* folder, int32_t state)
{
    Transfer transfer;
    transfer.record.size = sizeof(zaqTransfer);
    transfer.record.contactId = contact;
    transfer.record.netClass = u"TEST";
    transfer.record.netId = 1;
    transfer.record.state = state;
    transfer.record.direction = folder != nullptr ? zaqTransferReceiving : zaqTransferSending;
    transfer.record.targetFolder = folder != nullptr ? folder->c_str() : nullptr;
    transfer.handle = static_cast<uint32_t>(Call(ZAQ_SERVICE_FT_INIT_TRANSFER, &transfer.record));
    return transfer;
}

uint32_t AddFile(const Transfer& transfer, const char16_t* path, uint64_t size)
{
    const zaqTransferFile file{sizeof(zaqTransferFile), path, size, 0, static_cast<int32_t>(transfer.handle)};
    return static_cast<uint32_t>(Call(ZAQ_SERVICE_FT_ADD_FILE, &file));
}

void Report(const Transfer& transfer, uint32_t handle, int32_t state, uint64_t bytes, const char16_t* text = nullptr)
{
    const zaqTransferState record{sizeof(zaqTransferState), text, bytes, state};
    transfer.record.updateTransfer(handle, &record);
}

void Exercise(int index)
{
    const std::u16string sender = u"peer" + Utf16(std::to_string(index).c_str());
    const std::u16string folder = Ask(sender);
    const Transfer transfer = Open(sender.c_str(), &folder, zaqTransferConnecting);
    std::vector<std::u16string> names = {u"a.bin", u"sub/b.bin", u"../c.bin"};
    std::vector<uint64_t> sizes = {4096, 0, UINT64_MAX};
    for (int part = 0; part < kParts; ++part) {
        names.push_back(u"part" + Utf16(std::to_string(part).c_str()));
        sizes.push_back(uint64_t(part) * 1000);
    }
    std::vector<uint32_t> files;
    for (size_t i = 0; i < names.size(); ++i) {
        files.push_back(AddFile(transfer, names[i].c_str(), sizes[i]));
        Report(transfer, files.back(), zaqTransferTransferring, 0, u"");
    }
    Report(transfer, transfer.handle, zaqTransferWaiting, 0, u"port 1550");
    Report(transfer, transfer.handle, zaqTransferTransferring, 0);
    for (int round = 0; round < kRounds; ++round)
        for (uint32_t file : files) {
            const uint64_t bytes = round % 7 == 6 ? uint64_t(round) : uint64_t(round) * 997;
            Report(transfer, file, zaqTransferTransferring, bytes, u"");
            std::this_thread::yield();
        }
    for (size_t i = 0; i < files.size(); ++i)
        Report(transfer, files[i], zaqTransferFinished, sizes[i]);
    Report(transfer, transfer.handle, zaqTransferFinished, 0);
}

void ShowRowsInSeveralStates()
{
    Call(ZAQ_SERVICE_FT_PREPARE_WND, nullptr);
    static const std::u16string folder = u"/tmp/zaq-transfers/";
    const Transfer receiving = Open(u"ania@serwer.pl", &folder, zaqTransferTransferring);
    const uint32_t photo = AddFile(receiving, u"zdjęcia/wakacje.jpg", 3 * 1024 * 1024);
    const uint32_t text = AddFile(receiving, u"notatki.txt", 1000);
    const uint32_t film = AddFile(receiving, u"film.mkv", 700ULL * 1024 * 1024);
    Report(receiving, receiving.handle, zaqTransferTransferring, 0);
    Report(receiving, text, zaqTransferFinished, 1000);
    Report(receiving, photo, zaqTransferTransferring, 1024 * 1024);
    Report(receiving, film, zaqTransferQueued, 0);

    const Transfer connecting = Open(u"bartek", &folder, zaqTransferConnecting);
    AddFile(connecting, u"raport.pdf", 250000);
    Report(connecting, connecting.handle, zaqTransferConnecting, 0, u"192.0.2.1:443");

    const Transfer sending = Open(u"celina", nullptr, zaqTransferFinished);
    Report(sending, AddFile(sending, u"/home/celina/umowa.odt", 48000), zaqTransferFinished, 48000);

    const Transfer failed = Open(u"darek", &folder, zaqTransferQueued);
    Report(failed, failed.handle, zaqTransferFailed, 0, u"połączenie przerwane");
}

} // namespace

const zaqPluginInfo g_testPluginInfo =
    TestPluginInfo(u"Transfery testowe", u"A plug-in that reports file transfers for the tests", 12,
                   ZAQ_MAKE_VERSION(1, 2, 3, 4), u"https://example.invalid/");

extern "C" ZAQ_EXPORT int32_t pluginLoad(int32_t, const zaqHostTable* host)
{
    g_host = host;
    if (std::getenv("ZAQ_TEST_TRANSFERS_SHOW") != nullptr) {
        ShowRowsInSeveralStates();
        // Once the main window is up, the transfer window comes to the front again (and the question follows).
        g_threads.emplace_back([] {
            std::this_thread::sleep_for(std::chrono::seconds(3));
            Call(ZAQ_SERVICE_FT_PREPARE_WND, nullptr);
            if (std::getenv("ZAQ_TEST_TRANSFERS_ASK") != nullptr)
                Ask(u"ania@serwer.pl");
        });
        return 0;
    }
    for (int index = 0; index < kThreads; ++index)
        g_threads.emplace_back(Exercise, index);
    return 0;
}

extern "C" ZAQ_EXPORT int32_t pluginUnload(int32_t)
{
    for (std::thread& thread : g_threads)
        thread.join();
    g_threads.clear();
    g_host = nullptr;
    return 0;
}
