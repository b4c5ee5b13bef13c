// zaq-sms-demo: shows one of the SMS windows with sample contents; with a file name it saves a picture of the window
// and ends.
//   --send [FILE]          the send window after a send through the test transport that answered "try again" twice
//                          (its progress lines and the two retry lines in the log)
//   --phonebook [FILE]     the phone book on the contact book, two sample contacts with mobile numbers
//   --profile-name [FILE]  the profile-name dialog with the transports to choose from
// The transport is the scripted test transport plug-in, loaded from the build's test plug-in folder.
#include "BuildPaths.h"

#include "EventManager.h"
#include "FunctionManager.h"
#include "HostTable.h"
#include "PluginEntry.h"
#include "SmsController.h"
#include "SmsTransportManager.h"
#include "WndSmsPBook.h"
#include "WndSmsPage1.h"
#include "WndSmsProfileName.h"
#include "WndSmsSend.h"

#include "Button.h"
#include "ComboBox.h"

#include "zaq/zaqContactList.h"
#include "zaq/zaqProperties.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Delay before the picture is taken, in milliseconds, so that the window's queued layout and paint
// events run first.
constexpr int kSettleMs = 800;

// Scripted answers for the test transport, written to a temporary file whose path is exported as
// ZAQ_TEST_SMS_SCRIPT.
const QByteArray kScript = "transport 07FD20C5-BA5D-44a3-BCB1-7A3C7961D8E1 Transport testowy (skrypt)\n"
                           "transport web Bramka WWW\n"
                           "send 1 0\nsend 1\nsend 0 1\nprogress\n";
// Both profiles carry the same transport id as the script's first transport line.
const QByteArray kProfiles =
    "<profiles><profile name=\"Telefon w domu\" guid=\"07FD20C5-BA5D-44a3-BCB1-7A3C7961D8E1\"><config>QUJD</config>"
    "</profile><profile name=\"Telefon służbowy\" guid=\"07FD20C5-BA5D-44a3-BCB1-7A3C7961D8E1\"><config/></profile>"
    "</profiles>";

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// Two sample contacts with mobile numbers, as the contact list and the extended fields would answer.
struct SampleContact
{
    const char16_t* id;
    const char16_t* name;
    const char16_t* cell;
};
// The third sample has an empty number, so GetField copies nothing for it and returns 0, just as
// for an id it does not know.
const SampleContact kContacts[] = {{u"anna", u"Anna Nowak", u"600111222"},
                                   {u"piotr", u"Piotr Wiśniewski", u"+48 601 333 444"},
                                   {u"biuro", u"Biuro (bez numeru)", u""}};

// wParam points at a zaqExtField. The matching sample's number is copied into value with no
// terminator, and its length in UTF-16 units is returned, for example 9 for 600111222.
zaqResult GetField(zaqWParam wParam, zaqLParam, void*)
{
    auto* field = reinterpret_cast<zaqExtField*>(wParam);
    for (const SampleContact& contact : kContacts) {
        if (std::u16string_view(contact.id) != field->contact.contactId)
            continue;
        const std::u16string_view cell(contact.cell);
        std::copy(cell.begin(), cell.end(), field->value);
        return static_cast<zaqResult>(cell.size());
    }
    return 0;
}

// wParam points at a zaqContactEnum. Its callback runs once per sample, in array order, with a
// contact that exists only for that call.
zaqResult EnContacts(zaqWParam wParam, zaqLParam, void*)
{
    const auto* walk = reinterpret_cast<const zaqContactEnum*>(wParam);
    for (const SampleContact& sample : kContacts) {
        zaqContact contact{};
        contact.size = sizeof(contact);
        contact.contact.contactId = sample.id;
        contact.contact.netClass = u"TLEN";
        contact.contact.netId = 1;
        contact.displayName = sample.name;
        walk->callback(&contact, walk->userValue);
    }
    return 0;
}

