/*
 * Tests the image store directly and through its two published services. These cover file loads
 * with a fallback folder and an optional prefetch, failures and their error boxes, and icon and
 * bitmap caching. They also cover PNG resources of the program and of a plug-in, and icon sets
 * built from theme folders or from one given folder. Decoration sets, status name mapping and
 * copying sets while another thread adds to the store are tested too. The fixture supplies the
 * store, the profile and program folders, PutPicture to place a shipped theme picture at a path,
 * and errorBoxes to collect the shown messages.
 */
#include "ImageStoreFixture.h"
#include "OtherThread.h"

#include "sys/Library.h"

#include <QDeadlineTimer>

#include <array>
#include <chrono>

namespace {

// Carries an integer resource id in the pointer value, for records that name a resource by number
// instead of by string.
const char16_t* ResourceId(uintptr_t id)
{
    return reinterpret_cast<const char16_t*>(id);
}

// Calls the load service the way a plug-in does, with the record's address in wParam and 0 in
// lParam.
zaqResult CallLoad(const zaqImageLoad* record)
{
    return g_pFunctionManager->CallService(ZAQ_SERVICE_GRAPH_LOAD, reinterpret_cast<zaqWParam>(record), 0);
}

zaqResult CallLoadIS(const zaqIconSetLoad* record)
{
    return g_pFunctionManager->CallService(ZAQ_SERVICE_GRAPH_LOAD_IS, reinterpret_cast<zaqWParam>(record), 0);
}

// A zero-initialised record with only size, id, resource and module filled in.
zaqImageLoad ImageLoad(const char16_t* id, const char16_t* resource, const void* module)
{
    zaqImageLoad record{};
    record.size = sizeof(record);
    record.id = id;
    record.resource = resource;
    record.module = module;
    return record;
}

QStringList NamesOf(const std::vector<CGraphEntry*>& entries)
{
    QStringList names;
    for (const CGraphEntry* entry : entries)
        names << entry->name;
    return names;
}

// The set of the example: a protocol "TLEN" asking for statuses 7 and 1 and overlays 5 and 1 from the theme folders.
struct TlenSetRequest
{
    std::array<int32_t, 2> statuses{7, 1};
    std::array<int32_t, 2> overlays{5, 1};
    zaqIconSetLoad record{};

    // Copying is deleted because the record points into this object's own arrays, and a copy's
    // record would still point at the original's.
    TlenSetRequest(const TlenSetRequest&) = delete;
    TlenSetRequest()
    {
        record.size = sizeof(record);
        record.flags = zaqIconSetFromTheme;
        // Two statuses (7 and 1) and two overlays (5 and 1), which the name mapping turns into
        // unavailable, available, nol and desc.
        record.statuses = statuses.data();
        record.statusCount = 2;
        record.overlays = overlays.data();
        record.overlayCount = 2;
        record.placement = 2;
        record.setId = u"TLEN/Icon";
        record.prefix = u"TLEN";
    }
};

class ImageStore : public ImageStoreFixture
{
};

} // namespace

// Status 8 and 9 have their own names, other unknown numbers give available, and 0xF000 also has a
// name of its own; overlay 6 gives none. Names back ignore case, and anything outside the seven
// settable statuses gives 1.
TEST(StatusNames, NumbersMapToNamesAndNamesBack)
{
    struct Case
    {
        int32_t number;
        const char* name;
    };
    for (const Case& c : {Case{0, "available"}, Case{1, "available"}, Case{2, "chat"}, Case{3, "dnd"}, Case{4, "away"},
                          Case{5, "xa"}, Case{6, "invisible"}, Case{7, "unavailable"}, Case{8, "error"},
                          Case{9, "blocked"}, Case{10, "available"}, Case{-1, "available"}, Case{0xF000, "unknown"}})
        EXPECT_EQ(statusToIconName(c.number), QString::fromLatin1(c.name)) << c.number;

    for (const Case& c : {Case{0, "none"}, Case{1, "desc"}, Case{2, "hiding"}, Case{3, "hidden"}, Case{4, "ip"},
                          Case{5, "nol"}, Case{6, "none"}})
        EXPECT_EQ(overlayToIconName(c.number), QString::fromLatin1(c.name)) << c.number;

    for (const Case& c :
         {Case{4, "Away"}, Case{3, "DND"}, Case{7, "unavailable"}, Case{6, "INVISIBLE"}, Case{2, "chat"}, Case{5, "xa"},
          Case{1, "available"}, Case{1, "blocked"}, Case{1, "error"}, Case{1, "unknown"}, Case{1, ""}})
        EXPECT_EQ(iconNameToStatus(QString::fromLatin1(c.name)), c.number) << c.name;
}

