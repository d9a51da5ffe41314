// The skin manager over skins written into the bundle's and the user's "Skins" folders:
// which skins it lists, what a pack shows, the header taken from the compiled cache, the
// application's questions it answers, and the load it defers to the idle loop.
#include "ui/windows/tests/AppTestSupport.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/archives/FResourceArchive.h"
#include "persistence/files/FPath.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UGraphicFileHandler.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/FSkinManager.h"
#include "ui/skin/UICompiledSkin.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UCursor.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace lumetra::testing {

// Writes a skin's XML (and a 16 x 12 preview picture when asked) into the folder.
void writeSkin(const std::filesystem::path& folder, const std::string& header, bool preview = false)
{
    // An output stream does not create folders, so this must come first. It accepts a folder that
    // exists already, and a second call for the same skin then simply replaces its skin.xml.
    std::filesystem::create_directories(folder);
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk when a scan or load follows. The header goes in as raw XML. The empty "Probe" template
    // is there to be looked up after a load.
    std::ofstream(folder / "skin.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skin><header>" << header
                                       << "</header><templates><template name=\"Probe\" rect=\"0,0,10,10\"/>"
                                          "</templates></skin>\n";
    if (!preview)
        return;
    auto* bitmap = new UDIBitmap(UPoint(16, 12), 32);
    bitmap->fillColor(UColor(uint32_t(0x3366CC)));
    // The picture is encoded in memory and its bytes are then copied to the file in binary mode.
    // The bitmap's own reference is dropped once it is encoded.
    FMemoryStream stream;
    PngFileHandler png;
    EXPECT_TRUE(png.write(bitmap, &stream));
    bitmap->release();
    std::ofstream(folder / "preview.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(stream.getBuffer()), std::streamsize(stream.getSize()));
}

// Builds one header entry. Neither argument is escaped, so a quote, an ampersand or an angle
// bracket in the value would break the XML.
std::string info(const char* name, const char* value)
{
    return std::string("<info name=\"") + name + "\" value=\"" + value + "\"/>";
}

namespace {

// Fixture for the manager tests. It only works out where the two skin folders lie. Each test
// writes its skins first and then creates the application's manager itself, because the scan reads
// what is on disk at that moment.
class SkinManagerTest : public AppTest {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    SkinManagerTest()
    {
        UTranslator::instance().resetForTesting("us");
        bundleSkins = folders.root() / "bundle/lumetra/Contents/Skins";
        userSkins = folders.root() / "data/Lumetra/Skins";
    }
    ~SkinManagerTest() override
    {
        // The manager, wizard, cursors and translator are shared by the whole process, so they are
        // reset here to keep one test's skins out of the next. A test's TestApplication is a local
        // that has gone by now and took the manager with it, so this call normally finds no
        // instance.
        FSkinManager::deleteInstance();
        UIWizard::resetForTests();
        UCursor::releaseAll();
        UTranslator::instance().resetForTesting();
    }
    void makeScheme()
    {
        // One scheme fills all three slots. The local reference is released because the slots keep
        // the scheme alive from here on.
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
    }
    std::vector<std::string> listed(FSkinManager* manager)
    {
        // The list arrives with a reference that belongs to the caller, so its strings are copied
        // out before it is released.
        UStringListValue* list = manager->makeSkinList();
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->countStrings(); ++i)
            out.push_back(list->getStringAt(i));
        list->release();
        return out;
    }
    // Skins in both folders: two of this application, one of another, one whose name
    // differs only in case, one that is no skin at all.
    void writeSkins()
    {
        writeSkin(bundleSkins / "Dark", info("Skin-Name", "Dark") + info("Application", "Lumetra") +
                                            info("Author", "Ånna Öberg") + info("Contact", "mailto:anna@example.org") +
                                            "<bitmap name=\"Preview-Bitmap\" path=\"preview.png\"/>",
                  true);
        // This skin lies two levels down, under a folder name outside ASCII, so it is listed only
        // if the scan descends into subfolders and keeps such names intact.
        writeSkin(userSkins / "Ünïcode Hell/deeper", info("Skin-Name", "Hell") + info("Application", "Lumetra"));
        writeSkin(userSkins / "Theirs", info("Skin-Name", "Theirs") + info("Application", "Other App"));
        writeSkin(userSkins / "Lower", info("Skin-Name", "Lower") + info("Application", "lumetra"));
        std::ofstream(userSkins / "notes.txt") << "not a skin";
        std::filesystem::create_directories(userSkins / "Broken");
        // The text stops inside the header, so no application name can be read from it and the
        // file must not be counted.
        std::ofstream(userSkins / "Broken/skin.xml") << "<skin><header>";
    }

    std::filesystem::path bundleSkins;
    std::filesystem::path userSkins;
};

TEST_F(SkinManagerTest, ScanListsEachSkinOfThisApplicationOnce)
{
    TestApplication app;
    makeScheme();
    writeSkins();
    FSkinManager* manager = FSkinManager::createInstance();
    ASSERT_EQ(manager, FSkinManager::getInstance());
    // Only "Dark" and "Hell" name this application exactly. "Theirs", "Lower", "Broken" and
    // notes.txt drop out, which leaves 2. The result is the number of packs listed, not of packs
    // newly found, so the second scan adds none and still answers 2.
    EXPECT_EQ(manager->scanSkins(), 2);
    EXPECT_EQ(manager->scanSkins(), 2) << "a second scan lists nothing twice";
    const std::vector<std::string> texts = listed(manager);
    ASSERT_EQ(texts.size(), 2u);
    // An entry is the skin's name, a dash and the file's name. The positions in this list are also
    // the indexes that getPack takes.
    EXPECT_EQ(texts[0], "Dark - skin.xml");
    EXPECT_EQ(texts[1], "Hell - skin.xml");

    FSkinPack* dark = manager->getPack(0);
    ASSERT_NE(dark, nullptr);
    EXPECT_STREQ(dark->author.text(), "Ånna Öberg");
    EXPECT_STREQ(dark->contact.text(), "mailto:anna@example.org");
    ASSERT_NE(dark->getPreview(), nullptr);
    EXPECT_EQ(dark->getPreview()->getWidth(), 16);
    // "Hell" was written without a picture, so its pack answers null. With two packs the valid
    // indexes are 0 and 1, and the indexes just outside on either side answer null as well.
    EXPECT_EQ(manager->getPack(1)->getPreview(), nullptr);
    EXPECT_EQ(manager->getPack(-1), nullptr);
    EXPECT_EQ(manager->getPack(2), nullptr);

    // The application's questions.
    const FNPath theirs((userSkins / "Theirs/skin.xml").c_str(), kPathFile);
    const FNPath hell((userSkins / "Ünïcode Hell/deeper/skin.xml").c_str(), kPathFile);
    FNPath copy(theirs);
    EXPECT_FALSE(manager->isValidSkin(&copy));
    EXPECT_FALSE(manager->isKnownSkin(&copy));
    // The refusal must also leave the list alone, which the count of 2 further down confirms.
    EXPECT_FALSE(manager->addSkinFile(&copy));
    copy = hell;
    EXPECT_TRUE(manager->isKnownSkin(&copy));
    EXPECT_TRUE(manager->isValidSkin(&copy));
    FPath virtualPath("skin.xml", "/Dark/");
    EXPECT_FALSE(manager->addSkinFile(&virtualPath)) << "only native paths are read";
    EXPECT_EQ(manager->countPacks(), 2);

    // Packs are equal by path (the native path's comparison), any other object by identity.
    FSkinPack a(&hell), b(&hell), c(&theirs);
    EXPECT_TRUE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(&c));
    // The variable holds the same path as the pack at this point, but it is a path and not a pack,
    // so the comparison falls back to identity and fails.
    EXPECT_FALSE(a.isEqual(&copy));
    EXPECT_TRUE(std::filesystem::is_directory(userSkins));
}

TEST_F(SkinManagerTest, AnArchiveSkinIsListed)
{
    TestApplication app;
    makeScheme();
    const std::filesystem::path staging = folders.root() / "staging";
    // The staging folder lies outside both skin folders, so the loose skin.xml is not scanned and
    // the one pack found can only come from the archive.
    writeSkin(staging, info("Skin-Name", "Packed") + info("Application", "Lumetra"));
    // No skin has been written to the user's folder in this test, so it has to be made before the
    // archive can be created in it.
    std::filesystem::create_directories(userSkins);
    {
        FNPath folder(staging.c_str(), kPathFolder);
        FNPath file((userSkins / "packed.brf").c_str(), kPathFile);
        FResourceArchive archive(file);
        ASSERT_TRUE(archive.createFromFolder(&folder, FResourceArchive::kIncludeSubfolders, nullptr));
        archive.close();
    }
    FSkinManager* manager = FSkinManager::createInstance();
    EXPECT_EQ(manager->scanSkins(), 1);
    // The entry shows the archive's file name, not the skin.xml packed inside it.
    EXPECT_EQ(listed(manager), std::vector<std::string>{"Packed - packed.brf"});
}

void setTime(const std::string& path, time_t seconds)
{
    // The first entry is the access time and the second the modification time. The nanoseconds are
    // zero, so two files given the same second compare as exactly equal.
    struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST_F(SkinManagerTest, TheHeaderComesFromACurrentCache)
{
    TestApplication app;
    makeScheme();
    const std::filesystem::path skin = userSkins / "Cached/skin.xml";
    writeSkin(skin.parent_path(), info("Skin-Name", "Cached") + info("Application", "Lumetra"));
    // Loading the skin writes its cache; the XML then names another application at the
    // cache's second, so only a cache that is used lists it.
    ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(skin.c_str(), kPathFile)));
    writeSkin(skin.parent_path(), info("Skin-Name", "Changed") + info("Application", "Other App"));
    // The path of the cache file comes with a reference that the test releases at its end.
    FNPath* cache = compiledSkinFile(FNPath(skin.c_str(), kPathFile));
    setTime(skin, 7000);
    // Equal times count as current: with both files at 7000 the cache is used and the old name
    // "Cached" is listed. Rewriting the XML moved its time forward, so both times have to be set
    // by hand.
    setTime(cache->nativePath(), 7000);
    FSkinManager* manager = FSkinManager::createInstance();
    EXPECT_EQ(manager->scanSkins(), 1);
    EXPECT_EQ(listed(manager), std::vector<std::string>{"Cached - skin.xml"});
    // The manager is replaced so that the next count starts from an empty list and cannot include
    // the pack found through the cache.
    FSkinManager::deleteInstance();
    // One second older than the skin: the XML is parsed.
    setTime(cache->nativePath(), 6999);
    manager = FSkinManager::createInstance();
    EXPECT_EQ(manager->scanSkins(), 0);
    cache->release();
}