// With no file name, the window stays up until it is closed by hand. The timer belongs to the
// window, so it never fires after the window is gone; when it does fire, it saves the grab and
// ends the event loop with 0.
void SaveAndQuit(QWidget* window, const QString& file)
{
    if (file.isEmpty())
        return;
    QTimer::singleShot(kSettleMs, window, [window, file] {
        window->grab().save(file);
        QApplication::exit(0);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    // Missing arguments come back empty, so having no mode fails the check below with exit code 2,
    // and having no file means no picture is taken.
    const QStringList arguments = application.arguments();
    const QString mode = arguments.value(1);
    const QString file = arguments.value(2);
    if (mode != u"--send" && mode != u"--phonebook" && mode != u"--profile-name") {
        std::fprintf(stderr, "usage: zaq-sms-demo --send|--phonebook|--profile-name [FILE]\n");
        return 2;
    }

    // The folder and its files are removed when main returns, after everything that uses them has
    // been torn down.
    QTemporaryDir folder;
    Write(folder.filePath(QStringLiteral("script.txt")), kScript);
    Write(folder.filePath(QStringLiteral("smsProfiles.xml")), kProfiles);
    qputenv("ZAQ_TEST_SMS_SCRIPT", folder.filePath(QStringLiteral("script.txt")).toUtf8());
    // The managers must exist before services can be added to g_pFunctionManager.
    CreateFunctionManager();
    CreateEventManager();
    g_pFunctionManager->AddService(ZAQ_SERVICE_EXTEND_GET_FIELD, GetField);
    g_pFunctionManager->AddService(ZAQ_SERVICE_CTL_EN_CONTACTS, EnContacts);
    auto registry = std::make_unique<CSmsTransportManager>(folder.filePath(QStringLiteral("smsProfiles.xml")));
    // Published before the plug-in starts, and cleared before the registry is freed at the end.
    g_pSmsTransportManager = registry.get();
    auto transport = std::make_unique<CPluginEntry>();
    // LoadFrom and Start both report success as 1; any other value ends the demo with exit code 1.
    if (transport->LoadFrom(QString::fromUtf8(ZAQ_DEMO_PLUGIN_DIR) + QStringLiteral("/zaq_test_sms_transport.plug")) !=
            1 ||
        transport->Start(zaqLoadAtStartup, HostTable()) != 1) {
        std::fprintf(stderr, "zaq-sms-demo: the test transport did not start\n");
        return 1;
    }
    auto controller = std::make_unique<CSmsController>();

    std::unique_ptr<CWndSmsPBook> phoneBook;
    std::unique_ptr<CWndSmsProfileName> profileName;
    if (mode == u"--send") {
        CWndSmsSend* window = controller->OpenSendWindow(QStringLiteral("600111222; 601333444; "));
        CWndSmsPage1* page = window->Page();
        page->Message()->setPlainText(QStringLiteral("Spotkanie przeniesione na czwartek, 18:00. Do zobaczenia!"));
        CWnd::FromHandle(page->GetDlgItem(CWndSmsPage1::IDC_CLOSE_AFTER))->SendMessage(BM_SETCHECK, BST_UNCHECKED);
        // Set before OnSend so that the end of this send is caught; the picture is taken kSettleMs
        // after that end.
        page->onSendEnded = [window, file] { SaveAndQuit(window, file); };
        page->OnSend();
    } else if (mode == u"--phonebook") {
        phoneBook = std::make_unique<CWndSmsPBook>(nullptr, folder.path());
        phoneBook->Create(CWndSmsPBook::IDD, nullptr);
        phoneBook->show();
        SaveAndQuit(phoneBook.get(), file);
    } else {
        // The dialog takes the registry by reference, so the registry is freed only after this
        // dialog.
        profileName = std::make_unique<CWndSmsProfileName>(*registry, true);
        profileName->Create(CWndSmsProfileName::IDD, nullptr);
        profileName->NameEdit()->setText(QStringLiteral("Telefon w pracy"));
        profileName->Transports()->SetCurSel(0);
        profileName->show();
        SaveAndQuit(profileName.get(), file);
    }
    // Teardown runs in the reverse order of setup: sends end before the windows and the controller
    // go, the transport goes before the registry pointer is cleared, and the two managers go last.
    const int result = application.exec();

    CSmsController::EndAllSends();
    phoneBook.reset();
    profileName.reset();
    controller.reset();
    transport.reset();
    g_pSmsTransportManager = nullptr;
    registry.reset();
    DeleteEventManager();
    DeleteFunctionManager();
    return result;
}