TEST_F(ImageStore, ImageFileComesFromTheFirstFolderElseTheSecond)
{
    const QString first = ProfileDir() + QStringLiteral("first/");
    const QString second = ProgramDir() + QStringLiteral("second/");
    PutPicture(QStringLiteral("logoIcon32.png"), second + QStringLiteral("logo.png"));

    // The first folder lacks the file, so the second folder's 32-pixel copy loads as entry 0.
    EXPECT_EQ(store->LoadImageFile(first, second, QStringLiteral("logo.png"), QStringLiteral("Logo")), 0);
    CGraphEntry* logo = store->FindImage(QStringLiteral("Logo"));
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->source, second + QStringLiteral("logo.png"));
    EXPECT_EQ(logo->width, 32);
    EXPECT_EQ(logo->height, 32);
    EXPECT_EQ(store->GetImage(QStringLiteral("Logo")), &logo->image);

    PutPicture(QStringLiteral("logoIcon16.png"), first + QStringLiteral("logo.png"));
    // Loading an existing id again is not refused: it adds entry 1, this time from the first
    // folder.
    EXPECT_EQ(store->LoadImageFile(first, second, QStringLiteral("logo.png"), QStringLiteral("Logo")), 1);
    EXPECT_EQ(store->FindImage(QStringLiteral("Logo")), logo) << "lookups keep finding the first entry";
    EXPECT_EQ(store->LoadImageFile(first, second, QStringLiteral("logo.png"), QStringLiteral("Small")), 2);
    EXPECT_EQ(store->FindImage(QStringLiteral("Small"))->source, first + QStringLiteral("logo.png"));
    EXPECT_EQ(store->FindImage(QStringLiteral("Small"))->width, 16);

    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_FALSE(store->ImageFailed());
}

