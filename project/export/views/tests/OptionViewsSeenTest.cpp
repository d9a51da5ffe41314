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
#include <string>
#include <vector>

namespace lumetra::testing {
namespace {

constexpr int32_t m = 8, row = 20, kBox = 18, kButtonWidth = 80, kButtonHeight = 24;
constexpr int32_t kColumn = (407 - 3 * m) / 3;
constexpr uint32_t kFieldStyle = UTextDisplay::kFramed | UTextDisplay::kFixedFrame;

UScheme& scheme() { return currentControlScheme(); }

UStringListValue* listOf(const std::vector<std::string>& items, int32_t chosen)
{
    auto* value = new UStringListValue;
    for (const std::string& item : items)
        value->appendString(item.c_str());
    value->setValue(chosen);
    return value;
}

// A titled group box with one option menu over its row.
UFrame* menuFrame(const URect& at, const char* title, UStringListValue* value)
{
    auto* frame = new UFrame(at, 2, title);
    frame->addChild(new UOptionMenu(URect(m, 0, frame->getWidth() - m, row), kFieldStyle, value, nullptr, 0));
    value->release();
    return frame;
}

// A titled group box with two check boxes one below the other.
UFrame* boxFrame(int32_t x, int32_t y, const char* title, const char* first, bool firstOn, const char* second,
                 bool secondOn)
{
    auto* frame = new UFrame(URect(x, y, x + kColumn, y + 3 * m + 2 * (kBox + 3) + 1), 2, title);
    const char* titles[2] = {first, second};
    const bool on[2] = {firstOn, secondOn};
    for (int32_t i = 0; i < 2; ++i) {
        auto* value = new UValue;
        value->setValue(on[i] ? 1 : 0);
        const int32_t top = i * (kBox + 3);
        frame->addChild(new UCheckBox(URect(m, top, frame->getWidth() - m, top + kBox), value, titles[i]));
        value->release();
    }
    return frame;
}

class OptionViewsSeen : public WindowTest {
protected:
    OptionViewsSeen()
    {
        FDefaultPool::resetForTesting();
        screen = [this] {
            host.server().flush();
            return copyOf(host.server().composite());
        };
    }
    ~OptionViewsSeen() override { FDefaultPool::resetForTesting(); }

