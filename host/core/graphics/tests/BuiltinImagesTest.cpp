/*
 * Tests the start-up loading of the built-in theme. Every named image comes from the program
 * theme, or from the profile's user theme, at its expected size. The status and decoration icon
 * sets are built from these images. Missing files are each reported while the rest still load. The
 * phone decoration's prepare callback fills hints and forwards double-clicks to a plug-in service.
 */
#include "BuiltinImages.h"
#include "ImageStoreFixture.h"
#include "ModulesManager.h"

#include <QSize>

namespace {

// One expected built-in image: its id, its file name at the theme root, and its pixel size as
// shipped.
struct Row
{
    const char* id;
    const char* file;
    QSize size;
};

// Images the start-up loads from the theme root; the status icons come from the set subfolder and
// are checked separately.
const Row kRows[] = {
    {"Image/Background", "logoBackground.png", {128, 128}},
    {"Image/IconMain48", "logoIcon48.png", {48, 48}},
    {"Image/IconMain32", "logoIcon32.png", {32, 32}},
    {"Image/IconMain16", "logoIcon16.png", {16, 16}},
    {"IC/Tn/On", "iconTnOn.png", {16, 16}},
    {"IC/Tn/Off", "iconTnOff.png", {16, 16}},
    {"IC/Phone", "iconPhone.png", {16, 16}},
    {"IC/Mobile", "iconMobile.png", {16, 16}},
    {"IC/Open", "iconOpen.png", {16, 16}},
    {"Image/Mail", "iconMail.png", {16, 16}},
    {"Image/IP", "iconIP.png", {16, 16}},
    {"Image/NOL", "iconNotOnList.png", {16, 16}},
    {"IC/Group/Opened", "iconGroupOpened.png", {16, 16}},
    {"IC/Group/Closed", "iconGroupClosed.png", {16, 16}},
    {"IC/Meta/Opened", "iconMetaOpened.png", {16, 16}},
    {"IC/Meta/Closed", "iconMetaClosed.png", {16, 16}},
    {"Image/TabNormal", "iconTabNormal.png", {16, 16}},
    {"Image/TabEvent", "iconTabEvent.png", {16, 16}},
    {"IC/Conf/User", "iconChatUser.png", {16, 16}},
    {"IC/Conf/Owner", "iconChatOwner.png", {16, 16}},
    {"IC/Conf/Operator", "iconChatOper.png", {16, 16}},
    {"IC/Conf/SuperUser", "iconChatSuperUser.png", {16, 16}},
    {"IC/Encryption", "iconEncryption.png", {16, 16}},
    {"Image/Chat", "iconChat.png", {16, 16}},
    {"Image/Message", "iconMessage.png", {16, 16}},
    {"Image/SendFile", "iconSendFile.png", {16, 16}},
    {"Image/SendPicture", "iconSendPicture.png", {16, 16}},
    {"Image/Settings", "iconSettings.png", {16, 16}},
    {"Image/Exit", "iconExit.png", {16, 16}},
    {"Image/Console", "iconConsole.png", {16, 16}},
    {"Image/Web", "iconWeb.png", {16, 16}},
    {"Image/Archive", "iconArchive.png", {16, 16}},
    {"Image/Copy", "iconCopy.png", {16, 16}},
    {"Image/Warning32", "iconWarning32.png", {32, 32}},
    {"Image/Plugin", "iconPlugin.png", {16, 16}},
    {"Image/Plugin32", "iconPlugin32.png", {32, 32}},
    {"Image/Network", "iconNetwork.png", {16, 16}},
    {"Image/Donate", "iconDonate.png", {16, 16}},
    {"Image/Clear", "iconClear.png", {16, 16}},
    {"Image/TabClose", "iconTabClose.png", {16, 16}},
    {"Image/DefaultAvatar", "defaultAvatar.png", {64, 64}},
};

// Names of a set's status images in order; a null set gives an empty list, so a missing set fails
// the comparison instead of crashing.
QStringList NamesOf(const CIconSet* set)
{
    QStringList names;
    if (set != nullptr)
        for (const CGraphEntry* entry : set->statusImages)
            names << entry->name;
    return names;
}

// Builds the expected list from Latin-1 literals.
QStringList Names(std::initializer_list<const char*> names)
{
    QStringList list;
    for (const char* name : names)
        list << QString::fromLatin1(name);
    return list;
}

class BuiltinImagesTest : public ImageStoreFixture
{
protected:
    // Clears the field reader installed by the phone-hint tests, whose lambda may refer to locals
    // of a test that has ended.
    void TearDown() override
    {
        SetExtendedFieldReader({});
        ImageStoreFixture::TearDown();
    }
};

} // namespace

