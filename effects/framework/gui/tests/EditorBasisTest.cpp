// The editor basis: the bitmap container, the control factories' rectangles and settings, the
// conversions routed to the effect's editor, the about box texts and the idle read-back.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "effects/framework/editor/CEditorBasis.h"
#include "effects/framework/editor/ZovClock.h"
#include "effects/framework/gui/tests/GuiTestSupport.h"
#include "platform/raster/Fonts.h"
#include "platform/raster/Png.h"

using namespace guitest;
namespace fs = std::filesystem;

namespace {

// The slider backgrounds get this colour and the handles kHandle, so a single pixel tells which of
// the two bitmaps was drawn there.
constexpr CColor kBackTop{10, 20, 30, 0};
constexpr CColor kHandle{200, 0, 0, 0};

// A bundle folder with the test artwork: bitmaps 1000-1007, 1006 left out (missing).
struct Artwork {
    fs::path root;
    Artwork()
    {
        const char* tmp = std::getenv("LUMETRA_TEST_TMP");
        // The process id keeps test processes that run side by side apart. Within one process the
        // path is the same each time, so only one Artwork may be alive at once.
        root = fs::path(tmp ? tmp : "/tmp") / ("editor-basis-" + std::to_string(getpid())) / "Basis.zov";
        fs::create_directories(root / "Contents" / "Resources");
        // The background encodes each pixel's place, so a drawn part shows where it came from.
        lumetra::raster::PixelMap back(400, 200, 32);
        // x runs past 255, so red keeps its low byte and blue takes the rest: x = 300 gives red 44
        // and blue 1.
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 400; ++x)
                back.setColor(x, y, lumetra::raster::Rgb::from8(uint8_t(x), uint8_t(y), uint8_t(x >> 8)));
        write(1000, back);
        write(1001, solid(40, 60, CColor{0, 255, 0, 0}));
        write(1002, solid(20, 10, kHandle));
        write(1003, solid(20, 110, kBackTop));
        write(1004, solid(30, 30, CColor{0, 0, 255, 0}));
        // Three 42 x 42 pictures stacked, for the animated knob.
        write(1005, solid(42, 42 * 3, kHandle));
        write(1007, solid(110, 20, kBackTop));
        // The about box test expects these two lines back as the version text and the notice, each
        // with a space put in front.
        std::ofstream(root / "Contents" / "Resources" / "version") << "1.0\n1.0, a test bundle\n";
    }
    // Removes the folder named after the process, which holds the bundle, and not just the bundle
    // itself.
    ~Artwork() { fs::remove_all(root.parent_path()); }
    static lumetra::raster::PixelMap solid(int w, int h, CColor c)
    {
        lumetra::raster::PixelMap m(w, h, 32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                m.setColor(x, y, CColor2RGBColor(c));
        return m;
    }
    // The number is padded to five digits, so 1000 becomes bmp01000.png. ASSERT_TRUE needs a
    // function returning void, and on failure it leaves only this function: the constructor goes
    // on with the next bitmap.
    void write(int id, const lumetra::raster::PixelMap& map)
    {
        char name[32];
        std::snprintf(name, sizeof name, "bmp%05d.png", id);
        ASSERT_TRUE(lumetra::raster::writePng(map, (root / "Contents" / "Resources" / name).string()));
    }
};

// A small concrete editor: it loads the artwork, opens a 400 x 200 frame and overrides both
// conversions with recognisable texts. askedTag keeps the tag of the last conversion, which shows
// that a control's request arrived here and for which control.
class BasisEditor : public CEditorBasis {
public:
    BasisEditor(ZovEffect* effect, COpcodesBasis* table) : CEditorBasis(effect, table)
    {
        // Loads 1000..1007 at construction, so the bundle has to be in place before the editor is
        // made.
        bitmaps.initialize(1000, 8);
        // The order is top, left, bottom, right, so the height of 200 comes before the width of
        // 400.
        rect = ERect{0, 0, 200, 400};
    }
    intptr_t open(void* window) override
    {
        // Goes past CEditorBasis::open on purpose, since that one makes an empty frame of its own;
        // for the same reason editorOpen is set by hand below.
        AEffGUIEditor::open(window);
        auto* f = new CFrame(CRect(0, 0, 400, 200), getSurface(), this);
        f->setBackground(bitmaps.getBackgroundBitmap());
        setFrame(f);
        editorOpen = true;
        return 1;
    }
    void stringConvert(float value, char* text, int tag) override
    {
        askedTag = tag;
        std::snprintf(text, kTextSize, "T%d:%.2f", tag, double(value));
    }
    void editConvert(char* in, char* out, int tag) override
    {
        askedTag = tag;
        std::snprintf(out, kTextSize, "<%s>", in);
    }
    using CEditorBasis::open;
    // Reaches the base version that the override hides, for the test of the base's own opening.
    intptr_t openBase(void* window) { return CEditorBasis::open(window); }
    int askedTag = -1;
};

// The member order matters: the artwork is written first, then the bundle scope points to it, and
// only then is the effect created. Members are destroyed in reverse, so the surface goes before
// the effect.
struct Basis {
    Artwork art;
    zovtest::BundleScope bundle{art.root.string()};
    zovtest::InProcess p;
    lumetra::HeadlessSurface surface{400, 200};
    BasisEditor* editor = nullptr;

