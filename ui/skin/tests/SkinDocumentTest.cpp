// The skin document's file access: every lookup over a skin folder the test writes, read
// once from the folder and once from the same folder packed into a resource archive.
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "persistence/files/FPath.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FVFileSystem.h"
#include "persistence/streams/FStream.h"
#include "platform/raster/PixelMap.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UDIBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIDescriptionParser.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tests/SkinFolder.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UView.h"
#include "ui/windows/UWindowShape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The mask drops the top byte of the packed colour, so comparisons cover the low 24 bits and leave
// alpha out. The bitmap is dereferenced unchecked, so a caller tests it for null first.
uint32_t rgbAt(UBitmap* bitmap, int x, int y) { return bitmap->getPixels()->color(x, y).packed() & 0xFFFFFF; }

// Every pixel of the bitmap equals the image's pixels from (dx, dy) on.
void expectPixels(UBitmap* bitmap, const SkinImage& image, int dx, int dy, int width, int height)
{
    // A failed ASSERT returns from this helper alone and the calling test carries on. The size
    // checks come before the loop so that it reads inside the bitmap's bounds.
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(bitmap->getWidth(), width);
    ASSERT_EQ(bitmap->getHeight(), height);
    int wrong = 0;
    // Mismatches are counted and reported once after the loop, so a wholly wrong bitmap gives one
    // failure naming the image file instead of one per pixel.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            wrong += rgbAt(bitmap, x, y) != imagePixel(image, dx + x, dy + y);
    EXPECT_EQ(wrong, 0) << image.file;
}

// Fixture for the tests below. googletest builds a new instance for each test, so each one starts
// with its own SkinFolder and may add or overwrite files in it before opening it. The translator,
// the wizard and the cursors are reached through static calls and outlive a test, so SetUp and
// TearDown put them back.
class SkinDocument : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    // German is the language under test: the translation files hold de entries, and a text without
    // one comes back as its own key.
    void SetUp() override { UTranslator::instance().resetForTesting("de"); }
    void TearDown() override
    {
        // Symbols, an installed description or replaced cursors left by one test would otherwise
        // change what the next one finds.
        UTranslator::instance().resetForTesting();
        UIWizard::resetForTests();
        UCursor::releaseAll();
    }

    SkinFolder skin;
};