    SceneSchemes schemes;
    std::function<raster::PixelMap()> screen;
};

TEST_F(OptionViewsSeen, ThePcmOptionsViewWithAndWithoutIncludeAndImport)
{
    for (const bool withIncludeAndImport : {false, true}) {
        SCOPED_TRACE(withIncludeAndImport);
        raster::PixelMap shown(1, 1, 32);
        {
            PcmOptionsScene scene(withIncludeAndImport);
            shown = contentOf(screen(), scene.dialog());
        }
        constexpr int32_t W = 407, H = 170;
        ASSERT_EQ(shown.width(), W);
        ASSERT_EQ(shown.height(), H);

        raster::PixelMap expected = dialogBackground(W, H);
        ScratchDialog scratch(host.server(), W, H, 0, screen);
        const int32_t top = (row + 3) * 2, h = 2 * row + 3;
        scratch.paintAlone(menuFrame(URect(0, top, kColumn, top + h), "Channels",
                                     listOf({"Mono", "Stereo Split", "Stereo Interleaved", "6 Chan. Split",
                                             "6 Chan. Interleaved"},
                                            1)),
                           expected);
        scratch.paintAlone(menuFrame(URect(kColumn + m, top, 2 * kColumn + m, top + h), "Resolution",
                                     listOf({"8 Bit", "16 Bit", "24 Bit"}, 2)),
                           expected);
        scratch.paintAlone(menuFrame(URect(2 * (kColumn + m), top, 3 * kColumn + 2 * m, top + h), "Sample Rate",
                                     listOf({"8.000 kHz", "11.025 kHz", "16.000 kHz", "22.050 kHz", "32.000 kHz",
                                             "44.100 kHz", "48.000 kHz", "64.000 kHz", "88.200 kHz", "96.000 kHz"},
                                            6)),
                           expected);
        if (withIncludeAndImport) {
            const int32_t below = top + h + m;
            scratch.paintAlone(boxFrame(0, below, "Include", "Automation", true, "Effects", false), expected);
            scratch.paintAlone(boxFrame(kColumn + m, below, "Import to", "Pool", true, "Audio Track", false), expected);
        }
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
    auto* quality = listOf({"Fast", "Medium", "Highest"}, 1);
    scratch.paintAlone(new UOptionMenu(URect(kLabel + m, 0, kLabel + m + kQuality, row), kFieldStyle, quality, nullptr, 0),
                       expected);
    quality->release();
    const int32_t top = row + 2 * m, pair = 3 * m + 2 * (kBox + 3) + 1;
    scratch.paintAlone(boxFrame(0, top, "Include", "Automation", true, "Effects", false), expected);
    auto* channels = new UFrame(URect(kColumn + m, top, 2 * kColumn + m, top + pair), 2, "Channels");
    auto* group = new URadioGroup(URect(0, 0, channels->getWidth(), 2 * (kBox + 3)));
    const char* titles[2] = {"Mono", "Stereo"};
    for (int32_t i = 0; i < 2; ++i) {
        auto* value = new UValue;
        value->setValue(i == 0 ? 1 : 0);
        const int32_t y = i * (kBox + 3);
        group->addChild(new URadioButton(URect(m, y, channels->getWidth() - m, y + kBox), value, titles[i]));
        value->release();
    }
    channels->addChild(group);
    scratch.paintAlone(channels, expected);
    scratch.paintAlone(menuFrame(URect(2 * (kColumn + m), top, 3 * kColumn + 2 * m, top + 2 * row + 3), "Sample Rate",
                                 listOf({"8.000 kHz", "11.025 kHz", "16.000 kHz", "22.050 kHz", "32.000 kHz",
                                         "44.100 kHz", "48.000 kHz"},
                                        3)),
                       expected);
    auto* options = new UValue;
    scratch.paintAlone(new UTextButton(URect(0, top + pair + m, 75, top + pair + m + kButtonHeight), 0, options, "Options"),
                       expected);
    options->release();
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "ogg-options-seen");
}

TEST_F(OptionViewsSeen, TheTagsViewInTheOptionDialog)
{
    raster::PixelMap shown(1, 1, 32);
    int32_t W = 0, H = 0;
    {
        ID3DialogScene scene;
        shown = contentOf(screen(), scene.dialog());
        W = scene.dialog()->getWidth();
        H = scene.dialog()->getHeight();
    }
    // The view: the label column, the 220 fields right of it, six rows of (row + 3).
    const UFont font = scheme().getFont(SchemeFont::kLabelFont);
    const char* labels[5] = {"Title:", "Artist:", "Album:", "Year:", "Comment:"};
    int32_t column = 0;
    for (const char* label : labels)
        column = std::max(column, measureTextWidth(font, label));
    column = std::max(column + m, 70);
    const int32_t viewWidth = column + 220, viewHeight = 6 * row + 15;
    // The dialog: the view's frame grown by a margin, one margin from the corner, then the
    // button row.
    const URect decoration(m, m, m + std::max(viewWidth + 2 * m, m + 2 * kButtonWidth), m + viewHeight + 2 * m);
    ASSERT_EQ(W, decoration.getWidth() + 2 * m);
    ASSERT_EQ(H, decoration.getHeight() + 3 * m + kButtonHeight);
    ASSERT_EQ(shown.width(), W);
    ASSERT_EQ(shown.height(), H);

    raster::PixelMap expected = dialogBackground(W, H);
    ScratchDialog scratch(host.server(), W, H, POptionDialog::kStyle, screen);
    scratch.paintAlone(new UFrame(decoration, 2, nullptr), expected);
    // The untitled group's client area is inset by 2; the view is centred in it.
    const int32_t vx = decoration.left + 2 + (decoration.getWidth() - 4 - viewWidth) / 2;
    const int32_t vy = decoration.top + 2 + (decoration.getHeight() - 4 - viewHeight) / 2;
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
    text(at(2, column, 220), "");
    text(at(4, column, 220), "");
    auto* year = new UIntValue(0, 2199);
    year->setValue(kSceneYear);
    scratch.paintAlone(new UValueBox(at(3, column, 50), kFieldStyle, year, nullptr, 0), expected);
    year->release();
    scratch.paintAlone(new ULabel(at(3, column + 50 + m, 40), "Genre:", UTextDisplay::kAlignLeft, 0), expected);
    std::vector<std::string> genres(ID3v1Tag::sortedGenreNames().begin(), ID3v1Tag::sortedGenreNames().end());
    const auto trance = std::find(genres.begin(), genres.end(), std::string("Trance"));
    auto* genre = listOf(genres, int32_t(trance - genres.begin()));
    scratch.paintAlone(new UOptionMenu(at(3, column + 50 + m + 40, 130 - m), kFieldStyle, genre, nullptr, 0), expected);
    genre->release();
    auto* insert = new UValue;
    insert->setValue(1);
    scratch.paintAlone(new UCheckBox(at(5, 0, 220), insert, "Insert Options"), expected);
    insert->release();
    // OK, the default button, at the bottom right; Cancel a button and a margin to its left.
    const URect ok(W - m - kButtonWidth, H - m - kButtonHeight, W - m, H - m);
    URect cancel = ok;
    cancel.offset(-(kButtonWidth + m), 0);
    scratch.paintAlone(scheme().createControl(0, cancel, 0, nullptr, "Cancel"), expected);
    scratch.paintAlone(scheme().createControl(0, ok, 0, nullptr, "OK"), expected,
                       [](lumetra::UModalDialog& dialog, UView& view) {
                           dialog.setDefaultButton(static_cast<UControl*>(&view));
                       });
    EXPECT_GT(compareImages(shown, dialogBackground(W, H), 0).count, 1000) << "the children show";
    expectGolden(shown, expected, "id3-option-dialog-seen");
}

} // namespace
} // namespace lumetra::testing