TEST_F(ImageStore, PrefetchedPicturesAreTakenOnceWhereTheFirstFolderHasNoFileOfItsOwn)
{
    const QString first = ProfileDir() + QStringLiteral("first/");
    const QString second = ProgramDir() + QStringLiteral("second/");
    PutPicture(QStringLiteral("logoIcon32.png"), second + QStringLiteral("logo.png"));
    PutPicture(QStringLiteral("logoIcon16.png"), second + QStringLiteral("late.png"));
    PutPicture(QStringLiteral("logoIcon32.png"), second + QStringLiteral("own.png"));
    PutPicture(QStringLiteral("logoIcon16.png"), first + QStringLiteral("own.png"));
    // Reading starts as soon as the prefetch is made; missing.png does not exist yet, so its read
    // fails.
    auto prefetch = std::make_shared<CImagePrefetch>(
        QStringList{second + QStringLiteral("logo.png"), second + QStringLiteral("late.png"),
                    second + QStringLiteral("own.png"), second + QStringLiteral("missing.png")});
    CxImage picture;
    // The first Take also waits for the readers, so every file below is changed only after all
    // reading has ended.
    ASSERT_FALSE(prefetch->Take(second + QStringLiteral("missing.png"), picture)) << "a file that failed";
    ASSERT_FALSE(prefetch->Take(first + QStringLiteral("own.png"), picture)) << "a file not asked for";
    store->UsePrefetch(prefetch);
    // Changed after the reading: the first load takes the prefetched picture, a later one reads the file again; the
    // first folder's own file wins over a prefetched one of the second; a file that failed is read again.
    PutPicture(QStringLiteral("logoIcon48.png"), second + QStringLiteral("logo.png"));
    QFile::remove(second + QStringLiteral("late.png"));
    PutPicture(QStringLiteral("logoIcon48.png"), second + QStringLiteral("missing.png"));

    struct Case
    {
        const char* fileName;
        QString source;
        int width;
    };
    // Expected results in load order. logo.png is loaded twice: 32 from the prefetch, then the
    // rewritten 48 from disk. late.png gets the prefetched 16 although its file is gone. own.png
    // gets the first folder's 16 over the second folder's prefetched 32. missing.png is read from
    // disk at 48.
    const Case cases[] = {
        {"logo.png", second + QStringLiteral("logo.png"), 32},
        {"logo.png", second + QStringLiteral("logo.png"), 48},
        {"late.png", second + QStringLiteral("late.png"), 16},
        {"own.png", first + QStringLiteral("own.png"), 16},
        {"missing.png", second + QStringLiteral("missing.png"), 48},
    };
    for (const Case& c : cases) {
        // The case's position serves as a fresh id, 0 to 4.
        const QString id = QString::number(&c - cases);
        ASSERT_GE(store->LoadImageFile(first, second, QString::fromLatin1(c.fileName), id), 0) << c.fileName;
        const CGraphEntry* entry = store->FindImage(id);
        EXPECT_EQ(entry->source, c.source) << c.fileName;
        EXPECT_EQ(entry->width, c.width) << c.fileName;
    }
    // Releases the store's hold on the prefetch; the local shared pointer keeps it alive until the
    // test ends.
    store->DropPrefetched();
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_FALSE(store->ImageFailed());
}

TEST_F(ImageStore, MissingImageFileShowsTheErrorBoxAndSetsTheFailureFlag)
{
    // A shipped picture cut to its first 20 bytes fails to decode, and ProgramDir has no copy, so
    // both tries fail.
    PutPicture(QStringLiteral("logoIcon16.png"), ProfileDir() + QStringLiteral("broken.png"));
    QFile::resize(ProfileDir() + QStringLiteral("broken.png"), 20);

    // An empty second folder means only one path is tried.
    EXPECT_EQ(store->LoadImageFile(ProfileDir(), QString(), QStringLiteral("missing.png"), QStringLiteral("A")), -1);
    EXPECT_EQ(store->LoadImageFile(ProfileDir(), ProgramDir(), QStringLiteral("broken.png"), QStringLiteral("B")), -1);

    // The fixture records caption and text joined by a bar; each failed load shows its own box,
    // naming only the file.
    EXPECT_EQ(errorBoxes, (QStringList{QStringLiteral("Błąd|Nie można było załadowac jednej z grafik.\r\n\r\nPlik: "
                                                      "missing.png"),
                                       QStringLiteral("Błąd|Nie można było załadowac jednej z grafik.\r\n\r\nPlik: "
                                                      "broken.png")}));
    EXPECT_TRUE(store->ImageFailed());
    // Failed loads add no entry under their ids.
    EXPECT_EQ(store->FindImage(QStringLiteral("A")), nullptr);
    EXPECT_EQ(store->GetImage(QStringLiteral("B")), nullptr);
}