// The answers of every lookup that the folder and its archive must give alike.
void checkLookups(FFileSystem* source, const char* what)
{
    // The same assertions run for two sources, and the trace adds "folder" or "archive" to a
    // failure so the two passes can be told apart.
    SCOPED_TRACE(what);
    UIDescription* d = SkinFolder::load(source);
    ASSERT_NE(d, nullptr);

    // A keyed bitmap: depth 24 asked, the element's alpha kept, the mask colour its key
    // whatever the flag says.
    UBitmap* panel = d->findBitmap("Panel", false);
    expectPixels(panel, kPanelImage, 0, 0, kPanelImage.width, kPanelImage.height);
    ASSERT_NE(dynamic_cast<UDIBitmap*>(panel), nullptr);
    EXPECT_EQ(static_cast<UDIBitmap*>(panel)->alpha, 0x80);
    // The second call passes the other flag value and must still return the same object, so the
    // flag does not lead to a second bitmap.
    EXPECT_EQ(d->findBitmap("Panel", true), panel) << "made once";
    EXPECT_EQ(panel->getTransparentColor(), nullptr) << "no mask colour";
    UBitmap* keyed = d->findBitmap("Keyed", false);
    expectPixels(keyed, kKeyedImage, 0, 0, kKeyedImage.width, kKeyedImage.height);
    ASSERT_NE(keyed->getTransparentColor(), nullptr);
    EXPECT_EQ(keyed->getTransparentColor()->getRGB() & 0xFFFFFF, kKeyColour);
    EXPECT_EQ(static_cast<UDIBitmap*>(keyed)->alpha, -1);
    EXPECT_EQ(d->findBitmap("Absolute", true)->getWidth(), kPanelImage.width) << "from the source's root";

    // A section whose file is a file of the skin is cut from that file, not from the
    // bitmap element of that name; otherwise from the element.
    expectPixels(d->findBitmap("Cut", true), kPanelImage, kCutRect.left, kCutRect.top, kCutRect.getWidth(),
                 kCutRect.getHeight());
    // An element of the skin bears the panel file's path as its name. Asked for by name, it gives
    // the other image, while "Cut" above shows the panel's pixels. The two images differ, so a
    // section that picked the wrong one of the two would fail.
    expectPixels(d->findBitmap("images/panel.png", true), kOtherImage, 0, 0, kOtherImage.width, kOtherImage.height);
    expectPixels(d->findBitmap("FromElement", true), kPanelImage, kFromElementRect.left, kFromElementRect.top,
                 kFromElementRect.getWidth(), kFromElementRect.getHeight());
    // Following the names would never end, so the lookup has to give up and answer null.
    EXPECT_EQ(d->findBitmap("Loop1", true), nullptr) << "sections naming each other";

    // The film strip: five frames of the file, the default frame selected.
    auto* strip = dynamic_cast<UFilmStrip*>(d->findBitmap("Strip", true));
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->getFrameCount(), kStripFrames);
    // Frames count from zero, so 1 is the second frame.
    EXPECT_EQ(strip->getFrame(), 1);
    EXPECT_EQ(strip->getFrameHeight(), kStripImage.height / kStripFrames);
    URect frame;
    strip->getFrameRect(frame, 3);
    // Frames are stacked downwards. With a frame height of 8, frame 3 starts at 3 * 8 = 24 and
    // ends at 32, across the full width of 10.
    EXPECT_EQ(frame, URect(0, 24, 10, 32));
    expectPixels(strip->getSource(), kStripImage, 0, 0, kStripImage.width, kStripImage.height);

    // A collection of the bitmaps that load, in order; each keeps its element's too.
    UBitmapCollection* states = d->getCollection("States");
    ASSERT_NE(states, nullptr);
    ASSERT_EQ(states->getCount(), 2);
    expectPixels(states->getBitmap(0), kState0Image, 0, 0, 6, 6);
    expectPixels(states->getBitmap(1), kState1Image, 0, 0, 6, 6);
    EXPECT_EQ(d->getCollection("States"), states);
    // The name exists, but as a bitmap. A lookup for one kind does not answer with an element of
    // another.
    EXPECT_EQ(d->getCollection("Panel"), nullptr);

    // Cursors: the skin's first, then the standard one of the name; a file that is not a
    // cursor gives none.
    UCursor* grab = d->getCursor("Grab");
    ASSERT_NE(grab, nullptr);
    ASSERT_TRUE(grab->hasHandle());
    EXPECT_EQ(grab->getHandle()->data[0], 0x8000);
    EXPECT_EQ(grab->getHandle()->hotSpot, raster::pt(3, 4));
    UCursor* watch = d->getCursor("wait");
    ASSERT_NE(watch, nullptr);
    EXPECT_NE(watch, grab) << "one cursor per element";
    // getNamedCursor hands out a reference that the caller releases, unlike the description's
    // getCursor, whose results are not released here. The skin defines its own "wait", so the two
    // pointers differ. For "arrow" below they are equal, because the lookup fell through to the
    // standard cursor.
    UCursor* standard = UCursor::getNamedCursor("wait");
    EXPECT_NE(watch, standard);
    standard->release();
    UCursor* arrow = UCursor::getNamedCursor("arrow");
    EXPECT_EQ(d->getCursor("arrow"), arrow);
    arrow->release();
    EXPECT_EQ(d->getCursor("Broken"), nullptr);
    EXPECT_EQ(d->getCursor("NoSuchCursor"), nullptr);

    // The shape: only areas whose bitmap has a mask colour.
    UCompositeWindowShape* shape = d->getShape("Outline");
    ASSERT_NE(shape, nullptr);
    ASSERT_EQ(shape->getFrameView()->getChildCount(), 1);
    UView* area = shape->getFrameView()->getFirstChild();
    EXPECT_EQ(area->getSizeMode(), uint32_t(UView::kAttachRight)) << "the area's attachment";
    EXPECT_EQ(d->getShape("Outline"), shape);
    EXPECT_EQ(d->getShape("Empty"), nullptr);

    // Nothing outside the skin: parent parts are refused wherever they appear.
    EXPECT_EQ(d->findBitmap("Outside", true), nullptr);
    EXPECT_EQ(d->getCursor("Escape"), nullptr);
    EXPECT_EQ(d->findBitmap("NotAnImage", true), nullptr);
    EXPECT_EQ(d->findBitmap("", true), nullptr);

    expectPixels(d->getPreviewBitmap(), kPreviewImage, 0, 0, kPreviewImage.width, kPreviewImage.height);
    CmStr value;
    // The preview entry in the header serves two lookups: as a bitmap it gives the image, as a
    // header value it gives the path text.
    ASSERT_TRUE(d->getHeaderValue("Preview-Bitmap", value));
    EXPECT_STREQ(value.text(), "images/preview.png");

    // Includes whose condition holds, inside the skin; translations loaded from the source.
    std::vector<FPath> includes;
    ASSERT_EQ(d->collectIncludes(includes), 1);
    EXPECT_STREQ(includes[0].fullPath().text(), "/parts/more.xml");
    // Defining the symbol makes the condition of the second include true, so the count goes from 1
    // to 2.
    UIWizard::instance().addSymbol("NoSuchSymbol");
    // Emptied so that the count and the indexes below belong to the second call alone.
    includes.clear();
    EXPECT_EQ(d->collectIncludes(includes), 2);
    EXPECT_STREQ(includes[1].fullPath().text(), "/parts/never.xml");
    // Checked before the translations element is added: with nothing loaded, translate returns the
    // key. The German text below therefore comes from loadTranslations. The path added next is
    // written with a backslash and still has to find the file.
    EXPECT_STREQ(UTranslator::instance().translate("Skin Mixer"), "Skin Mixer");
    addTranslationsElement(d, "lang\\de.xml");
    d->loadTranslations();
    EXPECT_STREQ(UTranslator::instance().translate("Skin Mixer"), "Skin-Mischpult");
    // The function runs twice in one test, so it undoes its own effects. A loaded translation
    // would break the untranslated check of the second pass, and a symbol left defined would make
    // its first include count 2 instead of 1.
    d->release();
    UTranslator::instance().resetForTesting("de");
    UIWizard::resetForTests();
}

