// A MIDI channel's insert and send slot lists in its settings window, built from the
// program's skin: which rows they show, which slot each row's controls serve, and how a
// row follows an effect chosen in it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessenger.h"
#include "framework/UValueProxy.h"
#include "foundation/misc/FComponentManager.h"
#include "midi/effects/PMidiEffectBase.h"
#include "midi/effects/PMidiEffectValues.h"
#include "midi/setup/PMidiValues.h"
#include "mixer/track/PMidiSlotList.h"
#include "mixer/track/PTrackEffectWindow.h"
#include "mixer/track/tests/TrackMixerScene.h"
#include "persistence/files/FPath.h"
#include "ui/controls/UControl.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// An effect that passes everything: enough to fill a slot.
CmObject* makeThru(CmObject*) { return new PMidiEffectBase("Thru", nullptr, 0, true, false); }

// Finds the slot lists by walking the view tree and recognises a row by the values its controls
// are bound to. Effects go in through a slot's menu or through setEffect, and settle then lets the
// posted row updates reach the lists.
class MidiSlotListTest : public WindowTest {
protected:
    MidiSlotListTest()
    {
        // The lists come from the skin, so it has to be loaded before a settings window is opened,
        // and "Thru" registered before a slot's menu is searched for it.
        UIWizard::instance().loadSkinFile(FNPath(LUMETRA_DEFAULT_SKIN_XML, kPathFile));
        PMidiEffectBase::registerEffect("Thru", &makeThru);
    }
    // The reset comes first: the no-effect component is registered again after it, so that it is
    // there for the next test.
    ~MidiSlotListTest() override { FComponentManager::resetForTesting(); PMidiEffectBase::registerNoEffectComponent(); }
    void settle()
    {
        // Row updates wait as posted messages. The first run finishes the layout so far, the drain
        // delivers the updates, and the second run lays out the rows they added or removed.
        run();
        drainMessages();
        run();
    }
    static void collect(UView* root, std::vector<PMidiSlotList*>& lists)
    {
        // The walk goes on below a list it has found, parents before children, so nested lists are
        // collected too.
        if (auto* list = dynamic_cast<PMidiSlotList*>(root))
            lists.push_back(list);
        std::vector<UView*> children;
        root->getChildren(children);
        for (UView* child : children)
            collect(child, lists);
    }
    // The settings window's list of that kind (the channel's list kinds).
    PMidiSlotList* listOf(UView* window, int32_t kind)
    {
        // Collected afresh on each call, so a list is never one remembered from an earlier window.
        // The first of the kind in tree order wins; null means the window has none.
        std::vector<PMidiSlotList*> lists;
        collect(window, lists);
        for (PMidiSlotList* list : lists)
            if (list->getListKind() == kind)
                return list;
        return nullptr;
    }
    static bool binds(UView* root, const UValue* value)
    {
        // Compares addresses, not contents. Two empty slots hold equal values, and only the
        // identity of the value tells which slot a row serves.
        if (auto* control = dynamic_cast<UControl*>(root); control && control->getValue() == value)
            return true;
        std::vector<UView*> children;
        root->getChildren(children);
        for (UView* child : children)
            if (binds(child, value))
                return true;
        return false;
    }
    static UOptionMenu* menuOf(UView* root, const UValue* value)
    {
        // Like binds, but another kind of control on the same value is passed over, since the
        // caller wants to send keys to the menu itself.
        if (auto* menu = dynamic_cast<UOptionMenu*>(root); menu && menu->getValue() == value)
            return menu;
        std::vector<UView*> children;
        root->getChildren(children);
        for (UView* child : children)
            if (UOptionMenu* found = menuOf(child, value))
                return found;
        return nullptr;
    }
    static UView* row(PMidiSlotList* list, int32_t index)
    {
        // An index past the rows gives null: with one row, index 1 is not below size 1. A negative
        // index becomes a huge size_t and ends the same way.
        std::vector<UView*> rows;
        list->getChildren(rows);
        return size_t(index) < rows.size() ? rows[size_t(index)] : nullptr;
    }
    // Chooses the effect through the slot's own menu value, as a click on its entry does.
    static void choose(PEffectListValue& menu, const char* name)
    {
        for (int32_t i = 0; i < menu.countStrings(); ++i)
            if (std::strcmp(menu.getStringAt(i), name) == 0) {
                // The value is the entry's position in the menu, and changeValue is the user's
                // kind of change, the one that makes the channel act on the choice.
                menu.changeValue(i);
                return;
            }
        // Reached only when no entry matched; the slot is then left as it was.
        ADD_FAILURE() << name << " is not in the menu";
    }
};