TEST_F(BuiltinImagesTest, ShippedThemeHoldsEveryBuiltinImageAtItsSize)
{
    InstallShippedTheme();
    loadBuiltinImages(*store);

    EXPECT_TRUE(errorBoxes.isEmpty()) << errorBoxes.join(u'\n').toStdString();
    EXPECT_FALSE(store->ImageFailed());
    // Each row's source proves the file came from the program theme root, as no user theme file
    // exists in this test.
    for (const Row& row : kRows) {
        const CGraphEntry* entry = store->FindImage(QString::fromLatin1(row.id));
        ASSERT_NE(entry, nullptr) << row.id;
        EXPECT_EQ(entry->source, ProgramDir() + QStringLiteral("theme/") + QString::fromLatin1(row.file)) << row.id;
        EXPECT_EQ(QSize(entry->width, entry->height), row.size) << row.id;
    }

    const CIconSet* host = store->FindIconSet(QStringLiteral("ZAQ/Icon"));
    ASSERT_NE(host, nullptr);
    // The host status set holds the seven settable statuses in this order; each image id is the
    // set name plus "/" and the status name.
    EXPECT_EQ(NamesOf(host), Names({"ZAQ/Icon/unavailable", "ZAQ/Icon/chat", "ZAQ/Icon/dnd", "ZAQ/Icon/away",
                                    "ZAQ/Icon/xa", "ZAQ/Icon/invisible", "ZAQ/Icon/available"}));
    // Each pair maps a status code to an index in statusImages: code 4 gives index 3, the away
    // image, which is read from the set's subfolder as checked below.
    EXPECT_EQ(host->statusMap,
              (std::vector<std::pair<int32_t, int32_t>>{{7, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {1, 6}}));
    EXPECT_EQ(host->placement, 1);
    EXPECT_EQ(host->ImageForStatus(4)->source, ProgramDir() + QStringLiteral("theme/setZAQ/ZAQaway.png"));
    EXPECT_EQ(host->ImageForStatus(4)->width, 16);
}

TEST_F(BuiltinImagesTest, DecorationSetsHoldTheirImagesByIndex)
{
    InstallShippedTheme();
    loadBuiltinImages(*store);

    // Expected decoration sets; only the phone and mobile sets carry the phone prepare callback.
    struct SetCase
    {
        const char* name;
        int32_t placement;
        bool phone;
        QStringList images;
    };
    const SetCase cases[] = {
        {"IC/Group", 2, false, Names({"IC/Group/Closed", "IC/Group/Opened"})},
        {"IC/Meta", 2, false, Names({"IC/Meta/Closed", "IC/Meta/Opened"})},
        {"IC/Phone", 2, true, Names({"IC/Phone"})},
        {"IC/Mobile", 2, true, Names({"IC/Mobile"})},
        {"IC/Open", 2, false, Names({"IC/Open"})},
        {"IC/ConfUserStatus", 1, false,
         Names({"IC/Conf/User", "IC/Conf/Owner", "IC/Conf/Operator", "IC/Conf/SuperUser"})},
        {"IC/IP", 2, false, Names({"Image/IP"})},
        {"IC/NOL", 2, false, Names({"Image/NOL"})},
    };
    for (const SetCase& c : cases) {
        const CIconSet* set = store->FindIconSet(QString::fromLatin1(c.name));
        ASSERT_NE(set, nullptr) << c.name;
        EXPECT_EQ(NamesOf(set), c.images) << c.name;
        EXPECT_EQ(set->placement, c.placement) << c.name;
        EXPECT_EQ(set->prepare, c.phone ? &phoneIconPrepare : nullptr) << c.name;
        // Decoration sets have no code map: items pick their images by index, starting at
        // currentStatus 0 rather than the struct's default of -1.
        EXPECT_TRUE(set->statusMap.empty()) << c.name;
        EXPECT_EQ(set->currentStatus, 0) << c.name;
    }
}

TEST_F(BuiltinImagesTest, UserThemeOfTheProfileOverridesTheProgramTheme)
{
    InstallShippedTheme();
    const QString userTheme = ProfileDir() + QStringLiteral("userTheme/");
    // Plain images take the user theme file first; here a 48-pixel picture replaces the 16-pixel
    // chat icon.
    PutPicture(QStringLiteral("logoIcon48.png"), userTheme + QStringLiteral("iconChat.png"));
    PutPicture(QStringLiteral("logoIcon32.png"), userTheme + QStringLiteral("setZAQ/ZAQaway.png"));
    // A status picture at the user theme root is not used, because status icons are read from the
    // set subfolder.
    PutPicture(QStringLiteral("logoIcon32.png"), userTheme + QStringLiteral("ZAQaway.png"));
    loadBuiltinImages(*store);

    EXPECT_TRUE(errorBoxes.isEmpty());
    const CGraphEntry* chat = store->FindImage(QStringLiteral("Image/Chat"));
    EXPECT_EQ(chat->source, userTheme + QStringLiteral("iconChat.png"));
    EXPECT_EQ(chat->width, 48);
    const CGraphEntry* away = store->FindImage(QStringLiteral("ZAQ/Icon/away"));
    EXPECT_EQ(away->source, userTheme + QStringLiteral("setZAQ/ZAQaway.png")) << "status icons use the set folders";
    EXPECT_EQ(away->width, 32);
    // An image with no user theme file still comes from the program theme.
    EXPECT_EQ(store->FindImage(QStringLiteral("Image/Message"))->source,
              ProgramDir() + QStringLiteral("theme/iconMessage.png"));
}

TEST_F(BuiltinImagesTest, MissingImagesAreEachReportedAndEndTheStartup)
{
    // Drops the fixture's store so that StartImageStore makes its own and publishes it through the
    // global pointer.
    store.reset();
    InstallShippedTheme();
    QFile::remove(ProgramDir() + QStringLiteral("theme/iconGroupClosed.png"));
    // Removes one decoration file and one status file, so that both kinds of failure are reported.
    QFile::remove(ProgramDir() + QStringLiteral("theme/setZAQ/ZAQdnd.png"));

    // StartImageStore registers the store with the global module registry, which has to exist
    // during the call.
    CModulesManager registry;
    g_pModulesManager = &registry;
    EXPECT_FALSE(StartImageStore(ProfileDir(), ProgramDir(),
                                 [this](const QString& text, const QString&) { errorBoxes << text; }));
    g_pModulesManager = nullptr;

    // Each failure gives its own box naming the file, with the status file first; this lambda does
    // not record the caption.
    EXPECT_EQ(errorBoxes, (QStringList{QStringLiteral("Nie można było załadowac jednej z grafik.\r\n\r\nPlik: "
                                                      "ZAQdnd.png"),
                                       QStringLiteral("Nie można było załadowac jednej z grafik.\r\n\r\nPlik: "
                                                      "iconGroupClosed.png")}));
    ASSERT_NE(g_pGraphManager, nullptr);
    EXPECT_NE(g_pGraphManager->FindImage(QStringLiteral("Image/DefaultAvatar")), nullptr) << "later rows still load";
    // The group set keeps only the image that loaded, so the opened picture now sits at index 0.
    EXPECT_EQ(NamesOf(g_pGraphManager->FindIconSet(QStringLiteral("IC/Group"))), Names({"IC/Group/Opened"}));
    // When an image fails, the start-up logs its opening line but not the closing one.
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("MMDL")), QStringList{QStringLiteral("Loading graphics")});
}

