/*
 * Opens a conference window the way a protocol plug-in would, through the conference services
 * called on the global function manager. The zaqConference it passes has a procedure that echoes
 * each sent line and ends the event loop when the room closes. A function manager and an image
 * store exist only for the call's duration. Three role images are loaded from the theme folder,
 * and the room is filled with status, chat and private lines and with participants. After
 * kSettleMs the callback gets the window found for the room.
 */
#include "DemoConference.h"

#include "ConfManager.h"
#include "FunctionManager.h"
#include "GraphManager.h"

#include "zaq/zaqConference.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <string>

namespace {

constexpr int kSettleMs = 2500;

// Pointers are cast to the services' integer parameter types; lParam defaults to none.
zaqResult Call(const char16_t* service, const void* wParam, const void* lParam = nullptr)
{
    return g_pFunctionManager->CallService(service, reinterpret_cast<zaqWParam>(wParam),
                                           reinterpret_cast<zaqLParam>(lParam));
}

void Line(const void* conference, int32_t target, const char16_t* nick, const char16_t* text)
{
    // Zero-initialised, with the size set on both the line and its inner message.
    zaqConfMessage line{};
    line.size = sizeof(zaqConfMessage);
    line.message.size = sizeof(zaqMessage);
    line.message.text = text;
    line.target = target;
    line.nick = nick;
    Call(ZAQ_SERVICE_CONF_ADD_MESSAGE, conference, &line);
}

void Participant(const void* conference, const char16_t* id, const char16_t* name, int32_t value, const char16_t* image)
{
    const zaqConfContact contact{sizeof(zaqConfContact), id, name, image, value};
    Call(ZAQ_SERVICE_CONF_ADD_CONTACT, conference, &contact);
}

// Echoes what the user sends as the user's own line, as a server would.
intptr_t EchoProc(zaqConfEvent* event, void* data)
{
    // On a send, `data` is the sent message, whose text comes back as a chat line under the nick
    // "ja".
    if (event->event == zaqConfSend)
        Line(event->conference, zaqConfTargetChat, u"ja", static_cast<const zaqMessage*>(data)->text);
    // Closing the room ends the event loop, so ShowConference returns.
    if (event->event == zaqConfClosed)
        QCoreApplication::quit();
    return 0;
}

} // namespace

int ShowConference(const QString& themeDir, const std::function<void(QWidget*)>& whenSettled)
{
    // Created first, since every Call goes through g_pFunctionManager, and deleted last.
    CreateFunctionManager();
    QTemporaryDir profile;
    // The image store keeps its files in the temporary profile, with a callback that does nothing.
    CGraphManager images(profile.path() + u'/', themeDir + QStringLiteral("../"),
                         [](const QString&, const QString&) {});
    g_pGraphManager = &images;
    for (const auto& [id, file] :
         {std::pair{u"IC/Conf/Owner", u"iconChatOwner.png"}, std::pair{u"IC/Conf/Operator", u"iconChatOper.png"},
          std::pair{u"IC/Conf/User", u"iconChatUser.png"}})
        images.LoadImageFile(themeDir, QString(), QString::fromUtf16(file), QString::fromUtf16(id));
    int result = 0;
    {
        CConfManager manager;
        zaqConference conference{};
        conference.size = sizeof(zaqConference);
        conference.title = u"Pokój: programiści";
        conference.procedure = EchoProc;
        conference.flags = ZAQ_CONF_STATUS_PAGE | ZAQ_CONF_CHAT_PAGE;
        // The create service answers the room's handle as an integer.
        const void* room = reinterpret_cast<const void*>(Call(ZAQ_SERVICE_CONF_CREATE, &conference));
        if (auto* window = manager.Find(room))
            window->MoveWindow(100, 100, 760, 480);
        Call(ZAQ_SERVICE_CONF_SET_TITLE, room, conference.title);
        Line(room, zaqConfTargetStatus, u"serwer", u"Połączono z pokojem programiści.");
        Line(room, zaqConfTargetChat, u"Anna", u"Cześć wszystkim! Kto dziś robi przegląd kodu?");
        Line(room, zaqConfTargetChat, u"Bartek", u"Ja mogę, po 14:00.");
        Line(room, zaqConfTargetPrivate, u"Celina", u"Psst, przypomnij mu o testach ;)");
        // The nick and text carry markup-like characters.
        Line(room, zaqConfTargetChat, u"<b>Darek</b>", u"<script>alert(1)</script> to zwykły tekst & nic więcej");
        Participant(room, u"anna", u"Anna", 1, u"IC/Conf/Owner");
        Participant(room, u"bartek", u"Bartek", 2, u"IC/Conf/Operator");
        Participant(room, u"celina", u"Celina", 3, u"IC/Conf/User");
        Participant(room, u"darek", u"<b>Darek</b>", 3, u"IC/Conf/User");
        // A null image gives this participant no role picture.
        Participant(room, u"ewa", u"ewa", 3, nullptr);
        // Captures by reference; the manager and room stay alive until exec returns.
        QTimer::singleShot(kSettleMs, [&] {
            if (auto* window = manager.Find(room))
                whenSettled(window);
        });
        result = QApplication::exec();
    }
    g_pGraphManager = nullptr;
    DeleteFunctionManager();
    return result;
}
