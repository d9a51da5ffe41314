// The program's own skin: its description parses with what the program needs, every
// template name the code builds by a literal is in it, and the packed archive holds the
// pictures the build drew.
#include "ui/windows/tests/AppTestSupport.h"
#include "foundation/object/FInitializer.h"
#include "persistence/files/FPath.h"
#include "platform/raster/PixelMap.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/controls/UPopupSlider.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UFilmStrip.h"
#include "ui/draw/UResLoader.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/skin/tools/DefaultSkinArt.h"
#include "ui/windows/UCursor.h"
#include "ui/windows/UView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Answers null for whatever name it is asked, so a view built against it must come out with no
// value behind its controls.
class NoValues : public UDescriptionClient {
public:
    UValue* getValue(const char*) override { return nullptr; }
};

class DefaultSkin : public ::testing::Test {
protected:
    // A load writes the skin's cache into the data folder.
    testing::UserFolders folders_;
    static void SetUpTestSuite() { ASSERT_TRUE(FInitializer::runAll()); }
    void SetUp() override
    {
        // A scheme already in place is kept. Otherwise one new scheme fills all three slots, and
        // the release gives up the reference that came with new.
        if (!UScheme::getCurrentScheme()) {
            auto* scheme = new UScheme;
            UScheme::setSchemes(scheme, scheme, scheme);
            scheme->release();
        }
    }
    void TearDown() override
    {
        // The wizard is shared through instance(), so it is reset after each test, even one that
        // an ASSERT cut short. Without this the next test would start with the previous skin still
        // loaded.
        UIWizard::resetForTests();
        UCursor::releaseAll();
    }
    static bool load(const char* path) { return UIWizard::instance().loadSkinFile(FNPath(path, kPathFile)); }
};

// Every template name the program's sources hand the builder as a literal.
std::set<std::string> literalTemplateNames()
{
    // These two templates are named by constants, which the search for quoted literals can't pick
    // up at a call, so they are put in by hand.
    std::set<std::string> names{UPopupSlider::kVerticalTemplate, UPopupSlider::kHorizontalTemplate};
    // Group 1 is the text between the quotes: createView("Demo", &client) gives Demo. A call whose
    // first argument is a variable does not match. The backslash before the last quote keeps the
    // raw string going, since a closing parenthesis followed directly by a quote would end it
    // there.
    const std::regex call(R"((?:createView|createSkinTemplateView)\s*\(\s*"([^"]+)\")");
    const std::filesystem::path root = LUMETRA_SOURCE_DIR;
    for (const char* top : {"ui", "framework", "project", "devices", "zovhost", "model", "platform", "effects",
                            "editors", "mixer", "audio", "midi"}) {
        // recursive_directory_iterator throws on a path that does not exist, so an absent folder
        // is passed over first.
        if (!std::filesystem::exists(root / top))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / top)) {
            const std::string path = entry.path().string();
            // Without this filter, a name made up in a test or fuzz source would be demanded of
            // the skin.
            if (!entry.is_regular_file() || path.find("/tests/") != std::string::npos ||
                path.find("/fuzz/") != std::string::npos ||
                (entry.path().extension() != ".cpp" && entry.path().extension() != ".h"))
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            // A cheap look for the calls first: the pattern runs only on the lines that have one.
            for (const char* callName : {"createView", "createSkinTemplateView"})
                for (size_t at = source.find(callName); at != std::string::npos; at = source.find(callName, at + 1)) {
                    // The pattern sees the text from the call to the end of its line, so the
                    // literal has to stand on the same line to be collected. A last line without a
                    // newline runs to the end of the text.
                    const size_t lineEnd = source.find('\n', at);
                    const std::string line = source.substr(at, lineEnd == std::string::npos ? std::string::npos : lineEnd - at);
                    std::smatch match;
                    // The match must start where this call starts. In createView(name);
                    // createView("Demo") the first round finds only the later call and drops it;
                    // that call is then taken in its own round.
                    if (std::regex_search(line, match, call) && match.position(0) == 0)
                        names.insert(match[1].str());
                }
        }
    }
    return names;
}