    Basis()
    {
        // Set before the editor opens, so that text is measured and drawn with the fixed test
        // metrics from the start.
        lumetra::raster::setTestFontMode(true);
        // Without an effect the editor stays null. Tests therefore assert on it before they call
        // frame() or context(), which dereference it.
        if (!p.effect)
            return;
        editor = new BasisEditor(p.effect, p.effect->getOpcodes());   // the effect owns it
        p.host.dispatch(effEditOpen, 0, 0, surface.parent());
        // Drops the calls made while creating and opening, so gestures() reports only what the
        // test itself causes.
        p.host.calls.clear();
    }
    ~Basis()
    {
        // Closes the editor while the surface it draws on still exists; the members are destroyed
        // after this body.
        p.host.dispatch(effEditClose);
        lumetra::raster::setTestFontMode(false);
    }
    CFrame* frame() const { return editor->getCFrame(); }
    CDrawContext* context() const { return frame()->getFrameContext(); }
    std::vector<std::string> gestures() const { return gesturesOf(p.host.calls); }
};

}  // namespace

TEST(BitmapContainer, LoadsARangeAndMarksMissingBitmaps)
{
    Artwork art;
    zovtest::BundleScope bundle(art.root.string());
    CBitmapContainer c;
    EXPECT_EQ(c.getBitmap(1000), nullptr);   // nothing loaded yet
    testing::internal::CaptureStderr();
    ASSERT_TRUE(c.initialize(1000, 8));
    // A gap in the range is expected; only a bitmap asked for by its number is missed aloud.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // Creating a bitmap directly by number does complain on stderr, unlike the range load above.
    testing::internal::CaptureStderr();
    (new CBitmap(1006))->forget();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Bitmap Nr.:1006 not found.\n");
    EXPECT_EQ(c.getBackgroundBitmap(), c.getBitmap(1000));
    EXPECT_EQ(c.getWidth(1001), 40);
    EXPECT_EQ(c.getHeight(1001), 60);
    EXPECT_EQ(c.getBitmap(1006), nullptr);   // no such file
    EXPECT_EQ(c.getWidth(1006), 0);
    // 999 and 1008 are the direct neighbours of the loaded range 1000..1007.
    EXPECT_EQ(c.getBitmap(999), nullptr);
    EXPECT_EQ(c.getBitmap(1008), nullptr);
    // The container holds the only reference. getBitmap adds none, so its callers have no forget
    // to make.
    EXPECT_EQ(c.getBitmap(1001)->getNbReference(), 1);
    // A second call replaces the first range, here by 1000..1002, and the third argument names the
    // background, which was the first number of the range without it.
    ASSERT_TRUE(c.initialize(1000, 3, 1002));
    EXPECT_EQ(c.getBackgroundBitmap(), c.getBitmap(1002));
    EXPECT_EQ(c.getBitmap(1003), nullptr);   // outside the new range
}

