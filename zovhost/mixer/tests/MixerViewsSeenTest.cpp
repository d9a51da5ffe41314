// What the mixer's other views show on the headless server, each against a map painted
// from its geometry: the EQ window of a channel with four bands on, drawn as its display
// draws alone at the display's rect; the effect-type menu over a plug-in folder of fixtures,
// painted entry by entry where the placement rule puts it; and the set view of " 2  All but
// Tracks", whose only strip draws as the group channel's strip does alone.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "mixer/model/PMixerDevice.h"
#include "mixer/ui/PChannelView.h"
#include "mixer/ui/PMixerSet.h"
#include "mixer/ui/PMixerView.h"
#include "persistence/files/FPath.h"
#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/URowColumn.h"
#include "ui/draw/UBitmap.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIDescription.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/MenuScene.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/ZOVControls.h"
#include "zovhost/mixer/ZOVEqDisplay.h"
#include "zovhost/mixer/tests/SeenCapture.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Each test draws a real view on the headless server, captures the pixels and compares them with a
// map made another way. The EQ and set tests open a second window, the rule, and place the same
// view there by itself at the same position; the menu test paints its expected picture from a
// computed layout. Both windows are invalidated and run before a capture, so that neither shows an
// older state. colourCount guards the comparison, since two blank pictures would match as well.
// Views go before the channels, sets and devices they point to.
size_t colourCount(const raster::PixelMap& map)
{
    std::set<uint32_t> colours;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x)
            colours.insert(map.color(x, y).packed());
    return colours.size();
}

// Takes a snapshot with its own 32-bit pixels, so later drawing into the source leaves it alone,
// and painting on the copy leaves the source alone.
raster::PixelMap copyOf(const raster::PixelMap& map)
{
    raster::PixelMap copy(map.width(), map.height(), 32);
    raster::copyBits(map, copy, map.bounds(), copy.bounds(), raster::CopyMode::SrcCopy);
    return copy;
}

class MixerViewsSeen : public WindowTest {
protected:
    // The gain table is shared by the whole process, so it is reset on both sides of a test.
    MixerViewsSeen() { ChannelGainTable::resetForTesting(); }
    ~MixerViewsSeen() override { ChannelGainTable::resetForTesting(); }
    // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function,
    // and the calling test goes on.
    static void loadSkin()
    {
        ASSERT_TRUE(UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile)))
            << UIWizard::instance().getErrorText();
    }
    LogEngine engine;
};