TEST_F(MidiSlotListTest, TheSettingsWindowShowsOneEmptyInsertAndSendRowBoundToTheFirstSlots)
{
    TrackMixerScene scene(1);
    auto* channel = dynamic_cast<PMidiChannel*>(scene.channels[2]);
    ASSERT_NE(channel, nullptr);
    UWindow* settings = scene.openSettings(2);
    ASSERT_NE(settings, nullptr);
    settle();
    PMidiSlotList* inserts = listOf(settings, PMidiChannel::kInsertList);
    PMidiSlotList* sends = listOf(settings, PMidiChannel::kSendList);
    ASSERT_NE(inserts, nullptr);
    ASSERT_NE(sends, nullptr);
    EXPECT_EQ(inserts->getSlotKind(), USlotColumn::kInsertSlots);
    EXPECT_EQ(sends->getSlotKind(), USlotColumn::kSendSlots);
    // The margins and spacing are the ones the skin gives both lists. The vertical spacing of 3 is
    // what later keeps stacked rows apart.
    for (PMidiSlotList* list : {inserts, sends}) {
        EXPECT_EQ(list->getChannel(), channel);
        EXPECT_EQ(list->getMarginX(), 6);
        EXPECT_EQ(list->getMarginY(), 6);
        EXPECT_EQ(list->getSpacingX(), 0);
        EXPECT_EQ(list->getSpacingY(), 3);
        EXPECT_EQ(list->getChildCount(), 1) << "all slots empty: one row to choose in";
    }
    // Insert row 0 is slot 1 (slot 0 holds the track parameters); send row 0 is send 0.
    UView* insertRow = row(inserts, 0);
    ASSERT_NE(insertRow, nullptr);
    EXPECT_TRUE(binds(insertRow, &channel->getInsertTypeValue(1)));
    EXPECT_TRUE(binds(insertRow, &channel->getInsertOnValue(1)));
    EXPECT_TRUE(binds(insertRow, &channel->getInsertEditValue(1)));
    EXPECT_FALSE(binds(insertRow, &channel->getInsertTypeValue(0)));
    UView* sendRow = row(sends, 0);
    ASSERT_NE(sendRow, nullptr);
    // A send row serves six values of its slot, an insert row three. The casts give the braced
    // list one element type, without which it would not compile.
    for (UValue* value : {static_cast<UValue*>(&channel->getSendTypeValue(0)), &channel->getSendOnValue(0),
                          &channel->getSendPreValue(0), static_cast<UValue*>(&channel->getSendOutValue(0)),
                          static_cast<UValue*>(&channel->getSendChannelValue(0)), &channel->getSendEditValue(0)}) {
        EXPECT_TRUE(binds(sendRow, value));
    }
    // Another channel's window shows that channel's slots.
    UView* own = channel->createView(1001);
    ASSERT_NE(own, nullptr);
    // This view comes from the same channel but is a second one, so it must have built its own
    // list instead of sharing the one in the settings window.
    PMidiSlotList* other = listOf(own, PMidiChannel::kInsertList);
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, inserts);
    // Made directly by the test and not by the scene, so the test gives it back.
    own->release();
}

TEST_F(MidiSlotListTest, ChoosingAnEffectInARowPostsUpdateSlotAndTheRowGrowsItsList)
{
    TrackMixerScene scene(1);
    auto* channel = dynamic_cast<PMidiChannel*>(scene.channels[3]);
    ASSERT_NE(channel, nullptr);
    ASSERT_NE(scene.openSettings(3), nullptr);
    settle();
    PMidiSlotList* inserts = listOf(scene.settings, PMidiChannel::kInsertList);
    PMidiSlotList* sends = listOf(scene.settings, PMidiChannel::kSendList);
    ASSERT_NE(inserts, nullptr);
    ASSERT_NE(sends, nullptr);
    // The choice only posts the update. Whether a list was told has to be checked before settle,
    // which delivers the message and leaves nothing waiting.
    choose(channel->getInsertTypeValue(1), "Thru");
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(inserts)) << "\"Update Slot\" waits for the insert list";
    EXPECT_FALSE(FMessenger::getMessenger()->isPosted(sends)) << "the send list is not told";
    settle();
    ASSERT_NE(channel->getInsert(1), nullptr);
    EXPECT_FALSE(channel->getInsert(1)->isPlaceholder());
    ASSERT_EQ(inserts->getChildCount(), 2) << "the filled row and one empty row after it";
    EXPECT_TRUE(binds(row(inserts, 1), &channel->getInsertTypeValue(2)));
    // Strictly greater, because the spacing lies between the two rows.
    EXPECT_GT(row(inserts, 1)->getFrame().top, row(inserts, 0)->getFrame().bottom) << "stacked";
    EXPECT_EQ(sends->getChildCount(), 1);
    // The send row's own menu, stepped to its last entry by the End key.
    UOptionMenu* sendMenu = menuOf(row(sends, 0), &channel->getSendTypeValue(0));
    ASSERT_NE(sendMenu, nullptr);
    // "Thru" is expected to be the last entry, which the name of send 0 confirms below. The change
    // comes through the control this time and has to post the same update as one made on the
    // value.
    EXPECT_TRUE(sendMenu->onKeyDown(UKeyCode(0, UKeyCode::kEnd, 0)));
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(sends));
    settle();
    ASSERT_NE(channel->getSend(0), nullptr);
    EXPECT_STREQ(channel->getSend(0)->getName().text(), "Thru");
    EXPECT_EQ(sends->getChildCount(), 2);
    EXPECT_TRUE(binds(row(sends, 1), &channel->getSendTypeValue(1)));
    // Emptied again: the trailing empty row goes.
    choose(channel->getInsertTypeValue(1), PMidiEffectBase::kNoEffect);
    settle();
    EXPECT_EQ(inserts->getChildCount(), 1);
}