TEST(EditorBasis, FactoryRectangles)
{
    Basis b;
    ASSERT_NE(b.editor, nullptr);
    BasisEditor& e = *b.editor;
    COnOffButton* onOff = nullptr;
    e.addOnOffButton(&onOff, 10, 20, 1, 1001);
    ASSERT_NE(onOff, nullptr);
    // Bitmap 1001 is 40 x 60, two states of 30 rows each: right is 10 + 40, bottom 20 + 60 / 2.
    EXPECT_EQ(onOff->getSize(), CRect(10, 20, 50, 50));   // the bitmap's width, half its height
    EXPECT_TRUE(b.frame()->isChild(onOff));
    COnOffButton* onOffAt = nullptr;
    e.addOnOffButton(&onOffAt, CPoint(3, 4), 1, 1001);
    ASSERT_NE(onOffAt, nullptr);
    EXPECT_EQ(onOffAt->getSize(), CRect(3, 4, 43, 34));

    CKickButton* kick = nullptr;
    e.addKickButton(&kick, CPoint(60, 20), 2, 1001);
    ASSERT_NE(kick, nullptr);
    EXPECT_EQ(kick->getSize(), CRect(60, 20, 100, 50));

    CVerticalSlider* v = nullptr;
    e.addVerticalSlider(&v, 5, 5, 3, 1002, 1003, true);
    ASSERT_NE(v, nullptr);
    // 20 wide like both bitmaps and 110 high like the background 1003, at (5, 5).
    EXPECT_EQ(v->getSize(), CRect(5, 5, 25, 115));
    EXPECT_EQ(v->getStyle(), kBottom | kVertical);
    EXPECT_FALSE(v->getFreeClick());
    CHorizontalSlider* h = nullptr;
    e.addHorizontalSlider(&h, 200, 150, 4, 1002, 1007, false);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->getSize(), CRect(200, 150, 310, 160));   // the background's width, the handle's height
    EXPECT_EQ(h->getStyle(), kLeft | kHorizontal);
    EXPECT_FALSE(b.frame()->isChild(h));                   // made without adding
    // The frame never took this slider, so the test gives the reference back itself. The controls
    // that were added belong to the frame.
    h->forget();

    CKnob* knob = nullptr;
    // The -1 stands for the editor's own background bitmap, as the check on getBackground shows.
    e.addKnob(&knob, CRect(100, 50, 130, 80), 5, 1004, -1);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->getSize(), CRect(100, 50, 130, 80));
    EXPECT_EQ(knob->getBackground(), e.getBitmaps().getBackgroundBitmap());

    CAnimKnob* anim = nullptr;
    e.addAnimKnob(&anim, CRect(300, 10, 342, 52), 6, e.getBitmaps().getBitmap(1005), CPoint(0, 0), true);
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->getTransparency());
    EXPECT_TRUE(b.frame()->isChild(anim));
    CAnimKnob* loose = nullptr;
    e.addAnimKnob(&loose, CRect(0, 0, 42, 42), 6, nullptr, CPoint(0, 0), false);   // no bitmap: no pictures
    ASSERT_NE(loose, nullptr);
    EXPECT_FALSE(b.frame()->isChild(loose));
    loose->forget();
}