TEST_F(BuiltinImagesTest, StartupRegistersTheStoreAndLogsWhenEveryImageLoads)
{
    store.reset();
    InstallShippedTheme();
    {
        CModulesManager registry;
        g_pModulesManager = &registry;
        EXPECT_TRUE(StartImageStore(ProfileDir(), ProgramDir(),
                                    [this](const QString& text, const QString&) { errorBoxes << text; }));
        g_pModulesManager = nullptr;
        ASSERT_NE(g_pGraphManager, nullptr);
        // Registering the store also publishes its load service.
        EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_GRAPH_LOAD), 1);
    }
    EXPECT_EQ(g_pGraphManager, nullptr) << "the registry owns the store";
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_EQ(log.LinesWithTag(QStringLiteral("MMDL")),
              (QStringList{QStringLiteral("Loading graphics"), QStringLiteral("Graphics loaded")}));
    ASSERT_EQ(log.LinesWithTag(QStringLiteral("MMMN")).size(), 1);
    // A single module line is logged, and it carries the store's module name.
    EXPECT_TRUE(log.LinesWithTag(QStringLiteral("MMMN"))[0].startsWith(QStringLiteral("Module \"GrapMan\"")));
}

TEST_F(BuiltinImagesTest, PhoneIconHintComesFromTheContactsPhoneOrCellField)
{
    // Records each field read as id/class/net/field, so the test sees which fields were asked for
    // and in what order.
    QStringList reads;
    SetExtendedFieldReader(
        [&reads](const QString& id, const QString& netClass, int32_t netId, const QString& field, const QString&) {
            reads << QStringLiteral("%1/%2/%3/%4").arg(id, netClass).arg(netId).arg(field);
            // Only the cell field holds a number; the phone field reads empty.
            return field == QStringLiteral("cell") ? QStringLiteral("+48 600 100 200") : QString();
        });
    zaqContactId contact{};
    contact.contactId = u"anna";
    contact.netClass = u"TLEN";
    contact.netId = 2;

    QString hint = QStringLiteral("Tel: ");
    // The mobile set reads the cell field, appends the number to the hint text already there, and
    // answers 1.
    zaqHintRequest mobile{32, zaqIconPrepareHint, u"IC/Mobile", &contact, &hint};
    EXPECT_EQ(phoneIconPrepare(&mobile, 0), 1);
    EXPECT_EQ(hint, QStringLiteral("Tel: +48 600 100 200"));

    QString phoneHint;
    zaqHintRequest phone{32, zaqIconPrepareHint, u"IC/Phone", &contact, &phoneHint};
    EXPECT_EQ(phoneIconPrepare(&phone, 0), 0) << "an empty field leaves the fixed hint";
    EXPECT_TRUE(phoneHint.isEmpty());
    // The mobile request read only cell and the phone request read only phone.
    EXPECT_EQ(reads, (QStringList{QStringLiteral("anna/TLEN/2/cell"), QStringLiteral("anna/TLEN/2/phone")}));

    // A request kind that is neither hint nor activate is answered 0.
    zaqHintRequest other{32, 3, u"IC/Phone", &contact, &phoneHint};
    EXPECT_EQ(phoneIconPrepare(&other, 0), 0);
}

