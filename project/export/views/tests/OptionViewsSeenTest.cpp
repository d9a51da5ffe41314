// The option views as the headless window server shows them in test-font mode, each
// compared with a picture the test paints: the dialog background, and every child drawn
// alone (in a scratch dialog) at the rect the layout rules give.
#include "project/export/views/tests/OptionViewsScene.h"

#include "platform/raster/CopyBits.h"
#include "platform/ui/testsupport/GoldenImage.h"
#include "project/export/views/POptionDialog.h"
#include "ui/controls/ControlScheme.h"
#include "ui/controls/UCheckBox.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/UDialog.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/URadioGroup.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextEdit.h"
#include "ui/controls/UValue.h"
#include "ui/controls/UValueBox.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UPhysicalDrawDevice.h"
#include "ui/draw/UScheme.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The measures from which every expected rect below is worked out: the margin, the height of a
// text row, the height of a check box or radio button, and the size of a push button.
constexpr int32_t m = 8, row = 20, kBox = 18, kButtonWidth = 80, kButtonHeight = 24;
// Integer division gives (407 - 24) / 3 = 127. The columns therefore start at 0, 135 and 270, and
// the last one ends at 397, which leaves 10 of the 407 pixels free at the right.
constexpr int32_t kColumn = (407 - 3 * m) / 3;
constexpr uint32_t kFieldStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;

UScheme& scheme() { return currentControlScheme(); }

// The caller owns the reference that comes back and has to release it once a menu has been given
// the value; menuFrame does that for its callers.
UStringListValue* listOf(const std::vector<std::string>& items, int32_t chosen)
{
    auto* value = new UStringListValue;
    for (const std::string& item : items)
        value->appendString(item.c_str());
    // The index counts from 0 and is set after the items are in, so that it refers to an entry
    // that exists.
    value->setValue(chosen);
    return value;
}

// A titled group box with one option menu over its row.
UFrame* menuFrame(const URect& at, const char* title, UStringListValue* value)
{
    // The menu's rect is relative to the frame's inside, which is why it starts at 0 from the top
    // although the frame has a title.
    auto* frame = new UFrame(at, 2, title);
    frame->addChild(new UOptionMenu(URect(m, 0, frame->getWidth() - m, row), kFieldStyle, value, nullptr, 0));
    // Takes over the caller's reference: the value passed in must not be released again by whoever
    // called this.
    value->release();
    return frame;
}

// A titled group box with two check boxes one below the other.
UFrame* boxFrame(int32_t x, int32_t y, const char* title, const char* first, bool firstOn, const char* second,
                 bool secondOn)
{
    // The height is 3 * 8 + 2 * 21 + 1 = 67: two boxes of 18 with 3 below each, three margins and
    // one pixel more. The tests work out the same sum as `pair` to place what comes below.
    auto* frame = new UFrame(URect(x, y, x + kColumn, y + 3 * m + 2 * (kBox + 3) + 1), 2, title);
    const char* titles[2] = {first, second};
    const bool on[2] = {firstOn, secondOn};
    for (int32_t i = 0; i < 2; ++i) {
        auto* value = new UValue;
        value->setValue(on[i] ? 1 : 0);
        // The boxes start at 0 and 21 inside the frame.
        const int32_t top = i * (kBox + 3);
        frame->addChild(new UCheckBox(URect(m, top, frame->getWidth() - m, top + kBox), value, titles[i]));
        value->release();
    }
    return frame;
}

// The compressed formats' "Channels" frame in the middle column, one of its radios on.
UFrame* channelsFrame(int32_t top, int32_t height, bool mono)
{
    auto* channels = new UFrame(URect(kColumn + m, top, 2 * kColumn + m, top + height), 2, "Channels");
    // The radios sit in a group of their own that fills the frame's width, so their rects are
    // relative to the group and not to the frame.
    auto* group = new URadioGroup(URect(0, 0, channels->getWidth(), 2 * (kBox + 3)));
    const char* titles[2] = {"Mono", "Stereo"};
    for (int32_t i = 0; i < 2; ++i) {
        auto* value = new UValue;
        // Exactly one radio is on. With mono true, i = 0 gives true == true and i = 1 gives false
        // == true; with mono false the two results swap and Stereo is on.
        value->setValue((i == 0) == mono ? 1 : 0);
        const int32_t y = i * (kBox + 3);
        group->addChild(new URadioButton(URect(m, y, channels->getWidth() - m, y + kBox), value, titles[i]));
        value->release();
    }
    channels->addChild(group);
    return channels;
}