TEST_F(ImageStore, IconsAndBitmapsAreMadeOnceAndKept)
{
    PutPicture(QStringLiteral("iconChat.png"), ProfileDir() + QStringLiteral("chat.png"));
    ASSERT_EQ(store->LoadImageFile(ProfileDir(), QString(), QStringLiteral("chat.png"), QStringLiteral("Chat")), 0);

    const QIcon* icon = store->GetIcon(QStringLiteral("Chat"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isNull());
    // Pointer equality shows the icon and the bitmap are kept per entry and not rebuilt.
    EXPECT_EQ(store->GetIcon(QStringLiteral("Chat")), icon);

    const QPixmap* bitmap = store->GetBitmap(QStringLiteral("Chat"));
    ASSERT_NE(bitmap, nullptr);
    // The bitmap keeps the picture's 16×16 size.
    EXPECT_EQ(bitmap->size(), QSize(16, 16));
    EXPECT_EQ(store->GetBitmap(QStringLiteral("Chat")), bitmap);

    EXPECT_EQ(store->GetIcon(QStringLiteral("chat")), nullptr) << "ids match with case";
    EXPECT_EQ(store->GetBitmap(QStringLiteral("Unknown")), nullptr);
}

TEST_F(ImageStore, LoadServiceLoadsAModulesPngResourceOnce)
{
    // Resource 7 of the test program is a 3×2 PNG; entries loaded from resources record a fixed
    // source marker instead of a path.
    const HMODULE program = GetProgramModule();
    zaqImageLoad record = ImageLoad(u"TEST/Seven", ResourceId(7), program);
    EXPECT_EQ(CallLoad(&record), 1);
    CGraphEntry* entry = store->FindImage(QStringLiteral("TEST/Seven"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->source, QStringLiteral("##RESOURCE"));
    EXPECT_EQ(entry->width, 3);
    EXPECT_EQ(entry->height, 2);

    // No resource of this name exists, so the answer of 1 can only come from the id check.
    zaqImageLoad again = ImageLoad(u"TEST/Seven", u"Missing", program);
    EXPECT_EQ(CallLoad(&again), 1) << "an existing id answers 1 without loading";
    EXPECT_EQ(store->FindImage(QStringLiteral("TEST/Seven")), entry);
    // A failed file load after a resource load adds nothing and returns -1.
    EXPECT_EQ(store->LoadImageFile(ProfileDir(), QString(), QStringLiteral("x.png"), QStringLiteral("After")), -1);
    EXPECT_EQ(store->FindImage(QStringLiteral("After")), nullptr);
}

TEST_F(ImageStore, LoadServiceAnswersZeroSilentlyForWhatItCannotLoad)
{
    const HMODULE program = GetProgramModule();
    zaqImageLoad noResource = ImageLoad(u"TEST/A", nullptr, program);
    zaqImageLoad missing = ImageLoad(u"TEST/B", u"Missing", program);
    zaqImageLoad broken = ImageLoad(u"TEST/C", u"Broken", program);
    zaqImageLoad noModule = ImageLoad(u"TEST/D", ResourceId(7), nullptr);

    // A null record, a null resource, the Missing and Broken resources, and a null module each
    // answer 0. Unlike file loads, none of them shows a box or sets the failure flag.
    EXPECT_EQ(CallLoad(nullptr), 0);
    for (const zaqImageLoad* record : {&noResource, &missing, &broken, &noModule}) {
        EXPECT_EQ(CallLoad(record), 0);
        EXPECT_EQ(store->FindImage(QString::fromUtf16(record->id)), nullptr);
    }
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_FALSE(store->ImageFailed());
}

TEST_F(ImageStore, PluginResourcesAreFoundThroughThePluginsOwnModuleHandle)
{
    QString error;
    // The test plug-in is found through the ZAQ_PLUGIN_TEST_DIR environment variable.
    const auto plugin = CLibrary::Load(
        QDir(qEnvironmentVariable("ZAQ_PLUGIN_TEST_DIR")).filePath(QStringLiteral("zaq_test_images.plug")), &error);
    ASSERT_TRUE(plugin) << error.toStdString();
    const auto moduleOf = plugin->GetProc<const void* (*)()>("imagesPluginModule");
    ASSERT_NE(moduleOf, nullptr);
    EXPECT_EQ(moduleOf(), plugin->Module()) << "ZAQ_THIS_MODULE is the handle the host knows";

    zaqImageLoad byNumber = ImageLoad(u"IGNR/Icon16", ResourceId(101), moduleOf());
    zaqImageLoad byName = ImageLoad(u"IGNR/Named", u"Named", moduleOf());
    // The same number asked of the program module does not find the plug-in's resource; the lookup
    // uses the module the record names.
    zaqImageLoad otherModule = ImageLoad(u"IGNR/Elsewhere", ResourceId(101), GetProgramModule());
    EXPECT_EQ(CallLoad(&byNumber), 1);
    EXPECT_EQ(CallLoad(&byName), 1);
    EXPECT_EQ(CallLoad(&otherModule), 0);
    ASSERT_NE(store->GetImage(QStringLiteral("IGNR/Icon16")), nullptr);
    EXPECT_EQ(store->GetImage(QStringLiteral("IGNR/Icon16"))->GetWidth(), 3);
}

TEST_F(ImageStore, IconSetFromThemeFoldersLoadsStatusesAndOverlaysInOrder)
{
    const QString userSet = ProfileDir() + QStringLiteral("userTheme/setTLEN/");
    const QString set = ProgramDir() + QStringLiteral("theme/setTLEN/");
    PutPicture(QStringLiteral("setZAQ/ZAQunavailable.png"), set + QStringLiteral("TLENunavailable.png"));
    PutPicture(QStringLiteral("setZAQ/ZAQavailable.png"), set + QStringLiteral("TLENavailable.png"));
    PutPicture(QStringLiteral("setZAQ/ZAQavailable.png"), userSet + QStringLiteral("TLENavailable.png"));
    PutPicture(QStringLiteral("iconNotOnList.png"), set + QStringLiteral("TLENnol.png"));
    PutPicture(QStringLiteral("iconMessage.png"), set + QStringLiteral("TLENdesc.png"));

    // The request asks for statuses 7 and 1 and overlays 5 and 1 from the theme folders, with file
    // names made of the prefix and the status or overlay name.
    TlenSetRequest request;
    // 0 answers a newly built set; an existing set answers 1, as the next test shows.
    EXPECT_EQ(CallLoadIS(&request.record), 0);

    CIconSet* tlen = store->FindIconSet(QStringLiteral("TLEN/Icon"));
    ASSERT_NE(tlen, nullptr);
    // Status images are named after the set id, and overlays after the prefix with "/Overlay/",
    // each in the order the codes were asked.
    EXPECT_EQ(NamesOf(tlen->statusImages),
              (QStringList{QStringLiteral("TLEN/Icon/unavailable"), QStringLiteral("TLEN/Icon/available")}));
    EXPECT_EQ(NamesOf(tlen->overlayImages),
              (QStringList{QStringLiteral("TLEN/Overlay/nol"), QStringLiteral("TLEN/Overlay/desc")}));
    EXPECT_EQ(tlen->statusMap, (std::vector<std::pair<int32_t, int32_t>>{{7, 0}, {1, 1}}));
    EXPECT_EQ(tlen->overlayMap, (std::vector<std::pair<int32_t, int32_t>>{{5, 0}, {1, 1}}));
    EXPECT_EQ(tlen->currentStatus, 0);
    EXPECT_EQ(tlen->currentOverlay, -1);
    EXPECT_EQ(tlen->placement, 2);
    // Available comes from the profile's user theme set folder and unavailable from the program
    // theme, since each file is tried in the user theme first.
    EXPECT_EQ(tlen->ImageForStatus(1)->source, userSet + QStringLiteral("TLENavailable.png"));
    EXPECT_EQ(tlen->ImageForStatus(7)->source, set + QStringLiteral("TLENunavailable.png"));
    EXPECT_EQ(tlen->ImageForOverlay(1)->name, QStringLiteral("TLEN/Overlay/desc"));
    // A status that was not asked for has no pair, so the lookup gives null.
    EXPECT_EQ(tlen->ImageForStatus(4), nullptr);
    EXPECT_TRUE(errorBoxes.isEmpty());
}

TEST_F(ImageStore, IconSetWithAMissingFileLacksThatStatusAndAnExistingSetIsNotRebuilt)
{
    const QString set = ProgramDir() + QStringLiteral("theme/setTLEN/");
    PutPicture(QStringLiteral("setZAQ/ZAQavailable.png"), set + QStringLiteral("TLENavailable.png"));
    PutPicture(QStringLiteral("iconMessage.png"), set + QStringLiteral("TLENdesc.png"));

    TlenSetRequest request;
    // Missing files are reported and skipped, so available lands at index 0 of the status images
    // and desc at index 0 of the overlays.
    EXPECT_EQ(CallLoadIS(&request.record), 0);
    CIconSet* tlen = store->FindIconSet(QStringLiteral("TLEN/Icon"));
    ASSERT_NE(tlen, nullptr);
    EXPECT_EQ(tlen->statusMap, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    EXPECT_EQ(tlen->overlayMap, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    // One box per missing file, statuses before overlays.
    EXPECT_EQ(errorBoxes.size(), 2);
    EXPECT_TRUE(errorBoxes.value(0).endsWith(QStringLiteral("Plik: TLENunavailable.png")));
    EXPECT_TRUE(errorBoxes.value(1).endsWith(QStringLiteral("Plik: TLENnol.png")));

    errorBoxes.clear();
    // A set id that is already present answers 1 without touching the set or reading any file.
    EXPECT_EQ(CallLoadIS(&request.record), 1);
    EXPECT_TRUE(errorBoxes.isEmpty());
    EXPECT_EQ(store->FindIconSet(QStringLiteral("TLEN/Icon")), tlen);
}

TEST_F(ImageStore, IconSetWithoutThemeFlagReadsOnlyTheGivenFolder)
{
    const QString folder = ProfileDir() + QStringLiteral("plugin/");
    PutPicture(QStringLiteral("setZAQ/ZAQavailable.png"), folder + QStringLiteral("TLENavailable.png"));
    PutPicture(QStringLiteral("setZAQ/ZAQunavailable.png"),
               ProgramDir() + QStringLiteral("theme/setTLEN/TLENunavailable.png"));

    TlenSetRequest request;
    // Without the theme flag only the record's folder is read, so the program theme's unavailable
    // picture is not used and is reported missing.
    request.record.flags = 0;
    request.record.folder = reinterpret_cast<const char16_t*>(folder.utf16());
    // No overlays are asked for.
    request.record.overlayCount = 0;
    EXPECT_EQ(CallLoadIS(&request.record), 0);
    EXPECT_EQ(NamesOf(store->FindIconSet(QStringLiteral("TLEN/Icon"))->statusImages),
              QStringList{QStringLiteral("TLEN/Icon/available")});
    EXPECT_EQ(errorBoxes.size(), 1);

    // A null record answers 0.
    EXPECT_EQ(CallLoadIS(nullptr), 0);
}

TEST_F(ImageStore, DecorationSetsTakeImagesByIndexAndDuplicatesAreNotChecked)
{
    PutPicture(QStringLiteral("iconGroupClosed.png"), ProfileDir() + QStringLiteral("closed.png"));
    ASSERT_EQ(store->LoadImageFile(ProfileDir(), QString(), QStringLiteral("closed.png"), QStringLiteral("Closed")), 0);

    // AddIconSet starts a decoration set at currentStatus 0 with no overlay.
    CIconSet* first = store->AddIconSet(QStringLiteral("IC/Test"), 2, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->currentStatus, 0);
    EXPECT_EQ(first->currentOverlay, -1);
    EXPECT_EQ(first->placement, 2);
    EXPECT_EQ(store->AddIconSet(QStringLiteral("IC/Test"), 1, nullptr), first);

    // Adding an image needs both the set and the image to exist; a success appends to statusImages
    // without adding a code pair.
    EXPECT_EQ(store->AddImageToIconSet(QStringLiteral("IC/Test"), QStringLiteral("Closed")), 1);
    EXPECT_EQ(store->AddImageToIconSet(QStringLiteral("IC/Test"), QStringLiteral("Unknown")), 0);
    EXPECT_EQ(store->AddImageToIconSet(QStringLiteral("IC/Unknown"), QStringLiteral("Closed")), 0);
    EXPECT_EQ(NamesOf(first->statusImages), QStringList{QStringLiteral("Closed")});
    EXPECT_TRUE(first->statusMap.empty());

    // Copying a set copies its fields, so changing the copy leaves the stored set alone, while
    // both share the same image pointers.
    CIconSet copy = *first;
    copy.currentStatus = 5;
    EXPECT_EQ(first->currentStatus, 0) << "items keep copies of sets";
}

TEST_F(ImageStore, ServicesGoWithTheStore)
{
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_GRAPH_LOAD), 1);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_GRAPH_LOAD_IS), 1);
    // Destroying the store removes both services it registered.
    store.reset();
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_GRAPH_LOAD), 0);
    EXPECT_EQ(g_pFunctionManager->ServiceExists(ZAQ_SERVICE_GRAPH_LOAD_IS), 0);
}