TEST_F(SkinManagerTest, AChosenSkinLoadsFromTheIdleLoop)
{
    TestApplication app;
    makeScheme();
    writeSkins();
    UIWizard::instance();
    FSkinManager* manager = FSkinManager::createInstance();
    ASSERT_EQ(manager->scanSkins(), 2);
    EXPECT_EQ(manager->getCurrent(), nullptr);

    // A tag beyond the list posts nothing.
    FMessage beyond(static_cast<uint32_t>(UController::kMenuCommandMessage));
    // The tag is an index into the packs. With two packs, 2 is the first one out of range: the
    // message still counts as handled, but nothing is posted.
    beyond.setInt("Tag", 2);
    EXPECT_TRUE(manager->handleMessage(&beyond));
    EXPECT_FALSE(FMessenger::getMessenger()->isPosted(manager));

    FMessage choose(static_cast<uint32_t>(UController::kMenuCommandMessage));
    choose.setInt("Tag", 1);
    EXPECT_TRUE(manager->handleMessage(&choose));
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(manager));
    EXPECT_EQ(manager->getCurrent(), nullptr) << "nothing loads before the idle loop";
    // The loop is bounded, so a manager that stays posted fails the next check instead of hanging
    // the test.
    for (int i = 0; i < 100 && FMessenger::getMessenger()->isPosted(manager); ++i)
        app.getController()->runOnce();
    EXPECT_FALSE(FMessenger::getMessenger()->isPosted(manager));
    ASSERT_EQ(manager->getCurrent(), manager->getPack(1));
    UStringListValue* list = manager->makeSkinList();
    // The list's value is the index of the current pack, so a menu built from it marks the loaded
    // skin.
    EXPECT_EQ(list->getValue(), 1);
    list->release();
    // "Probe" stands in each skin that writeSkin makes, so finding it shows that the wizard holds
    // the loaded description and not merely that the manager marked a pack.
    EXPECT_NE(UIWizard::instance().getDescription()->findViewDescription("Probe"), nullptr);

    // A skin of another application is refused by the application's loader, with its alert.
    EXPECT_FALSE(app.loadSkin(FNPath((userSkins / "Theirs/skin.xml").c_str(), kPathFile)));
    EXPECT_EQ(manager->getCurrent(), manager->getPack(1));
    // A skin loaded from elsewhere joins the list and becomes current.
    writeSkin(folders.root() / "elsewhere", info("Skin-Name", "Far") + info("Application", "Lumetra"));
    EXPECT_TRUE(app.loadSkin(FNPath((folders.root() / "elsewhere/skin.xml").c_str(), kPathFile)));
    EXPECT_EQ(manager->countPacks(), 3);
    EXPECT_EQ(manager->getCurrent(), manager->getPack(2));
    EXPECT_STREQ(manager->getCurrent()->name.text(), "Far");

    // "loadSkin" itself answers false.
    FMessage load("loadSkin");
    EXPECT_FALSE(manager->handleMessage(&load));
}

TEST_F(SkinManagerTest, TheApplicationDeletesTheManager)
{
    {
        TestApplication app;
        // Creating the manager fills in the application's skin services. When the application goes
        // at the end of this block they must be cleared along with the manager, or they would lead
        // to a deleted object.
        FSkinManager::createInstance();
        EXPECT_NE(UApplication::getSkinServices().isKnownSkin, nullptr);
    }
    EXPECT_EQ(FSkinManager::getInstance(), nullptr);
    EXPECT_EQ(UApplication::getSkinServices().isKnownSkin, nullptr);
    EXPECT_EQ(UApplication::getSkinServices().deleteSkinManager, nullptr);
}

} // namespace
} // namespace lumetra::testing