TEST_F(SkinDocument, EveryLookupAnswersAlikeFromTheFolderAndItsArchive)
{
    // The file lies beside the skin folder, not in it. Its presence is confirmed first, so that a
    // lookup which fails to reach it cannot be explained by a missing file.
    ASSERT_TRUE(std::filesystem::exists(skin.temp / "secret.png"));
    FFileSystem* folder = skin.openFolder();
    FFileSystem* archive = skin.openArchive();
    ASSERT_TRUE(folder->isValid());
    ASSERT_TRUE(archive->isValid()) << "the archive mounts";
    checkLookups(folder, "folder");
    checkLookups(archive, "archive");
    folder->release();
    archive->release();
}

TEST_F(SkinDocument, PathsResolveFromTheSkinFileInsideTheSource)
{
    UIDescription d;
    FPath at("more.xml", "/parts/", kPathFile);
    // Resolving a path needs just the path of the skin file, not a source. Relative names start
    // from its folder, /parts/.
    d.setSource(nullptr, &at);
    struct Case {
        const char* file;
        const char* path; // null: refused
    };
    // Parent parts are refused outright, not resolved: "../a.png" from /parts/ would give /a.png,
    // still inside the source, and is refused all the same. Dots count only as a whole part, so
    // "a..b" passes. Doubled slashes collapse into one, and "" and "/" name no file.
    const Case cases[] = {
        {"a.png", "/parts/a.png"},       {"/a.png", "/a.png"},     {"x/y.png", "/parts/x/y.png"},
        {"x//y.png", "/parts/x/y.png"}, {"../a.png", nullptr},     {"x/../../a", nullptr},
        {"./a.png", nullptr},           {"/..", nullptr},          {"", nullptr},
        {"/", nullptr},                 {"a..b/c.png", "/parts/a..b/c.png"},
    };
    for (const Case& c : cases) {
        FPath out;
        EXPECT_EQ(d.makeSourcePath(c.file, out), c.path != nullptr) << c.file;
        if (c.path) {
            EXPECT_STREQ(out.fullPath().text(), c.path) << c.file;
        }
    }
    // The native file system is turned down as a source, which leaves the description without one.
    // An absolute native path then opens nothing.
    d.setSource(&FNFileSystem::getNativeFileSystem(), &at);
    EXPECT_EQ(d.getSource(), nullptr) << "skin paths never become native paths";
    FStream* none = d.openSourceFile(CmStr((skin.temp / "secret.png").c_str()));
    EXPECT_EQ(none, nullptr);
    UIDescription root;
    FPath resolved;
    ASSERT_TRUE(root.makeSourcePath("a/b.png", resolved));
    EXPECT_STREQ(resolved.fullPath().text(), "/a/b.png") << "without a path, from the root";
}