TEST(EditorBasis, SlidersAndKnobsDrawFromTheirBitmaps)
{
    Basis b;
    ASSERT_NE(b.editor, nullptr);
    CVerticalSlider* v = nullptr;
    // The slider is 110 high and its handle 10, which leaves 100 pixels of travel: y 5 to y 105.
    b.editor->addVerticalSlider(&v, 5, 5, 3, 1002, 1003, true);
    CKnob* knob = nullptr;
    b.editor->addKnob(&knob, 100, 50, 30, 30, 5, -1, -1);
    ASSERT_NE(v, nullptr);
    ASSERT_NE(knob, nullptr);
    // The handle's top edge is at y 5 for value 1 and y 105 for value 0.
    for (auto [value, top] : {std::pair{1.0f, 5}, std::pair{0.0f, 105}}) {
        v->setValue(value);
        v->draw(b.context());
        b.frame()->flushWindow();
        EXPECT_EQ(b.surface.pixel(10, top), rgba(kHandle)) << value;
        EXPECT_EQ(b.surface.pixel(10, top + 9), rgba(kHandle)) << value;
        // The row next to the handle must show the background: 15 below a handle on rows 5..14,
        // 104 above one on rows 105..114.
        EXPECT_EQ(b.surface.pixel(10, top == 5 ? 15 : 104), rgba(kBackTop)) << value;
    }
    // A knob on the editor's background shows the background under it: offset (100, 50).
    knob->setValue(0.0f);
    knob->draw(b.context());
    b.frame()->flushWindow();
    // The colour spells the source position: 0x64 is x = 100, 0x32 is y = 50 and blue is 0. The
    // next check reads 0x81, x = 129, the knob's last column.
    EXPECT_EQ(b.surface.pixel(100, 50), 0x643200FFu);
    EXPECT_EQ(b.surface.pixel(129, 51), 0x813300FFu);
}

TEST(EditorBasis, DisplaysAndFieldsConvertThroughTheEditor)
{
    Basis b;
    ASSERT_NE(b.editor, nullptr);
    CParamDisplay* display = nullptr;
    b.editor->addDisplay(&display, CRect(0, 0, 60, 12), 7, true);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->getFont(), 6);
    EXPECT_EQ(display->getTag(), 7);
    // A display only shows a value, so it has no listener; the number field below reports its
    // edits to the editor.
    EXPECT_EQ(display->getListener(), nullptr);
    // Drawing is what asks for the text, and the request carries the display's tag to the editor.
    display->draw(b.context());
    EXPECT_EQ(b.editor->askedTag, 7);

    CParamDisplay* plain = nullptr;
    // This form brings its own conversion function instead of using the editor's.
    b.editor->addDisplay(&plain, CRect(0, 20, 60, 32), [](float, char* text) { std::snprintf(text, 8, "fixed"); });
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(b.frame()->isChild(plain));
    EXPECT_EQ(plain->getFont(), 6);

    CNumberEdit* number = nullptr;
    b.editor->addEditDisplay(&number, CRect(0, 40, 60, 52), 8);
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->getFont(), 6);
    EXPECT_EQ(number->getListener(), b.editor);
    number->setValue(0.25f);
    number->draw(b.context());
    EXPECT_EQ(b.editor->askedTag, 8);
    char text[CEditorBasis::kTextSize];
    // The callback gets only the control, finds the editor through the control's frame and passes
    // on its tag, 8.
    CEditorBasis::stringConvertCallback(0.5f, text, number);
    EXPECT_STREQ(text, "T8:0.50");

    CTextEdit* edit = nullptr;
    b.editor->addTextEdit(&edit, CRect(0, 60, 60, 72), 9);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->getFont(), 6);
    char in[] = "abc";
    CEditorBasis::editConvertCallback(in, text, edit);
    EXPECT_STREQ(text, "<abc>");
    EXPECT_EQ(b.editor->askedTag, 9);

    // A control outside any frame converts nothing; the base converts with "%.1f" and copies.
    CParamDisplay outside(CRect(0, 0, 10, 10));
    // The preset text shows that the callback leaves the buffer alone when the control has no
    // frame.
    std::snprintf(text, sizeof text, "kept");
    CEditorBasis::stringConvertCallback(1.0f, text, &outside);
    EXPECT_STREQ(text, "kept");
    // The qualified call skips the override. 2.25 is exact in binary, so it is a tie that rounds
    // to the even digit, 2.2.
    b.editor->CEditorBasis::stringConvert(2.25f, text, 0);
    EXPECT_STREQ(text, "2.2");
    b.editor->CEditorBasis::editConvert(in, text, 0);
    EXPECT_STREQ(text, "abc");
}