// The compressed formats' "Sample Rate" frame in the right column at the item.
UFrame* rateFrame(int32_t top, int32_t item)
{
    // The frame spans 270 to 397 and is 2 * 20 + 3 = 43 high, lower than the 67 of the frames
    // beside it. The item counts from 0, so 3 is 22.050 kHz and 5 is 44.100 kHz.
    return menuFrame(URect(2 * (kColumn + m), top, 3 * kColumn + 2 * m, top + 2 * row + 3), "Sample Rate",
                     listOf({"8.000 kHz", "11.025 kHz", "16.000 kHz", "22.050 kHz", "32.000 kHz", "44.100 kHz",
                             "48.000 kHz"},
                            item));
}

// What the scene's dialog shows, and its size, until the scene goes.
template <class Scene>
raster::PixelMap shownDialog(const std::function<raster::PixelMap()>& screen, int32_t& width, int32_t& height)
{
    // The size is read and the picture taken while the scene lives; on return the scene closes its
    // dialog, so a scratch dialog opened afterwards has the server without it.
    Scene scene;
    width = scene.dialog()->getWidth();
    height = scene.dialog()->getHeight();
    return contentOf(screen(), scene.dialog());
}

// Runs each test on the base class's headless server with default settings. A test captures the
// scene first, lets it go, and only then paints the expected picture through scratch dialogs on
// the same server.
class OptionViewsSeen : public WindowTest {
protected:
    OptionViewsSeen()
    {
        FDefaultPool::resetForTesting();
        // Flushes, then copies the composite, so that a picture already taken does not change when
        // the scratch dialogs draw later. The function captures this and must not outlive the
        // fixture.
        screen = [this] {
            host.server().flush();
            return copyOf(host.server().composite());
        };
    }
    ~OptionViewsSeen() override { FDefaultPool::resetForTesting(); }

    // As a member it is built after the base class has set up the windows and goes before the base
    // class takes them down, so schemes and test fonts are in place for the whole test body.
    SceneSchemes schemes;
    std::function<raster::PixelMap()> screen;
};

