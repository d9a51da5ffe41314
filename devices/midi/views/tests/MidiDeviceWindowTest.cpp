// The MIDI device's window of kind 0 and its icon view: the empty document window with
// its frame, style and title, the views of other kinds, and the icon view's two names over
// the plain icon view's bevel as the window server shows them.
#include <gtest/gtest.h>

#include <string>

#include "devices/core/PStudio.h"
#include "devices/midi/PMidiDevice.h"
#include "devices/midi/views/PMidiDeviceWindow.h"
#include "devices/midi/views/PMidiSetupView.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"
#include "foundation/settings/FDefaultPool.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "ui/controls/ControlScheme.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// Gives each test a new studio holding one device named Synth, with the default pool and the
// global studio reset first so that nothing carries over from an earlier test. One test asks the
// device for views by kind and makes the view classes by name through the registry. The other
// places three icon views side by side in a real window, captures it from the window server and
// compares pixels. Its expected picture starts from the plain view's own capture, so the bevel is
// compared with that view and not with fixed colours.
class MidiDeviceWindowTest : public WindowTest {
protected:
    MidiDeviceWindowTest()
    {
        FDefaultPool::resetForTesting();
        PStudio::resetGlobal();
        studio = new PStudio();
        device = new PMidiDevice("Synth");
        studio->addDevice(device, 0);
    }
    ~MidiDeviceWindowTest() override
    {
        // The studio is emptied before it is deleted. The fixture itself never frees the device it
        // added.
        studio->clear();
        delete studio;
        FDefaultPool::resetForTesting();
    }
    PStudio* studio = nullptr;
    PMidiDevice* device = nullptr;
};

TEST_F(MidiDeviceWindowTest, KindZeroIsAnEmptyDocumentWindowAndOtherKindsNone)
{
    UView* made = device->createView(0);
    auto* window = dynamic_cast<PMidiDeviceWindow*>(made);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getFrame(), URect(50, 50, 450, 350));
    EXPECT_EQ(window->getStyle() & 0xFFu, 255u) << "the document window adds its plane";
    EXPECT_STREQ(window->getName().text(), "MIDI Device Display");
    std::vector<UView*> children;
    window->getChildren(children);
    EXPECT_TRUE(children.empty());
    made->release();

    UView* setup = device->createView(101);
    EXPECT_NE(dynamic_cast<PMidiSetupView*>(setup), nullptr);
    if (setup)
        setup->release();
    // These are the neighbours on both sides of the two kinds that make a view, 0 and 101.
    for (int32_t kind : {-1, 1, 100, 102})
        EXPECT_EQ(device->createView(kind), nullptr) << kind;

    for (const char* name : {"PMidiDeviceWindow", "PMidiIconView"}) {
        const FClass* record = FClassRegistry::getRegistry().findClass(name);
        ASSERT_NE(record, nullptr) << name;
        CmObject* object = record->createInstance();
        EXPECT_NE(object, nullptr) << name;
        if (object)
            object->release();
    }
}

// The construction name's baseline 10 pixels below the view's top, the node name's 27,
// both with the pen 3 pixels right of its left edge, in the scheme's font 1; a view without
// a device is the plain icon view.
TEST_F(MidiDeviceWindowTest, TheIconViewDrawsBothNamesOverTheBevel)
{
    ASSERT_TRUE(raster::testFontMode());
    // The qualified call sets the node's name and leaves the constructor's Synth in place. With
    // two different texts, swapped lines would show up in the comparison.
    device->FNode::setName("Keys");
    const UPoint size(80, 40);
    // The content is 3 * 80 + 40 = 280 wide. The views span 10 to 90, 100 to 180 and 190 to 270,
    // which leaves a gap of 10 around each.
    UDocWindow* window = open<UDocWindow>(URect(40, 60, 40 + 3 * size.x + 40, 60 + size.y + 24), "icons");
    const URect left(10, 12, 10 + size.x, 12 + size.y);
    auto* plain = new UIconView(left, "plain");
    window->addChild(plain);
    URect right = left;
    right.offset(size.x + 10, 0);
    auto* icon = new PMidiIconView(right, "midi");
    icon->setDevice(device);
    window->addChild(icon);
    right.offset(size.x + 10, 0);
    auto* empty = new PMidiIconView(right, "empty");
    window->addChild(empty);
    window->invalidateAll();
    run();
    // The capture has to follow the redraw and the flush, or it could miss drawing that has not
    // reached the server.
    host.server().flush();
    ui::Window* shown = window->server();
    const raster::PixelMap capture = host.server().captureWindow(shown);
    const raster::Rect structure = shown->structureRect(), content = shown->contentRect();
    // The capture covers the window's whole structure, frame included, while view coordinates
    // start at the content. This offset joins the two.
    const int ox = content.left - structure.left, oy = content.top - structure.top;
    auto origin = [&](const UView* view) {
        UPoint p(0, 0);
        view->localToWindow(p);
        return UPoint(ox + p.x, oy + p.y);
    };
    const UFont& font = controlScheme(*icon).getFont(1);
    const raster::FontInfo info = raster::fontInfo(raster::FontSpec{font.fontNumber, int16_t(font.size), uint8_t(font.style)});
    // One advance serves for every letter, which holds only for the test font mode asserted above,
    // where letters are boxes of equal width.
    const int advance = info.widMax;
    const uint32_t ink = font.getColor().getRGB();
    const int w = size.x, h = size.y;
    raster::PixelMap expected(w, h, 32), seen(w, h, 32), bare(w, h, 32);
    const UPoint p = origin(plain), q = origin(icon), e = origin(empty);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            expected.setColor(x, y, capture.color(p.x + x, p.y + y));
            seen.setColor(x, y, capture.color(q.x + x, q.y + y));
            bare.setColor(x, y, capture.color(e.x + x, e.y + y));
        }
    // This comparison must come before the loop below, while expected still holds the bare bevel
    // without letters.
    expectGolden(bare, expected, "midi-icon-without-device", 0);
    const struct {
        std::string text;
        int baseline;
    } lines[] = {{"Synth", 10}, {"Keys", 27}};
    // Each letter is a filled box from the ascent down to the row above the baseline, with its
    // last column left free. With an advance of 6, the first letter fills columns 3 to 7 and the
    // second 9 to 13. The bounds test clips boxes that would leave the view, such as rows above 0
    // when the ascent exceeds 10.
    for (const auto& line : lines)
        for (int letter = 0; letter < int(line.text.size()); ++letter)
            for (int y = line.baseline - info.ascent; y < line.baseline; ++y)
                for (int x = 3 + letter * advance; x < 3 + letter * advance + advance - 1; ++x)
                    if (x >= 0 && x < w && y >= 0 && y < h)
                        expected.setColor(x, y, raster::Rgb::fromPacked(ink));
    expectGolden(seen, expected, "midi-icon-rule", 0);
}

}} // namespace
} // namespace lumetra::testing
