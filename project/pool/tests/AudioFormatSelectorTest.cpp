// The audio format selector: the rate table with its fallback, the width, channel and file
// format menus, the getters' "Keep" answers and the layout of its rows.
#include "project/pool/PAudioFormatSelector.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/FAutoRelease.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using Selector = PAudioFormatSelector;

// Gives each test a fresh scheme and a list of three file types. The selector is built from the
// list and the scheme's metrics, so both have to exist before a test makes one.
class AudioFormatSelectorTest : public WindowTest {
protected:
    AudioFormatSelectorTest()
    {
        // One scheme object fills all three slots. The release gives up only the reference from
        // new; the scheme lives on through setSchemes until the destructor resets the slots.
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        // The list owns the types made with new below, so no test deletes them. A type returned by
        // a selector is compared while the list is still alive.
        types.setOwnershipMode(CmContainer::kModeOwned);
        types.addLast(new FFileType("Wave File", "WAVE", "wav", "audio/wav"));
        types.addLast(new FFileType("AIFF File", "AIFF", "aif", "audio/aiff"));
        // A type without a description: its menu item must still appear, with an empty title, so
        // that the items after "Keep" stay in step with the list's indices.
        types.addLast(new FFileType(nullptr, "RAW ", "raw", nullptr));
    }
    ~AudioFormatSelectorTest() override { UScheme::resetSchemes(); }
    // Reads the titles in menu order, so a comparison checks the items' positions as well as their
    // wording.
    static std::vector<std::string> titles(const UOptionMenu* menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu->getMenu()->countItems(); ++i)
            out.push_back(UOptionMenu::itemAt(menu->getMenu(), i)->getTitle());
        return out;
    }
    CmLinkedList types;
};

TEST_F(AudioFormatSelectorTest, RatesSelectTheirItemAndAnyOtherRateFallsTo44100)
{
    struct Case {
        double rate;
        int32_t item;
        double chosen;
    };
    // Item 0 is "Keep" and reads back as -1.0; the table's rates follow from item 1. For example
    // 48000.9 is cut to 48000 and finds item 7, while -0.5 is cut to 0, not to -1, and so lands on
    // 44100 at item 6 instead of "Keep".
    const Case cases[] = {
        {-1.0, 0, -1.0},       {8000.0, 1, 8000.0},   {11025.0, 2, 11025.0}, {16000.0, 3, 16000.0},
        {22050.0, 4, 22050.0}, {32000.0, 5, 32000.0}, {44100.0, 6, 44100.0}, {48000.0, 7, 48000.0},
        {64000.0, 8, 64000.0}, {88200.0, 9, 88200.0}, {96000.0, 10, 96000.0},
        // Truncated before the lookup; unknown rates, 0 and -2 give the default item.
        {48000.9, 7, 48000.0}, {47999.0, 6, 44100.0}, {12345.0, 6, 44100.0}, {0.0, 6, 44100.0},
        {-2.0, 6, 44100.0},    {-0.5, 6, 44100.0},    {192000.0, 6, 44100.0},
    };
    FReleasedPtr<Selector> selector(new Selector(0, 0, 0, 2, 16, 0, nullptr, -1, 44100.0));
    EXPECT_EQ(titles(selector->getRateMenu()),
              (std::vector<std::string>{"Keep", "8.000 kHz", "11.025 kHz", "16.000 kHz", "22.050 kHz", "32.000 kHz",
                                        "44.100 kHz", "48.000 kHz", "64.000 kHz", "88.200 kHz", "96.000 kHz"}));
    // One selector serves all the cases, so a selection has to replace the one before: 47999 comes
    // right after 48000.9 and must move the menu from item 7 to item 6.
    for (const Case c : cases) {
        SCOPED_TRACE(c.rate);
        selector->selectSampleRate(c.rate);
        EXPECT_EQ(Selector::chosenItem(selector->getRateMenu()), c.item);
        EXPECT_EQ(selector->getSampleRate(), c.chosen);
        EXPECT_EQ(selector->isSampleRateChosen(), c.chosen != -1.0);
    }
}

TEST_F(AudioFormatSelectorTest, WidthAndChannelsStartFromTheGivenValues)
{
    struct Case {
        int32_t channels, width;
        int32_t channelsItem, widthItem;
        int32_t gotChannels, gotWidth;
    };
    // Only 1 and 2 channels and widths of 16 and 24 bits have items. Any other value here falls to
    // item 0, which the getters report as -1: 2 channels at 25 bits keep "Stereo" at item 2 but
    // answer -1 for the width.
    const Case cases[] = {
        {2, 16, 2, 1, 2, 16}, {1, 24, 1, 2, 1, 24}, {0, 8, 0, 0, -1, -1},
        {3, 32, 0, 0, -1, -1}, {-1, 15, 0, 0, -1, -1}, {2, 25, 2, 0, 2, -1},
    };
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " " + std::to_string(c.width));
        FReleasedPtr<Selector> selector(new Selector(0, 0, 0, c.channels, c.width, 0, nullptr, -1, -1.0));
        EXPECT_EQ(Selector::chosenItem(selector->getChannelsMenu()), c.channelsItem);
        EXPECT_EQ(Selector::chosenItem(selector->getWidthMenu()), c.widthItem);
        EXPECT_EQ(selector->getChannels(), c.gotChannels);
        EXPECT_EQ(selector->getSampleWidth(), c.gotWidth);
        // The rate is "Keep" and there is no file type list, so the answer depends on the width
        // and the channels alone; one of them is enough.
        EXPECT_EQ(selector->isAnyChosen(), c.gotChannels != -1 || c.gotWidth != -1);
    }
    FReleasedPtr<Selector> selector(new Selector(0, 0, 0, 2, 16, 0, nullptr, -1, -1.0));
    EXPECT_EQ(titles(selector->getWidthMenu()), (std::vector<std::string>{"Keep", "16 Bit", "24 Bit"}));
    EXPECT_EQ(titles(selector->getChannelsMenu()), (std::vector<std::string>{"Keep", "Mono", "Stereo Interleaved"}));
}