TEST_F(DefaultSkin, TheDescriptionHasWhatTheProgramAsksOfIt)
{
    ASSERT_TRUE(load(LUMETRA_DEFAULT_SKIN_XML)) << UIWizard::instance().getErrorText() << " "
                                                << UIWizard::instance().getContextText();
    UIDescription* description = UIWizard::instance().getDescription();
    CmStr application;
    ASSERT_TRUE(description->getHeaderValue("Application", application));
    EXPECT_FALSE(application.isEmpty());
    EXPECT_TRUE(description->hasSchemeEntries());
    EXPECT_NE(description->findBitmapElement("bmRadioButton"), nullptr);
    // EXPECT rather than ASSERT, so one run lists every name the skin lacks. A new literal in a
    // searched folder makes this fail until the skin has a template of that name.
    for (const std::string& name : literalTemplateNames())
        EXPECT_NE(description->findViewDescription(name.c_str()), nullptr) << name << " is not in the skin";
    // Declared before the view is made, and the view is released while the client still exists.
    NoValues client;
    UView* demo = UIWizard::instance().createView("Demo", &client);
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->getFrame(), URect(0, 0, 240, 120));
    demo->release();
}

TEST_F(DefaultSkin, TheArchiveHoldsTheDrawnPictures)
{
    ASSERT_TRUE(load(LUMETRA_DEFAULT_SKIN_ARCHIVE));
    UIDescription* description = UIWizard::instance().getDescription();
    UBitmap* preview = description->getPreviewBitmap();
    ASSERT_NE(preview, nullptr);
    UBitmap* knob = description->findBitmap("DemoKnob", true);
    ASSERT_NE(knob, nullptr);
    // The type is checked by name first because static_cast makes no check itself; on a bitmap of
    // another class the frame calls below would be undefined.
    ASSERT_TRUE(knob->isA("UFilmStrip"));
    auto* strip = static_cast<UFilmStrip*>(knob);
    EXPECT_EQ(strip->getFrameCount(), skinart::kKnobFrames);
    EXPECT_EQ(strip->getFrameWidth(), skinart::kKnobSize);
    // For these names the element's own path picks the drawn picture. That shows bitmap and path
    // agree, not that the path is the intended one; the table further down pins that for its
    // names.
    for (const char* name : {"DemoBackground", "DemoLamp", "DemoSwitch", "bmRadioButton", "bmSurround", "bmSurroundDot",
                             "bmSurroundSmall", "bmSmallDot", "bmDevtreePresetOpen", "bmDevtreeActivePresetOpen",
                             "bmDevtreeMidiDevRootClosed", "bmDevtreeMidiInDevOpen", "SearchPatchBkgnd",
                             "bmFXHeadBackground", "bmFXHeadOnOffButton", "bmFXHeadUpButton", "bmFXHeadDownButton",
                             "bmAutoWrite", "bmAutoRead", "bmInputRow", "bmInputActive", "bmInputTitle",
                             "bmRewireTitle", "bmRewireRow", "bmRewireActive",
                             "bmOutputWindowStrip", "bmTrackMute", "bmTrackSolo", "bmTrackRecord", "bmTrackMonitor",
                             "bmTrackLock", "bmEventLock", "bmEventShared"}) {
        UBitmap* bitmap = description->findBitmap(name, false);
        ASSERT_NE(bitmap, nullptr) << name;
        // The picture drawn for the element's file (several share a size).
        UIBitmapElement* element = description->findBitmapElement(name);
        ASSERT_NE(element, nullptr) << name;
        const skinart::Picture* picture = skinart::findPicture(element->path.text());
        ASSERT_NE(picture, nullptr) << name;
        // Sizes must agree before the loop, which takes its bounds from the picture and reads the
        // bitmap at the same coordinates. A smaller bitmap would be read beyond its edge.
        ASSERT_EQ(picture->width, bitmap->getWidth()) << name;
        ASSERT_EQ(picture->height, bitmap->getHeight()) << name;
        // Each comparison adds 0 or 1, so a bad picture gives one failure with a total instead of
        // one per pixel. The mask leaves the top byte out: 0xFF102030 and 0x00102030 both come
        // down to 0x102030 and count as equal.
        int wrong = 0;
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x)
                wrong += (bitmap->getPixels()->color(x, y).packed() & 0xFFFFFF) != (picture->pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << name;
    }
    // The pool's marks and icons and the preview's buttons, by their files.
    const std::pair<const char*, const char*> named[] = {
        {"RecordedFile", "images/pool-recorded.png"},     {"ExternFile", "images/pool-extern.png"},
        {"EditedFile", "images/pool-edited.png"},         {"PoolTrashFolder", "images/pool-trash.png"},
        {"RecordFolderOpen", "images/pool-record-open.png"}, {"RecordFolderClosed", "images/pool-record-closed.png"},
        {"bmRegionObject", "images/pool-region.png"},     {"bmSearchAni", "images/search-animation.png"},
        {"bmPreviewPlay", "images/preview-play.png"},     {"bmPreviewStop", "images/preview-stop.png"},
        {"bmPreviewPause", "images/preview-pause.png"},
        // The project browser's icons.
        {"bmTempoTrack", "images/browser-tempo-track.png"},
        {"bmSignatureTrack", "images/browser-signature-track.png"},
        {"bmAutomationTrack", "images/browser-automation-track.png"},
        {"bmMidiTrack", "images/browser-midi-track.png"},
        {"bmAudioTrack", "images/browser-audio-track.png"},
        {"bmFolderTrackOpen", "images/browser-folder-open.png"},
        {"bmFolderTrackClosed", "images/browser-folder-closed.png"},
        {"bmVideoTrack", "images/browser-video-track.png"},
        {"bmMarkerObject", "images/browser-marker.png"},
        {"bmRangeMarkerObject", "images/browser-range-marker.png"},
        {"bmUnkownObject", "images/browser-unknown.png"},
        {"bmMidiPart", "images/browser-midi-part.png"},
        {"bmAudioPart", "images/browser-audio-part.png"},
        {"bmAudioEvent", "images/browser-audio-event.png"},
        {"bmVideoEvent", "images/browser-video-event.png"},
        {"bmMidiNote", "images/browser-midi-note.png"},
        {"bmListArrow", "images/list-arrow.png"},
        // The tool bars' faces and the tools' icons.
        {"bmOnOffButton", "images/tool-face.png"},
        {"bmOnOffOptionButton", "images/tool-face-option.png"},
        {"bmArrowIcon", "images/tool-arrow.png"},
        {"bmRangeTool", "images/tool-range.png"},
        {"bmSplitTool", "images/tool-split.png"},
        {"bmGlueTool", "images/tool-glue.png"},
        {"bmEraseTool", "images/tool-erase.png"},
        {"bmZoomTool", "images/tool-zoom.png"},
        {"bmMuteTool", "images/tool-mute.png"},
        {"bmDrawIcon", "images/tool-draw.png"},
        {"bmStrokeIcon", "images/tool-stroke.png"},
        {"bmScrubTool", "images/tool-scrub.png"},
        {"bmSpeakerTool", "images/tool-speaker.png"},
        {"bmHitpointDisableIcon", "images/tool-hitpoint-disable.png"},
        {"bmHitpointLockIcon", "images/tool-hitpoint-lock.png"},
        {"bmHitpointMoveIcon", "images/tool-hitpoint-move.png"},
        {"bmLineIcon", "images/tool-line.png"},
        {"bmCurveIcon", "images/tool-parabola.png"},
        {"bmSineIcon", "images/tool-sine.png"},
        {"bmTriangleIcon", "images/tool-triangle.png"},
        {"bmSquareIcon", "images/tool-square.png"},
        {"bmPaintIcon", "images/tool-paint.png"},
        {"bmSizingMoveContextsMode", "images/tool-sizing-moves-contents.png"},
        {"bmTimeStrechTool", "images/tool-sizing-stretches.png"},
        // The score window's tool bar and icon bar.
        {"bmToolbarBackgroundMid", "images/score-toolbar-background.png"},
        {"bmInfoIcon", "images/score-info.png"},
        {"bmNoteIcon", "images/score-note-tool.png"},
        {"bmTextDrawIcon", "images/score-text-tool.png"},
        {"bmNoteTools1", "images/score-note-1.png"},
        {"bmNoteTools7", "images/score-note-64.png"},
        {"bmNoteTools10", "images/score-note-dotted.png"},
        {"bmEnhShift1", "images/score-shift-bb.png"},
        {"bmEnhShift6", "images/score-shift-double-sharp.png"},
        {"bmSpeakerIcon", "images/tool-speaker.png"},
    };
    for (const auto& [name, file] : named) {
        UBitmap* bitmap = description->findBitmap(name, false);
        ASSERT_NE(bitmap, nullptr) << name;
        const skinart::Picture* picture = skinart::findPicture(file);
        ASSERT_NE(picture, nullptr) << file;
        ASSERT_EQ(bitmap->getWidth(), picture->width) << name;
        ASSERT_EQ(bitmap->getHeight(), picture->height) << name;
        int wrong = 0;
        for (int y = 0; y < picture->height; ++y)
            for (int x = 0; x < picture->width; ++x)
                wrong += (bitmap->getPixels()->color(x, y).packed() & 0xFFFFFF) != (picture->pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << name;
    }
}

// The loaded skin is the one the editors ask for their bitmaps; it stops being that when
// the wizard goes.
TEST_F(DefaultSkin, TheLoadedSkinIsTheCurrentDescriptionUntilTheWizardGoes)
{
    // Starts with the wizard reset, whatever ran before, so the change from null to the loaded
    // skin can be seen.
    UIWizard::resetForTests();
    EXPECT_EQ(UIDescription::getCurrent(), nullptr);
    ASSERT_TRUE(load(LUMETRA_DEFAULT_SKIN_ARCHIVE));
    EXPECT_EQ(UIDescription::getCurrent(), UIWizard::instance().getDescription());
    EXPECT_NE(UIDescription::getCurrent()->findBitmap("bmOnOffButton"), nullptr);
    UIWizard::resetForTests();
    EXPECT_EQ(UIDescription::getCurrent(), nullptr);
    // A wizard of its own (a plug-in's) leaves the current skin alone.
    ASSERT_TRUE(load(LUMETRA_DEFAULT_SKIN_ARCHIVE));
    UIDescription* program = UIDescription::getCurrent();
    {
        // The block bounds the second wizard's life. The check inside covers setDescription; the
        // one after the block covers the destructor, which must not clear a current description
        // that belongs to another wizard.
        UIWizard own;
        auto* description = new UIDescription;
        own.setDescription(description);
        description->release();
        EXPECT_EQ(UIDescription::getCurrent(), program);
    }
    EXPECT_EQ(UIDescription::getCurrent(), program);
}

// A tool button is the face's width less one and a quarter of its height: 30 × 30, four
// states; the on states stand out from the off ones, and the option face differs from the
// plain one only by its corner mark.
TEST_F(DefaultSkin, TheToolFacesHoldFourStatesOfAThirtyPixelButton)
{
    ASSERT_TRUE(load(LUMETRA_DEFAULT_SKIN_ARCHIVE));
    UIDescription* description = UIWizard::instance().getDescription();
    UBitmap* plain = description->findBitmap("bmOnOffButton", false);
    UBitmap* option = description->findBitmap("bmOnOffOptionButton", false);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(option, nullptr);
    for (UBitmap* face : {plain, option}) {
        // A 31 by 120 face passes: 31 - 1 is 30 and 120 / 4 is 30. The remainder is checked
        // because integer division drops it, and a height of 123 would also give 30.
        EXPECT_EQ(face->getWidth() - 1, 30);
        EXPECT_EQ(face->getHeight() / 4, 30);
        EXPECT_EQ(face->getHeight() % 4, 0);
    }
    auto rgb = [](UBitmap* face, int x, int y) { return face->getPixels()->color(x, y).packed() & 0xFFFFFF; };
    // The middle of each state's face: off, off pressed, on, on pressed all differ.
    std::set<uint32_t> middles;
    // The samples lie at y 15, 45, 75 and 105 in column 8, clear of the corner that holds the
    // option mark. The set drops repeats, so two states of one colour would leave fewer than four
    // entries.
    for (int state = 0; state < 4; ++state)
        middles.insert(rgb(plain, 8, state * 30 + 15));
    EXPECT_EQ(middles.size(), 4u);
    int marked = 0, elsewhere = 0;
    for (int y = 0; y < plain->getHeight(); ++y)
        for (int x = 0; x < plain->getWidth(); ++x) {
            if (rgb(plain, x, y) == rgb(option, x, y))
                continue;
            // Folds the four stacked states onto one: row 115 becomes 25, inside the 20 to 27
            // square where a mark may lie. The conditional yields the counter itself, so the +=
            // raises whichever was picked.
            const int fy = y % 30;
            (x >= 20 && fy >= 20 && x < 28 && fy < 28 ? marked : elsewhere) += 1;
        }
    // Two identical faces would pass the second check, so the first is needed to show that there
    // is a mark at all.
    EXPECT_GT(marked, 0);
    EXPECT_EQ(elsewhere, 0);
}

// The pictures as an outside reader decodes them from the staged skin folder.
// What an outside PNG reader sees in the file, as "width height rrggbb...", against what the
// art draws.
template <class Picture>
void expectOutsideReaderSees(const std::filesystem::path& file, const Picture& picture)
{
    // The script prints one line: width, height, then a six-digit hex word for each pixel, row by
    // row from the top. A pixel of 16, 32, 48 is written 102030. Converting to RGB drops any
    // alpha, as the mask does on the drawn side.
    const std::string command = "/usr/bin/python3 -c 'import sys\nfrom PIL import Image\n"
                                "im = Image.open(sys.argv[1]).convert(\"RGB\")\n"
                                "print(im.size[0], im.size[1], \" \".join(\"%06x\" % (r << 16 | g << 8 | b) "
                                "for r, g, b in im.getdata()))' '" +
                                file.string() + "'";
    std::string out;
    // If the pipe can't be opened, or the script prints nothing, out stays empty. The expected
    // text holds at least the size, so the comparison then fails instead of passing unnoticed.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, got);
        ::pclose(pipe);
    }
    std::string expected = std::to_string(picture.width) + " " + std::to_string(picture.height);
    char word[8];
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            // The mask keeps the number to six digits, which with the terminating null take seven
            // of the eight bytes. A 2 by 1 picture of red and blue becomes 2 1 ff0000 0000ff.
            std::snprintf(word, sizeof word, "%06x", picture.pixel(x, y) & 0xFFFFFF);
            expected += std::string(" ") + word;
        }
    EXPECT_EQ(out, expected + "\n") << file;
}