TEST_F(MixerViewsSeen, TheEqWindowOfAFourBandChannelDrawsItsDisplayAsItDrawsAlone)
{
    // The grid picture the window takes its size from: one colour, so the curve and the
    // handles stand out.
    loadSkin();
    auto* grid = new UBitmap(UPoint(300, 150));
    grid->fillColor(UColor(uint32_t(0x1D2B36)));
    // The description has to hold a reference of its own: the test gives up its own next, yet uses
    // grid again for the lone display below.
    UIWizard::instance().getDescription()->addBitmap("bmZOVEQGraphic", grid);
    grid->release();
    auto* channel = new ZOVChannel("Vocal", nullptr, 0, false);
    struct Setting {
        int32_t type;
        float hz;
        int32_t gain;
        int32_t q;
    };
    // No gain here equals 16383, the value for 0 dB: two lie above and two below. So each handle
    // starts off the middle row and has to move when the gains are flattened later.
    const Setting settings[] = {{ZOVChannel::kLowShelf, 100.0f, 26000, 0},
                                {ZOVChannel::kPeak, 800.0f, 9000, 1820},
                                {ZOVChannel::kPeak, 2500.0f, 24000, 4000},
                                {ZOVChannel::kHighShelf, 10000.0f, 8000, 0}};
    for (int32_t b = 0; b < ZOVChannel::kBands; ++b) {
        ZOVChannel::Band& band = channel->bands_[size_t(b)];
        const Setting& s = settings[b];
        // The bands are set before the window exists, so its first curve already includes them.
        band.type.setValue(s.type);
        band.frequency.setFrequency(s.hz);
        band.gain.setValue(s.gain);
        band.q.setValue(s.q);
        band.on.setValue(1);
    }
    auto* window = new ZOVEQGraphikWindow(channel);
    registerWindow(window);
    window->show();
    run();
    ZOVEqDisplay* display = window->getDisplay();
    ASSERT_NE(display, nullptr);
    ASSERT_EQ(display->getFrame(), URect(0, 0, 300, 150));
    EXPECT_EQ(display->getPointCount(), 277);
    EXPECT_EQ(display->getHalfHeight(), 72);
    for (int32_t b = 0; b < ZOVChannel::kBands; ++b) {
        SCOPED_TRACE(b);
        ASSERT_TRUE(display->isHandleShown(b));
        const UPoint handle = display->getHandle(b);
        // Compares with the frequency read back from the band rather than the number in the table,
        // so any rounding while storing it does not matter.
        EXPECT_EQ(handle.x, display->xOfFrequency(channel->bands_[size_t(b)].frequency.getFrequency()));
        EXPECT_EQ(handle.y, display->yOfGain(settings[b].gain));
    }

    // The rule: the channel's display made alone over the same picture, at the same rect.
    UDocWindow* rule = open<UDocWindow>(window->getFrame(), "rule");
    auto* alone = new ZOVEqDisplay(display->getFrame(), grid, UPoint(0, 0), ZOVChannel::kBands, channel);
    rule->addChild(alone);
    // Computes the curve directly, so the lone display is ready for the capture without waiting
    // for an idle pass.
    alone->computeCurve();
    window->invalidateAll();
    rule->invalidateAll();
    run();
    const URect area(0, 0, 300, 150);
    const raster::PixelMap seen = contentOf(host, window);
    // The crop below needs a capture at least as large as the area, so a smaller one ends the test
    // here.
    ASSERT_GE(seen.width(), 300);
    ASSERT_GE(seen.height(), 150);
    const raster::PixelMap shown = crop(seen, area);
    EXPECT_GT(colourCount(shown), 3u) << "grid, curve and handles";
    expectGolden(shown, crop(contentOf(host, rule), area), "eq-window-four-bands", 0);

    // At 0 dB every handle moves to the middle row and the curve lies flat: each handle's
    // old spot changes.
    std::vector<UPoint> before;
    for (int32_t b = 0; b < ZOVChannel::kBands; ++b)
        before.push_back(display->getHandle(b));
    // changeValue is used because the display has to be told of the new gains; 16383 moves each
    // handle to row 72, half the display's height.
    for (ZOVChannel::Band& band : channel->bands_)
        band.gain.changeValue(16383);
    // One pass delivers the notices, the idle pass computes the curve.
    controller->runOnce();
    controller->runOnce();
    window->invalidateAll();
    run();
    const raster::PixelMap flat = crop(contentOf(host, window), area);
    for (int32_t b = 0; b < ZOVChannel::kBands; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(display->getHandle(b).y, 72);
        // A handle stood here before. With the handles on the middle row, this spot must have
        // another colour, which proves that the window was really drawn again.
        const UPoint h = before[size_t(b)];
        EXPECT_NE(flat.color(h.x, h.y).packed(), shown.color(h.x, h.y).packed());
    }
    // Both displays point to the channel, so their windows are closed and run() lets that finish
    // before the channel is released.
    rule->close();
    window->close();
    run();
    channel->release();
}

// The plug-in manager over a folder of fixture bundles in a sub-folder, and a built-in
// fixture, which stands at the top.
struct FixturePlugIns : PlugInTest {
    // The test base class leaves TestBody pure virtual, so it needs a body before the struct can
    // be a plain member of another fixture.
    void TestBody() override {}
    // The test framework does not call SetUp for a member object, so it is called by hand, and
    // stop does the same for TearDown. build comes last, when the built-in and the copied bundle
    // are in place. If mkdir fails, the ASSERT leaves start before build.
    void start()
    {
        SetUp();
        builtIn("Mono", fixture::kMono);
        const std::string root = makeTemporaryFolder("fx-menu-plugins");
        const std::string folder = root + "/Dynamics";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        copyBundle(fixtureBundle("Plain"), folder);
        build(root);
    }
    void stop() { TearDown(); }
};