// Plug-ins report transfers and load images from their own threads while the user-interface thread adds sets: the
// lists grow under the store's lock and another thread reads a copy taken under it.
TEST_F(ImageStore, SetsAreCopiedSafelyWhileAnotherThreadAddsSetsAndImages)
{
    PutPicture(QStringLiteral("iconOpen.png"), ProfileDir() + QStringLiteral("open.png"));
    ASSERT_EQ(store->LoadImageFile(ProfileDir(), QString(), QStringLiteral("open.png"), QStringLiteral("IC/Open")), 0);
    store->AddIconSet(QStringLiteral("IC/Open"), 2, nullptr);

    // While this thread copies the set, the other thread adds 2000 sets, 2000 images to the
    // IC/Open set and 2000 file entries.
    auto adder = OnOtherThread([&] {
        for (int i = 0; i < 2000; ++i) {
            const QString name = QStringLiteral("Set/%1").arg(i);
            store->AddIconSet(name, 1, nullptr);
            store->AddImageToIconSet(QStringLiteral("IC/Open"), QStringLiteral("IC/Open"));
            store->LoadImageFile(ProfileDir(), QString(), QStringLiteral("open.png"), name);
        }
    });
    // The loop ends when the other thread ends or when the time runs out.
    const QDeadlineTimer deadline(std::chrono::seconds(60));
    size_t copies = 0;
    size_t lastImages = 0;
    bool setAlwaysThere = true;
    while (!adder.Ended() && !deadline.hasExpired()) {
        const std::optional<CIconSet> copy = store->CopyIconSet(QStringLiteral("IC/Open"));
        setAlwaysThere = setAlwaysThere && copy.has_value();
        if (!copy)
            continue;
        EXPECT_GE(copy->statusImages.size(), lastImages) << "a copy never sees the set shrink";
        lastImages = copy->statusImages.size();
        ++copies;
    }
    ASSERT_TRUE(adder.Ended()) << "the other thread did not add its 2000 sets within 60 s";
    adder.get();
    EXPECT_TRUE(setAlwaysThere) << "every copy finds the set";
    EXPECT_GT(copies, 0u);
    // The set had no images before the thread ran, so 2000 appends give exactly 2000.
    EXPECT_EQ(store->CopyIconSet(QStringLiteral("IC/Open"))->statusImages.size(), 2000u);
    // An unknown name gives an empty optional, not a copy.
    EXPECT_FALSE(store->CopyIconSet(QStringLiteral("IC/None")).has_value());
    EXPECT_NE(store->FindImage(QStringLiteral("Set/1999")), nullptr);
}