std::filesystem::path resourceStore()
{
    return std::filesystem::path(LUMETRA_DEFAULT_SKIN_ARCHIVE).parent_path() / "rsrc";
}

TEST_F(DefaultSkin, AnOutsideReaderSeesTheDrawnPixels)
{
    // The command fails when the module is missing and also when python3 itself is; either way the
    // test is skipped, not failed.
    if (std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pil is not installed";
    const std::filesystem::path staging = std::filesystem::path(LUMETRA_DEFAULT_SKIN_ARCHIVE).parent_path() /
                                          "../../skin-staging";
    for (const skinart::Picture& picture : skinart::pictures())
        expectOutsideReaderSees(staging / picture.file, picture);
    // These are found by number alone: 18720 would be PICT/18720.png in the store.
    for (const skinart::NumberedPicture& picture : skinart::numberedPictures())
        expectOutsideReaderSees(resourceStore() / ("PICT/" + std::to_string(picture.number) + ".png"), picture);
}

// The editors' numbered pictures load from the bundle's store as the program opens it.
TEST_F(DefaultSkin, TheResourceStoreHoldsTheNumberedPictures)
{
    UResLoader loader(resources::openStore(resourceStore().string()));
    ASSERT_NE(loader.getFile(), 0);
    // The count is pinned, so adding or removing a numbered picture means changing it here too. It
    // also keeps an empty list from passing the loop without a single check.
    ASSERT_EQ(skinart::numberedPictures().size(), 28u);
    for (const skinart::NumberedPicture& picture : skinart::numberedPictures()) {
        auto* bitmap = new UBitmapResource(picture.number, &loader);
        // A number that could not be loaded shows as null pixels, the same sign the last check of
        // this test looks for, so this comes before any pixel is read.
        ASSERT_NE(bitmap->getPixels(), nullptr) << picture.number;
        EXPECT_EQ(bitmap->getWidth(), picture.width) << picture.number;
        EXPECT_EQ(bitmap->getHeight(), picture.height) << picture.number;
        int wrong = 0;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x)
                wrong += (bitmap->getPixels()->color(x, y).packed() & 0xFFFFFF) != (picture.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(wrong, 0) << picture.number;
        bitmap->release();
    }
    // A number the art does not draw is not in the store.
    auto* missing = new UBitmapResource(18720, &loader);
    EXPECT_EQ(missing->getPixels(), nullptr);
    missing->release();
    // Closed last, after the bitmaps made with this loader have been released.
    resources::closeStore(int16_t(loader.getFile()));
}

}} // namespace
} // namespace lumetra::testing