TEST_F(SkinDocument, WithoutASourceNothingIsReadAndAMissingFileIsTriedAgain)
{
    FFileSystem* folder = skin.openFolder();
    UIDescription* d = SkinFolder::load(folder);
    ASSERT_NE(d, nullptr);
    // The failed lookup must not be remembered, or the file written next would never be seen.
    EXPECT_EQ(d->findBitmap("Later", true), nullptr);
    // The new file shares the panel's seed, so its 3 by 2 pixels can be compared with the top left
    // corner of kPanelImage.
    skin.writeImage({kPanelImage.seed, 3, 2, "images/later.png"});
    expectPixels(d->findBitmap("Later", true), kPanelImage, 0, 0, 3, 2);

    // The same text without a source: every file lookup is empty.
    UIDescriptionParser parser(kSkinXml, int32_t(std::strlen(kSkinXml)));
    ASSERT_TRUE(parser.parse(nullptr));
    UIDescription* text = parser.takeDescription();
    EXPECT_EQ(text->findBitmap("Panel", true), nullptr);
    EXPECT_EQ(text->getCursor("Grab"), nullptr);
    EXPECT_EQ(text->getCollection("States"), nullptr);
    addTranslationsElement(text, "lang/de.xml");
    text->loadTranslations();
    // Preloading without a source has to pass quietly and must not record the bitmaps as missing,
    // since "Panel" is found once the source is set below.
    text->preloadResources();
    EXPECT_STREQ(UTranslator::instance().translate("Skin Mixer"), "Skin Mixer");
    // Given the source later, it reads.
    FPath path("skin.xml", "/", kPathFile);
    text->setSource(folder, &path);
    EXPECT_NE(text->findBitmap("Panel", true), nullptr);
    text->release();
    d->release();
    folder->release();
}

// An included file read from the source and merged: its templates and resources follow the
// including file's, which win a name both define; its header and scheme are dropped.
TEST_F(SkinDocument, IncludedFilesMergeBehindTheIncludingOne)
{
    // "Shared" and "Panel" are defined in both files with different contents, so the checks can
    // tell which definition won. "More" and "MoreBitmap" exist only here.
    writeFile(skin.temp / "skin/parts/more.xml",
              "<skin><header><info name='Skin-Name' value='Included'/></header>"
              "<scheme><color name='select' value='#010203'/></scheme>"
              "<templates><template name='More'/><template name='Shared' title='included'/></templates>"
              "<resources><bitmap name='MoreBitmap' path='images/s0.png'/>"
              "<bitmap name='Panel' path='images/other.png'/></resources></skin>");
    // The 7 characters of the closing skin tag are replaced by a templates block that ends with
    // the same tag, which appends the block to the end of the document.
    const std::string main = std::string(kSkinXml).replace(std::string(kSkinXml).find("</skin>"), 7,
                                                           "<templates><template name='Shared' title='main'/>"
                                                           "</templates></skin>");
    writeFile(skin.temp / "skin/skin.xml", main);
    FFileSystem* folder = skin.openFolder();
    UIDescription* d = SkinFolder::load(folder);
    ASSERT_NE(d, nullptr);
    std::vector<FPath> includes;
    ASSERT_EQ(d->collectIncludes(includes), 1);
    FStream* stream = folder->openFile(&includes[0], kOpenForReading);
    ASSERT_NE(stream, nullptr);
    UIDescription* included = nullptr;
    {
        UIDescriptionParser parser(stream);
        ASSERT_TRUE(parser.parse(nullptr));
        // takeDescription moves the result out of the parser, so it outlives the block and the
        // closed stream.
        included = parser.takeDescription();
    }
    folder->closeFile(stream);
    // Taken before the merge, because the included children are added to this same element.
    const int32_t resources = d->getRoot()->getResources()->getChildCount();
    d->merge(included); // releases it
    d->merge(nullptr);

    UIElement* templates = d->getRoot()->getTemplates();
    // Duplicates are kept, not dropped: one template of the including file plus two included ones
    // make 3, in the order Shared, More, Shared. A search by name meets the including file's entry
    // first. The two included bitmaps likewise raise the resource count by 2, although "Panel" was
    // already there.
    ASSERT_EQ(templates->getChildCount(), 3);
    EXPECT_STREQ(templates->getChild(1)->getName().text(), "More");
    EXPECT_STREQ(static_cast<UIViewElement*>(d->findViewDescription("Shared"))->title.text(), "main");
    ASSERT_EQ(d->getRoot()->getResources()->getChildCount(), resources + 2);
    expectPixels(d->findBitmap("MoreBitmap", true), kState0Image, 0, 0, 6, 6);
    expectPixels(d->findBitmap("Panel", true), kPanelImage, 0, 0, kPanelImage.width, kPanelImage.height);
    CmStr name;
    ASSERT_TRUE(d->getHeaderValue("Skin-Name", name));
    EXPECT_STREQ(name.text(), "Test Skin");
    UColor select;
    EXPECT_FALSE(d->getSchemeColor("select", select));
    d->release();
    folder->release();
}