TEST_F(OptionViewsSeen, ThePcmOptionsViewWithAndWithoutIncludeAndImport)
{
    for (const bool withIncludeAndImport : {false, true}) {
        SCOPED_TRACE(withIncludeAndImport);
        // A placeholder that lets the picture leave the block; the scene has to be gone before the
        // scratch dialog opens.
        raster::PixelMap shown(1, 1, 32);
        {
            PcmOptionsScene scene(withIncludeAndImport);
            shown = contentOf(screen(), scene.dialog());
        }
        // The size is the same with and without the lower frames: the view keeps its height of 170
        // and leaves the space empty when they are not asked for.
        constexpr int32_t W = 407, H = 170;
        ASSERT_EQ(shown.width(), W);
        ASSERT_EQ(shown.height(), H);

        raster::PixelMap expected = dialogBackground(W, H);
        // Shares the server and the screen function with the scene, so expected and shown pixels
        // come through the same drawing path.
        ScratchDialog scratch(host.server(), W, H, 0, screen);
        // The top row of frames starts at 2 * 23 = 46 and is 43 high, so it ends at 89.
        const int32_t top = (row + 3) * 2, h = 2 * row + 3;
        // The scene has two channels with split on, which is entry 1, "Stereo Split". The last two
        // entries follow from its maximum of 6 channels.
        scratch.paintAlone(menuFrame(URect(0, top, kColumn, top + h), "Channels",
                                     listOf({"Mono", "Stereo Split", "Stereo Interleaved", "6 Chan. Split",
                                             "6 Chan. Interleaved"},
                                            1)),
                           expected);
        // A sample size of 3 bytes is 24 bits, entry 2.
        scratch.paintAlone(menuFrame(URect(kColumn + m, top, 2 * kColumn + m, top + h), "Resolution",
                                     listOf({"8 Bit", "16 Bit", "24 Bit"}, 2)),
                           expected);
        // The scene's 48000 Hz is entry 6. This list goes up to 96 kHz, while rateFrame's ends at
        // 48 kHz, so that helper cannot be used here.
        scratch.paintAlone(menuFrame(URect(2 * (kColumn + m), top, 3 * kColumn + 2 * m, top + h), "Sample Rate",
                                     listOf({"8.000 kHz", "11.025 kHz", "16.000 kHz", "22.050 kHz", "32.000 kHz",
                                             "44.100 kHz", "48.000 kHz", "64.000 kHz", "88.200 kHz", "96.000 kHz"},
                                            6)),
                           expected);
        if (withIncludeAndImport) {
            // The lower frames start at 46 + 43 + 8 = 97 and end at 97 + 67 = 164, inside the 170
            // of the view.
            const int32_t below = top + h + m;
            scratch.paintAlone(boxFrame(0, below, "Include", "Automation", true, "Effects", false), expected);
            scratch.paintAlone(boxFrame(kColumn + m, below, "Import to", "Pool", true, "Audio Track", false), expected);
        }
        // The expected picture is painted with the same control classes, so controls that drew
        // nothing would match on both sides. Requiring more than 1000 pixels that differ from the
        // bare background rules that out.
        EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
        expectGolden(shown, expected, withIncludeAndImport ? "pcm-options-include-seen" : "pcm-options-seen");
    }
}

TEST_F(OptionViewsSeen, TheOggOptionsView)
{
    raster::PixelMap shown(1, 1, 32);
    {
        OggOptionsScene scene;
        shown = contentOf(screen(), scene.dialog());
    }
    constexpr int32_t W = 407, H = 170, kLabel = 75, kQuality = 235;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, 0, screen);
    // The quality row, then the three columns below it and the Options button under them.
    scratch.paintAlone(new ULabel(URect(0, 0, kLabel, row), "Quality:", UTextDisplay::kAlignLeft, 0), expected);
    // The scene's quality of 0.5 shows as "Medium", entry 1.
    auto* quality = listOf({"Fast", "Medium", "Highest"}, 1);
    scratch.paintAlone(new UOptionMenu(URect(kLabel + m, 0, kLabel + m + kQuality, row), kFieldStyle, quality, nullptr, 0),
                       expected);
    quality->release();
    // The columns start at 20 + 16 = 36 and are 67 high, so the button below them runs from 111 to
    // 135.
    const int32_t top = row + 2 * m, pair = 3 * m + 2 * (kBox + 3) + 1;
    scratch.paintAlone(boxFrame(0, top, "Include", "Automation", true, "Effects", false), expected);
    scratch.paintAlone(channelsFrame(top, pair, true), expected);
    // The scene's 22050 Hz is entry 3.
    scratch.paintAlone(rateFrame(top, 3), expected);
    auto* options = new UValue;
    scratch.paintAlone(new UTextButton(URect(0, top + pair + m, 75, top + pair + m + kButtonHeight), 0, options, "Options"),
                       expected);
    options->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "ogg-options-seen");
}