TEST_F(BuiltinImagesTest, PhoneIconHintShowsTheStoredNumberAsTextNotMarkup)
{
    SetExtendedFieldReader([](const QString&, const QString&, int32_t, const QString&, const QString&) {
        // A stored value containing markup characters is escaped, ampersands included, so the hint
        // shows it literally.
        return QStringLiteral("<ximage handle=1>\"&amp;");
    });
    zaqContactId contact{};
    contact.contactId = u"anna";
    contact.netClass = u"TLEN";
    QString hint;
    zaqHintRequest mobile{32, zaqIconPrepareHint, u"IC/Mobile", &contact, &hint};
    EXPECT_EQ(phoneIconPrepare(&mobile, 0), 1);
    EXPECT_EQ(hint, QStringLiteral("&lt;ximage handle=1&gt;&quot;&amp;amp;"));
}

TEST_F(BuiltinImagesTest, PhoneIconDoubleClickGoesToTheServiceAPluginOffers)
{
    zaqContactId contact{};
    contact.contactId = u"anna";
    zaqHintRequest mobile{32, zaqIconPrepareActivate, u"IC/Mobile", &contact, nullptr};
    EXPECT_EQ(phoneIconPrepare(&mobile, 0), 0) << "no service: the contact list opens a chat";

    // The service lambda captures nothing, so it reports what it saw through statics.
    static const zaqContactId* seenContact = nullptr;
    static QString seenSet;
    // The service receives the contact pointer in wParam and the set name as UTF-16 text in
    // lParam.
    g_pFunctionManager->AddService(u"EXT/Phone/Prepare", [](zaqWParam wParam, zaqLParam lParam, void*) -> zaqResult {
        seenContact = reinterpret_cast<const zaqContactId*>(wParam);
        seenSet = QString::fromUtf16(reinterpret_cast<const char16_t*>(lParam));
        return 1;
    });
    zaqHintRequest phone{32, zaqIconPrepareActivate, u"IC/Phone", &contact, nullptr};
    EXPECT_EQ(phoneIconPrepare(&phone, 0), 1);
    EXPECT_EQ(seenContact, &contact);
    EXPECT_EQ(seenSet, QStringLiteral("IC/Phone"));
    EXPECT_EQ(phoneIconPrepare(&mobile, 0), 0) << "the mobile marker asks \"EXT/Cell/Prepare\"";
}
