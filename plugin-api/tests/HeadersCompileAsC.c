/* The plug-in interface headers are C-compatible: this file includes each of them as C and checks their layouts
   through the headers' own static assertions (for the 32-bit layout when compiled with -m32). */
#include "zaq/zaqAbout.h"
#include "zaq/zaqArchive.h"
#include "zaq/zaqChatWindow.h"
#include "zaq/zaqCommandLine.h"
#include "zaq/zaqConference.h"
#include "zaq/zaqContact.h"
#include "zaq/zaqContactList.h"
#include "zaq/zaqHostTable.h"
#include "zaq/zaqImages.h"
#include "zaq/zaqLog.h"
#include "zaq/zaqMenu.h"
#include "zaq/zaqMessage.h"
#include "zaq/zaqModule.h"
#include "zaq/zaqNotify.h"
#include "zaq/zaqNet.h"
#include "zaq/zaqOptions.h"
#include "zaq/zaqPlugin.h"
#include "zaq/zaqProperties.h"
#include "zaq/zaqProtocol.h"
#include "zaq/zaqServiceNames.h"
#include "zaq/zaqSettings.h"
#include "zaq/zaqSms.h"
#include "zaq/zaqStringList.h"
#include "zaq/zaqTimer.h"
#include "zaq/zaqTlen.h"
#include "zaq/zaqTransfer.h"

int zaqPluginApiHeadersCompile(void)
{
    return (int)sizeof(zaqPluginInfo);
}