TEST_F(OptionViewsSeen, TheMp3OptionsView)
{
    raster::PixelMap shown(1, 1, 32);
    int32_t formats = 0;
    {
        MP3OptionsScene scene;
        // Read from the engine while the scene still exists, because the expected list depends on
        // whether the codec supplied any formats.
        formats = scene.engine().getFormatCount();
        shown = contentOf(screen(), scene.dialog());
    }
    constexpr int32_t W = 407, H = 170, kLabel = 75, kMenu = 235;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, 0, screen);
    // The format and quality rows, the three columns, then the Options button and the
    // mp3PRO switch. The formats are the codec module's, when it is there.
    std::vector<std::string> list;
    // With no formats the list stays empty. Otherwise each of the eight rates has 14 bit rates,
    // the higher set from 32000 Hz up, which makes 112 entries ordered by rate first and then by
    // falling bit rate.
    if (formats > 0)
        for (const int32_t rate : {44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000})
            for (const int32_t kbps : rate >= 32000 ? std::vector<int32_t>{320, 256, 224, 192, 160, 128, 112, 96, 80,
                                                                           64, 56, 48, 40, 32}
                                                    : std::vector<int32_t>{160, 144, 128, 112, 96, 80, 64, 56, 48, 40,
                                                                           32, 24, 16, 8}) {
                char text[64];
                // Three decimals are printed even for whole values: 44100 gives "44.100 kHz" and
                // 8000 gives "8.000 kHz".
                std::snprintf(text, sizeof text, "%d kBit/s; %.3f kHz; Stereo", kbps, rate / 1000.0);
                list.emplace_back(text);
            }
    // Compares the counts before the pictures, since the closed menu shows only one entry and
    // could not reveal a longer or shorter list.
    EXPECT_EQ(formats, int32_t(list.size()));
    const char* rows[2] = {"Attributes:", "Quality:"};
    // Entry 5 of the first rate is 128 kBit/s at 44.100 kHz, after 320, 256, 224, 192 and 160.
    // That is the format index the scene sets.
    UStringListValue* menus[2] = {listOf(list, 5), listOf({"Fast", "Medium", "Highest"}, 1)};
    for (int32_t i = 0; i < 2; ++i) {
        // The two rows start at 0 and 28.
        const int32_t y = i * (row + m);
        scratch.paintAlone(new ULabel(URect(0, y, kLabel, y + row), rows[i], UTextDisplay::kAlignLeft, 0), expected);
        scratch.paintAlone(new UOptionMenu(URect(kLabel + m, y, kLabel + m + kMenu, y + row), kFieldStyle, menus[i],
                                           nullptr, 0),
                           expected);
        menus[i]->release();
    }
    // The columns start at 40 + 24 = 64 and end at 131, so the button and the switch below them
    // start at 139. The button ends at 163, still inside the view.
    const int32_t top = 2 * row + 3 * m, pair = 3 * m + 2 * (kBox + 3) + 1;
    scratch.paintAlone(boxFrame(0, top, "Include", "Automation", true, "Effects", false), expected);
    scratch.paintAlone(channelsFrame(top, pair, false), expected);
    scratch.paintAlone(rateFrame(top, 5), expected);
    const int32_t bottom = top + pair + m;
    auto* options = new UValue;
    scratch.paintAlone(new UTextButton(URect(0, bottom, 75, bottom + kButtonHeight), 0, options, "Options"), expected);
    options->release();
    auto* pro = new UValue;
    // The switch starts two margins right of the 75 wide button, at 91, and is one column wide.
    // Its value is left as created, because the scene does not turn mp3PRO on.
    scratch.paintAlone(new UCheckBox(URect(75 + 2 * m, bottom, 75 + 2 * m + kColumn, bottom + kBox), pro, "mp3PRO"),
                       expected);
    pro->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "mp3-options-seen");
}