class EffectMenuSeen : public MixerViewsSeen {
protected:
    EffectMenuSeen()
    {
        auto* scheme = new UScheme;
        UScheme::setSchemes(scheme, scheme, scheme);
        scheme->release();
        UScheme::initSchemes();
        // popUp returns only after the menu has gone, so the picture is taken from inside the hook
        // while the menu is open. It is a copy because the server goes on drawing.
        host.server().setMenusShownHook([this] { shown = copyOf(host.server().composite()); });
        plugIns.start();
    }
    ~EffectMenuSeen() override
    {
        plugIns.stop();
        // The hook holds this object's address, so it is removed before the object ends.
        host.server().setMenusShownHook(nullptr);
    }
    static raster::Point centre(const URect& r) { return raster::pt((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

    FixturePlugIns plugIns;
    std::optional<raster::PixelMap> shown;
};

TEST_F(EffectMenuSeen, TheInsertMenuPopsUpWithItsFolderAheadOfThePlugInsAsTheSchemeDrawsThem)
{
    // No current type, so no entry carries a check mark.
    UMenu* menu = ZOVFXTypeMenu::buildMenu(2, -1);
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> titles;
    for (int32_t i = 0; i < menu->countItems(); ++i)
        titles.push_back(menu->getItem(i)->getTitle());
    // The position in this list is what popUp returns: 0 for no effect, 1 for the separator, 2 for
    // the folder and 3 for Mono. The bundle's plug-in appears only inside the folder's submenu.
    ASSERT_EQ(titles, (std::vector<std::string>{"No Effect", "~-~", "Dynamics", "Mono"}));
    ASSERT_NE(menu->getItem(2)->getSubMenu(), nullptr);
    std::vector<std::string> inFolder;
    for (int32_t i = 0; i < menu->getItem(2)->getSubMenu()->countItems(); ++i)
        inFolder.push_back(menu->getItem(2)->getSubMenu()->getItem(i)->getTitle());
    EXPECT_EQ(inFolder, std::vector<std::string>{"Fixture Plain"});

    // Popped up at a point, the mouse let go on "Mono": the frame starts a pixel above it.
    const UPoint where(420, 300);
    const MenuLayout layout = layoutMenu(menu, UPoint(where.x, where.y - 1));
    ASSERT_EQ(layout.rows.size(), 4u);
    // The mouse moves are scripted before popUp is called, because popUp does not return until the
    // button is let go. The target comes from the computed layout, so a row drawn elsewhere would
    // yield another choice.
    host.press(raster::pt(where.x, where.y)).moveTo(centre(layout.rows[3]), 100).hold(50).release();
    ui::EventRecord down;
    // Takes the press out of the queue first, as a program does that opens a menu on a mouse-down.
    ASSERT_TRUE(host.server().waitNextEvent(ui::mDownMask, down, 5));
    int32_t tag = -1;
    EXPECT_EQ(menu->popUp(where, -1, &tag), 3);
    EXPECT_EQ(tag, menu->getItem(3)->getTag()) << "the choice is Mono's, not " << tag;
    ASSERT_TRUE(shown.has_value()) << "the menu never opened";
    // The expected picture starts as a copy of the seen one, so the background agrees by itself
    // and the comparison is about the menu painted over it, with row 3 under the mouse.
    raster::PixelMap expected = copyOf(*shown);
    paintMenu(expected, menu, layout, 3, shown->color(layout.frame.left, layout.frame.top));
    expectGolden(*shown, expected, "effect-type-menu", 0);
    menu->release();
}

TEST_F(MixerViewsSeen, TheSetAllButTracksShowsOnlyTheStripsPastTheTracksAsTheyDrawAlone)
{
    loadSkin();
    // A device with every track channel, then two bus strips: the set's positions 96 and 97.
    auto* device = new PMixerDevice("Mixer");
    std::vector<ZOVChannel*> channels;
    for (int32_t n = 0; n < 98; ++n) {
        // Numbers 0 to 95 are tracks; 96 and 97 become Bus 1 and Bus 2. Even numbers are stereo,
        // so the two strips shown are one stereo and one mono.
        const std::string name = n < 96 ? "Audio " + std::to_string(n + 1) : "Bus " + std::to_string(n - 95);
        channels.push_back(new ZOVChannel(name.c_str(), device, n, n % 2 == 0));
        device->insertChannelSorted(channels.back());
    }
    auto* sets = new ZovMixerSets();
    // Sets are counted from 0, so index 1 is the one whose name starts with 2.
    ZOVMixerSet* set = sets->getSet(1);
    ASSERT_STREQ(set->getName().text(), " 2  All but Tracks");

    const URect frame(20, 40, 420, 400);
    UDocWindow* window = open<UDocWindow>(frame, "set");
    auto* view = new PMixerSetView(URect(0, 0, 400, 360), device);
    window->addChild(view);
    view->setMixerSet(set);
    run();
    ASSERT_EQ(view->getShownChannels(), (std::vector<PDeviceNode*>{channels[96], channels[97]}));
    std::vector<UView*> strips;
    view->getStripRow()->getChildren(strips);
    ASSERT_EQ(strips.size(), 2u);

    UDocWindow* rule = open<UDocWindow>(frame, "rule");
    std::vector<URect> rects;
    for (size_t i = 0; i < strips.size(); ++i) {
        auto* strip = dynamic_cast<PChannelStrip*>(strips[i]);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->getChannel(), channels[96 + i]);
        UPoint at(0, 0);
        // Turns the strip's own origin into window coordinates, so the lone strip can stand at the
        // same place in the rule window without the row around it.
        strip->localToWindow(at);
        rects.emplace_back(at.x, at.y, at.x + strip->getWidth(), at.y + strip->getHeight());
        if (i > 0) {
            EXPECT_GE(rects[i].left, rects[i - 1].right) << "side by side";
        }
        auto* alone = dynamic_cast<PChannelStrip*>(channels[96 + i]->createView(PChannelView::kStripType));
        ASSERT_NE(alone, nullptr);
        alone->setChannel(channels[96 + i]);
        // The index is the place in the row, 0 or 1, and not the channel number 96 or 97. It is
        // set as in the real row so that both strips draw alike.
        alone->setIndex(int32_t(i));
        alone->setFrame(rects[i], false);
        rule->addChild(alone);
    }
    window->invalidateAll();
    rule->invalidateAll();
    run();
    const raster::PixelMap seen = contentOf(host, window);
    const raster::PixelMap expected = contentOf(host, rule);
    for (size_t i = 0; i < rects.size(); ++i) {
        URect r = rects[i];
        // A strip may reach past the window, so its rect is cut to the capture: a right edge of
        // 450 in a capture 400 wide becomes 400. The same cut applies to both pictures.
        r.right = std::min(r.right, seen.width());
        r.bottom = std::min(r.bottom, seen.height());
        const raster::PixelMap part = crop(seen, r);
        EXPECT_GT(colourCount(part), 2u) << "strip " << i << " shows its controls";
        expectGolden(part, crop(expected, r), "mixer-set-all-but-tracks-" + std::to_string(i), 0);
    }

    std::vector<UView*> ruled;
    rule->getChildren(ruled);
    // The lone strips still point to their channels, so they are detached before their window
    // closes.
    for (UView* v : ruled)
        if (auto* s = dynamic_cast<PChannelView*>(v))
            s->setChannel(nullptr);
    rule->close();
    // The view lets go of the set before the sets are released. The device goes last, when no
    // window shows its channels any more.
    view->setMixerSet(nullptr);
    window->close();
    run();
    sets->release();
    device->release();
}

}} // namespace
} // namespace lumetra::testing