TEST_F(AudioFormatSelectorTest, KeepEverywhereChoosesNothing)
{
    // Starts with a real choice in all four menus: 48 kHz, 24 bits, stereo and the second file
    // type.
    FReleasedPtr<Selector> selector(new Selector(0, 0, 0, 2, 24, 0, &types, 1, 48000.0));
    EXPECT_TRUE(selector->isAnyChosen());
    // The format menu is left out at first to show that a file type by itself counts as a choice.
    for (UOptionMenu* menu : {selector->getRateMenu(), selector->getWidthMenu(), selector->getChannelsMenu()})
        Selector::choose(menu, 0);
    EXPECT_TRUE(selector->isAnyChosen()) << "the file type is still chosen";
    Selector::choose(selector->getFormatMenu(), 0);
    EXPECT_FALSE(selector->isAnyChosen());
    EXPECT_FALSE(selector->isChannelsChosen());
    EXPECT_FALSE(selector->isSampleWidthChosen());
    EXPECT_FALSE(selector->isSampleRateChosen());
    // This answer stays true with all four menus on "Keep", so it cannot tell a caller whether the
    // user chose anything.
    EXPECT_TRUE(selector->isFrameFormatChosen());
    EXPECT_EQ(selector->getFileType(), nullptr);
    EXPECT_EQ(selector->getFileTypeIndex(), -1);
}

TEST_F(AudioFormatSelectorTest, AStoredFileTypeIndexSelectsTheSameTypeAgain)
{
    // A file type index is one less than its menu item, because "Keep" takes item 0: index 1 is
    // item 2, and -1 is "Keep" itself. The getter must undo that shift, or a stored choice would
    // move by one each time the window opens.
    for (const int16_t index : {int16_t(-1), int16_t(0), int16_t(1), int16_t(2)}) {
        SCOPED_TRACE(index);
        FReleasedPtr<Selector> first(new Selector(0, 0, 0, 2, 16, 0, &types, index, 44100.0));
        const int16_t stored = first->getFileTypeIndex();
        EXPECT_EQ(stored, index);
        FReleasedPtr<Selector> again(new Selector(0, 0, 0, 2, 16, 0, &types, stored, 44100.0));
        EXPECT_EQ(again->getFileTypeIndex(), index);
        const FFileType* type = again->getFileType();
        if (index < 0) {
            EXPECT_EQ(type, nullptr);
        } else {
            ASSERT_NE(type, nullptr);
            EXPECT_STREQ(type->getDescription(), static_cast<FFileType*>(types.at(index))->getDescription());
        }
    }
    // An index past the list keeps the format; the menu lists each type's description.
    FReleasedPtr<Selector> past(new Selector(0, 0, 0, 2, 16, 0, &types, 3, 44100.0));
    // The three types have indices 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(past->getFileTypeIndex(), -1);
    EXPECT_EQ(titles(past->getFormatMenu()), (std::vector<std::string>{"Keep", "Wave File", "AIFF File", ""}));
}

TEST_F(AudioFormatSelectorTest, WithoutFileTypesTheFormHasThreeRows)
{
    // An empty list must act like no list at all, even though index 0 is asked for: no format
    // menu, and getters that cope with its absence.
    CmLinkedList empty;
    const CmLinkedList* lists[] = {nullptr, &empty};
    for (const CmLinkedList* list : lists) {
        FReleasedPtr<Selector> selector(new Selector(12, 34, 0, 2, 16, 0, list, 0, 44100.0));
        EXPECT_EQ(selector->getFormatMenu(), nullptr);
        EXPECT_EQ(selector->getFileType(), nullptr);
        EXPECT_EQ(selector->getFileTypeIndex(), -1);
        EXPECT_EQ(selector->getChildCount(), 3);
        // The frame is placed at the given corner and is 300 by 120: 12 + 300 = 312 and 34 + 120 =
        // 154.
        EXPECT_EQ(selector->getFrame(), URect(12, 34, 312, 154));
    }
    FReleasedPtr<Selector> four(new Selector(0, 0, 0, 2, 16, 0, &types, 0, 44100.0));
    // Stops here if the fourth row is missing, since the format menu would then be null and the
    // loop below reads through it.
    ASSERT_EQ(four->getChildCount(), 4);
    // One row per menu, each below the one before from the same left edge, labels 130 wide;
    // the menu's style sizes it to its text within the 230-pixel row.
    const UOptionMenu* menus[] = {four->getRateMenu(), four->getWidthMenu(), four->getChannelsMenu(),
                                  four->getFormatMenu()};
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_LE(menus[i]->getWidth(), 230);
        EXPECT_EQ(menus[i]->getFrame().left, menus[0]->getFrame().left);
        EXPECT_EQ(menus[i]->getInset(), 130);
        EXPECT_EQ(menus[i]->getSizeMode(), 0x600u);
        if (i > 0) {
            // Rows may touch but not overlap.
            EXPECT_GE(menus[i]->getFrame().top, menus[i - 1]->getFrame().bottom);
        }
    }
    EXPECT_STREQ(four->getRateMenu()->getName().text(), "Sample Rate");
    EXPECT_STREQ(four->getFormatMenu()->getName().text(), "File Format");
}

}} // namespace
} // namespace lumetra::testing