TEST_F(OptionViewsSeen, TheTagsViewInTheOptionDialog)
{
    int32_t W = 0, H = 0;
    const raster::PixelMap shown = shownDialog<ID3DialogScene>(screen, W, H);
    // The view: the label column, the 220 fields right of it, six rows of (row + 3).
    const UFont font = scheme().getFont(SchemeFont::kLabelFont);
    const char* labels[5] = {"Title:", "Artist:", "Album:", "Year:", "Comment:"};
    int32_t column = 0;
    for (const char* label : labels)
        column = std::max(column, measureTextWidth(font, label));
    // The label column is the widest label plus a margin but not under 70, so its width follows
    // the font. A widest label of 50 gives 58 and is raised to 70; one of 66 gives 74.
    column = std::max(column + m, 70);
    // Six rows of 20 with five gaps of 3 between them make 135, with no gap after the last row.
    const int32_t viewWidth = column + 220, viewHeight = 6 * row + 15;
    // The dialog: the view's frame grown by a margin, one margin from the corner, then the
    // button row.
    const URect decoration(m, m, m + std::max(viewWidth + 2 * m, m + 2 * kButtonWidth), m + viewHeight + 2 * m);
    // With a column of 70 the view is 290 wide, the decoration 306 and the dialog 322. The two
    // buttons need only 168, so the view decides the width.
    ASSERT_EQ(W, decoration.getWidth() + 2 * m);
    // The decoration is 135 + 16 = 151 high; three margins and the button bring the dialog to 199.
    ASSERT_EQ(H, decoration.getHeight() + 3 * m + kButtonHeight);
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, POptionDialog::kStyle, screen);
    scratch.paintAlone(new UFrame(decoration, 2, nullptr), expected);
    // The untitled group's client area is inset by 2; the view is centred in it.
    const int32_t vx = decoration.left + 2 + (decoration.getWidth() - 4 - viewWidth) / 2;
    // For the height this gives 8 + 2 + (151 - 4 - 135) / 2 = 16, so the view starts two margins
    // from the top.
    const int32_t vy = decoration.top + 2 + (decoration.getHeight() - 4 - viewHeight) / 2;
    // Turns a row number and a column offset inside the view into a rect in the dialog. Rows are
    // 23 apart, so row 3 starts 69 below the view's top.
    auto at = [&](int32_t r, int32_t left, int32_t width) {
        return URect(vx + left, vy + r * (row + 3), vx + left + width, vy + r * (row + 3) + row);
    };
    auto text = [&](const URect& rect, const char* value) {
        auto* string = new UStringValue(value);
        scratch.paintAlone(new UTextEdit(rect, kFieldStyle, string, nullptr, 0), expected);
        string->release();
    };
    for (int32_t r = 0; r < 5; ++r)
        scratch.paintAlone(new ULabel(at(r, 0, column), labels[r], UTextDisplay::kAlignLeft, 0), expected);
    text(at(0, column, 220), kSceneTitle);
    text(at(1, column, 220), kSceneArtist);
    // The scene sets neither album nor comment, so rows 2 and 4 hold empty fields; row 3 is shared
    // by the year and the genre.
    text(at(2, column, 220), "");
    text(at(4, column, 220), "");
    auto* year = new UIntValue(0, 2199);
    year->setValue(kSceneYear);
    // Row 3 is filled from the left: the year box of 50, a margin, the genre label of 40 and a
    // menu of 122. Together they make 220, so the menu ends flush with the text fields above.
    scratch.paintAlone(new UValueBox(at(3, column, 50), kFieldStyle, year, nullptr, 0), expected);
    year->release();
    scratch.paintAlone(new ULabel(at(3, column + 50 + m, 40), "Genre:", UTextDisplay::kAlignLeft, 0), expected);
    std::vector<std::string> genres(ID3v1Tag::sortedGenreNames().begin(), ID3v1Tag::sortedGenreNames().end());
    // The menu lists the names in the order sortedGenreNames gives, so the entry is looked up by
    // name; the tag's genre number 31 is not used as a position in this list.
    const auto trance = std::find(genres.begin(), genres.end(), std::string("Trance"));
    auto* genre = listOf(genres, int32_t(trance - genres.begin()));
    scratch.paintAlone(new UOptionMenu(at(3, column + 50 + m + 40, 130 - m), kFieldStyle, genre, nullptr, 0), expected);
    genre->release();
    auto* insert = new UValue;
    insert->setValue(1);
    scratch.paintAlone(new UCheckBox(at(5, 0, 220), insert, "Insert Options"), expected);
    insert->release();
    // The buttons are painted from the dialog's size, so W and H must be the full dialog and not
    // the view.
    scratch.paintOkCancel(expected, W, H);
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "id3-option-dialog-seen");
}