#ifndef ZOV_FRAMEWORK_OLD
TEST(EditorBasis, ParametersOfAFactoryGoToTheTagTable)
{
    Basis b;
    ASSERT_NE(b.editor, nullptr);
    // The gestures must name parameters 0 and 2 from this array, not the control's tag 4.
    int params[2] = {0, 2};
    COnOffButton* button = nullptr;
    b.editor->addOnOffButton(&button, 10, 20, 4, 1001, 2, params);
    ASSERT_NE(button, nullptr);
    // The position goes both to the surface and into the mouse event; (15, 25) lies inside the
    // button at 10..50 by 20..50.
    b.surface.setInput({15, 25, kZovButtonLeft, 0});
    b.p.host.dispatch(effEditMouse, 15, 25);
    EXPECT_EQ(b.gestures(), (std::vector<std::string>{"begin 0", "begin 2", "end 0", "end 2"}));
}
#else
TEST(EditorBasis, OldFactoriesAddPlainly)
{
    Basis b;
    ASSERT_NE(b.editor, nullptr);
    COnOffButton* button = nullptr;
    b.editor->addOnOffButton(&button, 10, 20, 4, 1001);
    ASSERT_NE(button, nullptr);
    b.surface.setInput({15, 25, kZovButtonLeft, 0});
    b.p.host.dispatch(effEditMouse, 15, 25);
    EXPECT_TRUE(b.gestures().empty());   // the older buttons announce no gesture
    // The changed value proves that the click hit the button, so the empty gesture list is not the
    // result of a miss.
    EXPECT_EQ(button->getValue(), 1.0f);
}
#endif

TEST(EditorBasis, AboutBoxTakesTheVersionResource)
{
    Basis b;
    ASSERT_NE(b.editor, nullptr);
    b.editor->addAboutBox(CRect(11, 7, 103, 22), 1001, CRect(125, 175, 225, 190), CRect(), kWhiteCColor, kLeftText);
    CAboutBox* box = b.editor->getAboutBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(b.frame()->isChild(box));
    EXPECT_EQ(box->getSize(), CRect(11, 7, 103, 22));
    // Two spaces: one ends the label and one starts the version text.
    EXPECT_STREQ(box->getVersionText(), "Version:  1.0");   // the version text starts with a space
    EXPECT_STREQ(box->getCopyrightText(), "");               // the notice rectangle is empty
    // Now the version rectangle is empty and the notice has one, so the second line of the version
    // file appears.
    b.editor->setAboutBoxProperties(CRect(), CRect(0, 0, 100, 10), kWhiteCColor, kCenterText);
    EXPECT_STREQ(box->getCopyrightText(), " 1.0, a test bundle");
}

TEST(EditorBasis, BaseOpenIdleAndClose)
{
    Basis b;
    ASSERT_NE(b.editor, nullptr);
    // The fixture has already opened the editor through the override, so it is closed first to let
    // the base open it anew.
    b.p.host.dispatch(effEditClose);
    EXPECT_FALSE(b.editor->isOpen());
    EXPECT_EQ(b.editor->getFrame(), nullptr);
    EXPECT_EQ(b.editor->openBase(b.surface.parent()), 1);
    EXPECT_TRUE(b.editor->isOpen());
    ASSERT_NE(b.editor->getCFrame(), nullptr);
    EXPECT_EQ(b.editor->getCFrame()->getSize(), CRect(0, 0, 0, 0));   // the effect's editor sizes its own
    COpcodesBasis* table = b.p.effect->getOpcodes();
    // Cleared first, so that the check after the idle call can only pass if that call set the
    // flag.
    table->readBackPending.store(false);
    b.p.host.dispatch(effEditIdle);
    EXPECT_TRUE(table->readBackPending.load());
    EXPECT_EQ(b.editor->init(), 0);
    b.editor->close();
    EXPECT_FALSE(b.editor->isOpen());
    EXPECT_EQ(b.editor->getAboutBox(), nullptr);
    // Opened again: a fresh frame.
    EXPECT_EQ(b.p.host.dispatch(effEditOpen, 0, 0, b.surface.parent()), 1);
    EXPECT_NE(b.editor->getCFrame(), nullptr);
}