// Sections cut from sections: a chain of kMaxSectionChain sections is cut, a longer one not.
TEST_F(SkinDocument, SectionChainsEndAtTheLimit)
{
    FFileSystem* folder = skin.openFolder();
    FPath path("skin.xml", "/", kPathFile);
    for (int32_t length : {UIDescription::kMaxSectionChain - 1, UIDescription::kMaxSectionChain,
                           UIDescription::kMaxSectionChain + 1}) {
        std::string xml = "<skin><resources><bitmap name='C0' path='images/panel.png'/>";
        // C0 is the whole panel, of width W, and each Ci is cut from the one before it. C(i-1) is
        // W + 1 - i wide, so a rectangle from 1 to that edge drops one column: C1 spans 1 to W and
        // is W - 1 wide, C2 spans 1 to W - 1 and is W - 2 wide.
        for (int32_t i = 1; i <= length; ++i)
            xml += "<section name='C" + std::to_string(i) + "' path='C" + std::to_string(i - 1) + "' rect='1,0," +
                   std::to_string(kPanelImage.width + 1 - i) + ",8'/>";
        xml += "</resources></skin>";
        UIDescriptionParser parser(xml.c_str(), int32_t(xml.size()));
        ASSERT_TRUE(parser.parse(nullptr));
        UIDescription* d = parser.takeDescription();
        // The text was parsed from memory, so the description has no source until this call, and
        // C0 could not read its file.
        d->setSource(folder, &path);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        UBitmap* cut = d->findBitmap(("C" + std::to_string(length)).c_str(), true);
#pragma GCC diagnostic pop
        if (length <= UIDescription::kMaxSectionChain) {
            // Each cut moves one pixel further into the panel.
            expectPixels(cut, kPanelImage, length, 0, kPanelImage.width - length, 8);
        } else {
            EXPECT_EQ(cut, nullptr) << length;
        }
        d->release();
    }
    folder->release();
}

TEST_F(SkinDocument, PreloadMakesCollectionsBitmapsCursorsAndThePreviewOnly)
{
    FFileSystem* folder = skin.openFolder();
    UIDescription* d = SkinFolder::load(folder);
    ASSERT_NE(d, nullptr);
    d->preloadResources();
    UISkinElement* root = d->getRoot();
    // Looks up the element itself. Going through findBitmap or getCursor would create the missing
    // object on demand and hide whether the preload had made it.
    auto element = [&](const char* name, int32_t kind) {
        return root->getResources()->findElement(name, kind, false);
    };
    EXPECT_NE(static_cast<UIBitmapElement*>(element("Panel", kSkinBitmap))->getBitmap(), nullptr);
    EXPECT_NE(static_cast<UICollectionElement*>(element("States", kSkinCollection))->getCollection(), nullptr);
    EXPECT_NE(static_cast<UICursorElement*>(element("Grab", kSkinCursor))->getCursor(), nullptr);
    EXPECT_NE(static_cast<UIBitmapElement*>(root->getHeader()->findElement("Preview-Bitmap", kSkinBitmap, false))
                  ->getBitmap(),
              nullptr);
    // Sections, film strips and shapes are left for their first lookup, so their elements are
    // still empty here.
    EXPECT_EQ(static_cast<UIBitmapElement*>(element("Cut", kSkinSection))->getBitmap(), nullptr);
    EXPECT_EQ(static_cast<UIBitmapElement*>(element("Strip", kSkinFilmStrip))->getBitmap(), nullptr);
    EXPECT_FALSE(static_cast<UIShapeElement*>(element("Outline", kSkinShape))->hasShape());
    d->release();
    folder->release();
}