TEST_F(OptionViewsSeen, TheAC3OptionsView)
{
    raster::PixelMap shown(1, 1, 32);
    {
        AC3OptionsScene scene;
        shown = contentOf(screen(), scene.dialog());
    }
    constexpr int32_t W = 407, H = 170;
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, 0, screen);
    // The Include frame and the rate frame beside it, as high, then the Wave switch across.
    const int32_t top = 2 * row + 3, pair = 3 * m + 2 * (kBox + 3) + 1;
    // The frames start at 43, three pixels higher than in the PCM view. They are 67 high and end
    // at 110.
    scratch.paintAlone(boxFrame(0, top, "Include", "Automation", true, "Effects", false), expected);
    // The menu frame is stretched to the height of the Include frame here, unlike the 43 high
    // frame that rateFrame builds. Only three rates are listed, and the scene's 48000 Hz is entry
    // 2.
    scratch.paintAlone(menuFrame(URect(kColumn + m, top, 2 * kColumn + m, top + pair), "Sample Rate",
                                 listOf({"32.000 kHz", "44.100 kHz", "48.000 kHz"}, 2)),
                       expected);
    auto* wave = new UValue;
    wave->setValue(1);
    const int32_t below = top + pair + m;
    // The switch starts at 43 + 67 + 8 = 118 and spans the view but for a margin at each side.
    scratch.paintAlone(new UCheckBox(URect(m, below, W - m, below + kBox), wave, "Save as Dolby Digital Wave File"),
                       expected);
    wave->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "ac3-options-seen");
}

TEST_F(OptionViewsSeen, TheAC3EncodersViewInItsOptionDialog)
{
    int32_t W = 0, H = 0;
    const raster::PixelMap shown = shownDialog<AC3DialogScene>(screen, W, H);
    // The view at the top left, three rows of a 130 label and a 235 menu, then the button
    // row: two margins and a button's height.
    constexpr int32_t kLabel = 130, kMenu = 235;
    ASSERT_EQ(W, kLabel + m + kMenu);
    // Three rows of 20 with two gaps of 8 make a view of 76; two margins and the 24 high button
    // bring the dialog to 116.
    ASSERT_EQ(H, 3 * row + 2 * m + 2 * m + kButtonHeight);
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);
    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, POptionDialog::kStyle, screen);
    std::vector<std::string> rates, norms;
    for (const int32_t kbps : {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 448, 512, 576, 640})
        rates.push_back(std::to_string(kbps) + " kbit/s");
    // Entry i stands for -(i + 1) dB, which gives 31 entries from -1 down to -31.
    for (int32_t db = -1; db >= -31; --db)
        norms.push_back(std::to_string(db) + " dB");
    const std::vector<std::string> services = {"Main Audio Service: Complete Main",
        "Main Audio Service: Music and Effects", "Associated Service: Visually Impaired",
        "Associated Service: Hearing Impaired", "Associated Service: Dialogue", "Associated Service: Commentary",
        "Associated Service: Emergency", "Associated Service: Voice Over"};
    const char* labels[3] = {"Bit Rate:", "Service Type:", "Dialog Normalization:"};
    // The scene's 192000 bit/s is entry 10 of the rates, its service type 5 is "Associated
    // Service: Commentary", and -24 dB is entry 23 because the list starts at -1.
    UStringListValue* menus[3] = {listOf(rates, 10), listOf(services, 5), listOf(norms, 23)};
    for (int32_t i = 0; i < 3; ++i) {
        // The rows start at 0, 28 and 56. Here they are a full margin apart, not the 3 pixels used
        // in the tag's view.
        const int32_t y = i * (row + m);
        scratch.paintAlone(new ULabel(URect(0, y, kLabel, y + row), labels[i], UTextDisplay::kAlignLeft, 0), expected);
        scratch.paintAlone(new UOptionMenu(URect(kLabel + m, y, kLabel + m + kMenu, y + row), kFieldStyle, menus[i],
                                           nullptr, 0),
                           expected);
        menus[i]->release();
    }
    scratch.paintOkCancel(expected, W, H);
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "ac3-option-dialog-seen");
}

}} // namespace
} // namespace lumetra::testing