// Each case fills a single slot and counts the rows. Those up to the filled one show, plus one
// empty row after it while a slot is left: row + 2, but at most 5 inserts or 4 sends.
TEST_F(MidiSlotListTest, RowsAtTheirBoundsShowUpToTheLastSlotAndNoFurther)
{
    struct Case {
        bool insert;
        int32_t row;
        bool fills;   // a slot exists for the row
        int32_t rows; // shown once the row holds an effect
    };
    // Insert row 3 gives 3 + 2 = 5 rows; row 4 would give 6 but stays at 5, as it is the last
    // slot. Row 5 has no slot, nothing is filled, and the one empty row remains.
    const Case cases[] = {
        {true, 0, true, 2},  {true, 3, true, 5},  {true, 4, true, 5},  {true, 5, false, 1},
        {false, 0, true, 2}, {false, 2, true, 4}, {false, 3, true, 4}, {false, 4, false, 1},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that the row count depends on one filled slot alone.
        TrackMixerScene scene(1);
        auto* channel = dynamic_cast<PMidiChannel*>(scene.channels[2]);
        ASSERT_NE(channel, nullptr);
        ASSERT_NE(scene.openSettings(2), nullptr);
        settle();
        const int32_t kind = c.insert ? PMidiChannel::kInsertList : PMidiChannel::kSendList;
        PMidiSlotList* list = listOf(scene.settings, kind);
        ASSERT_NE(list, nullptr);
        // Insert rows are one behind their slots, as slot 0 is not shown: row 4 is slot 5. Send
        // rows and slots share their numbers.
        const int32_t slot = c.insert ? c.row + 1 : c.row;
        EXPECT_EQ(channel->setEffect(c.insert, slot, "Thru"), c.fills) << c.insert << " " << c.row;
        settle();
        EXPECT_EQ(list->getChildCount(), c.rows) << c.insert << " " << c.row;
        // Asked by row, not by slot number, unlike setEffect above. A row past the end counts as
        // empty.
        EXPECT_EQ(channel->isSlotEmpty(c.row, kind), !c.fills) << c.insert << " " << c.row;
        // A row past the list changes nothing, also when told of directly.
        EXPECT_FALSE(list->updateSlot(channel->getSlotCount(kind)));
        EXPECT_EQ(list->getChildCount(), c.rows);
        if (c.fills) {
            UView* last = row(list, c.rows - 1);
            ASSERT_NE(last, nullptr);
            // With 5 insert rows the last is row 4, hence slot 5, the same as the count; with 4
            // send rows the last is row 3 and slot 3, one less.
            const int32_t lastSlot = c.insert ? c.rows : c.rows - 1;
            EXPECT_TRUE(binds(last, c.insert ? static_cast<UValue*>(&channel->getInsertTypeValue(lastSlot))
                                             : &channel->getSendTypeValue(lastSlot)))
                << c.insert << " " << c.row;
        }
    }
}

TEST_F(MidiSlotListTest, AListThatWentIsNoLongerTold)
{
    TrackMixerScene scene(1);
    auto* channel = dynamic_cast<PMidiChannel*>(scene.channels[2]);
    ASSERT_NE(channel, nullptr);
    UView* view = channel->createView(1001);
    ASSERT_NE(view, nullptr);
    PMidiSlotList* inserts = listOf(view, PMidiChannel::kInsertList);
    ASSERT_NE(inserts, nullptr);
    // Posted by hand and not delivered, so that a message is waiting for the list at the moment
    // its view goes.
    channel->postSlotUpdate(PMidiChannel::kInsertList, 0);
    EXPECT_TRUE(FMessenger::getMessenger()->isPosted(inserts));
    view->release();
    // The list is gone by now; its address serves only as the key to look up.
    EXPECT_FALSE(FMessenger::getMessenger()->isPosted(inserts)) << "its waiting message went with it";
    // Nothing reaches the list that went (the address sanitizer watches).
    ASSERT_TRUE(channel->setEffect(true, 1, "Thru"));
    // Filling the slot after the view went would post to a list still registered with the channel,
    // and this is where such a message would be delivered.
    settle();
    SUCCEED();
}

}} // namespace
} // namespace lumetra::testing