TEST_F(SkinDocument, SchemeCursorsReplaceTheStandardOnesWhenTheDescriptionIsInstalled)
{
    // One cursor bears a standard name and has a good file, one bears a name that is not standard,
    // and one bears a standard name but its file does not exist.
    writeFile(skin.temp / "skin/scheme.xml",
              "<skin><scheme><cursor name='pointhand' path='cursors/grab.cur'/>"
              "<cursor name='NotStandard' path='cursors/grab.cur'/><cursor name='wait' path='none.cur'/>"
              "</scheme></skin>");
    FFileSystem* folder = skin.openFolder();
    FPath path("scheme.xml", "/", kPathFile);
    FStream* stream = folder->openFile(&path, kOpenForReading);
    ASSERT_NE(stream, nullptr);
    UIDescriptionParser parser(stream);
    ASSERT_TRUE(parser.parse(nullptr));
    folder->closeFile(stream);
    UIDescription* d = parser.takeDescription();
    d->setSource(folder, &path);
    // Fetched before the description is installed and held until after the comparison, so the
    // pointer still refers to a live cursor when the two are compared.
    UCursor* watchBefore = UCursor::getNamedCursor("wait");
    UIWizard::instance().setDescription(d);
    auto* hand = static_cast<UICursorElement*>(d->getRoot()->getScheme()->findElement("pointhand", kSkinCursor, false));
    ASSERT_NE(hand->getCursor(), nullptr);
    UCursor* shown = UCursor::getNamedCursor("pointhand");
    // The standard name now yields the very cursor object of the scheme element, not an equal
    // copy.
    EXPECT_EQ(shown, hand->getCursor());
    shown->release();
    UCursor* watchAfter = UCursor::getNamedCursor("wait");
    EXPECT_EQ(watchAfter, watchBefore) << "a file that does not open is skipped";
    watchAfter->release();
    watchBefore->release();
    d->release();
    folder->release();
}

// Translation files are read to the limit and no further.
TEST_F(SkinDocument, TranslationFilesAboveTheLimitArePassedOver)
{
    const int64_t limit = UIDescription::kMaxTranslationsSize;
    struct Case {
        int64_t size;
        const char* key;
        bool loaded;
    };
    // One byte below the limit and exactly at it are loaded, one byte above is not. Each file has
    // its own key, so the result shows which files were read.
    const Case cases[] = {{limit - 1, "Below", true}, {limit, "At", true}, {limit + 1, "Above", false}};
    std::vector<std::string> files;
    for (const Case& c : cases) {
        std::string doc = "<LanguageTable><language key=\"de\">Deutsch</language></LanguageTable>"
                          "<StringTable><String Key=\"" +
                          std::string(c.key) + "\"><de>Da</de></String></StringTable>";
        // Blanks after the last element bring the file to exactly c.size bytes without changing
        // its content. The subtraction relies on the text being shorter than that.
        doc.append(size_t(c.size) - doc.size(), ' ');
        writeFile(skin.temp / ("skin/big/" + std::string(c.key) + ".xml"), doc);
        files.push_back("big/" + std::string(c.key) + ".xml");
    }
    auto* d = new UIDescription;
    for (const std::string& file : files)
        addTranslationsElement(d, file.c_str());
    FFileSystem* folder = skin.openFolder();
    FPath path("skin.xml", "/", kPathFile);
    d->setSource(folder, &path);
    // The elements were added before the source was set. The files are opened only here, relative
    // to skin.xml at the root, so "big/At.xml" becomes /big/At.xml. A file passed over leaves its
    // key untranslated, and translate then returns "Above" itself.
    d->loadTranslations();
    for (const Case& c : cases)
        EXPECT_STREQ(UTranslator::instance().translate(c.key), c.loaded ? "Da" : c.key) << c.size;
    d->release();
    folder->release();
}

}} // namespace
} // namespace lumetra::testing
