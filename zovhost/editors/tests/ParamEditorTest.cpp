// The generic editor over a plug-in in the test process: rows and their stored count, the
// window's size limits, typed entry, row colours, coalesced refreshes and closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/settings/FDefaultPool.h"
#include "ui/controls/UDecor.h"
#include "ui/controls/URowColumn.h"
#include "ui/controls/UTextDisplay.h"
#include "ui/controls/UValueBox.h"
#include "zovhost/editors/ZOVFXEditor.h"
#include "zovhost/editors/ZOVFXHeaderView.h"
#include "zovhost/editors/ZOVFXParamEditor.h"
#include "zovhost/editors/tests/EditorPlugin.h"
#include "zovhost/plugins/ANEffect.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The effect is attached to the record inside the plug-in member, so it must be released first.
// The destructor body does that, and the plug-in is destroyed only afterwards.
struct Generic {
    EditorPlugin plugin;
    ANEffect* effect = new ANEffect("Twindelay");
    Generic(int32_t params, int32_t kind = kSendEffectKind, int32_t slot = 0) : plugin(400, 150, 3, params)
    {
        // The flags are cleared before attachEffect, so the effect sees them as 0 from the start.
        plugin.record.flags = 0;
        effect->attachEffect(&plugin.record);
        effect->setKind(kind);
        effect->setSlot(slot);
    }
    ~Generic() { effect->release(); }
};

std::vector<ZOVFXParam*> rowsOf(ZOVFXParamEditorView* view)
{
    std::vector<UView*> children;
    view->getRows()->getChildren(children);
    std::vector<ZOVFXParam*> rows;
    // A child of another class would come out as null rather than be left out, so the size of the
    // result is the number of all children.
    for (UView* child : children)
        rows.push_back(dynamic_cast<ZOVFXParam*>(child));
    return rows;
}

TEST(ZovFxParamEditor, ShowsTheStoredRowsUpToTheParametersAndStoresWhatIsShown)
{
    struct Case {
        int32_t params;
        int32_t stored; // -1: none stored
        int32_t shown;
    };
    // The shown count is the stored one, or 8 when none is stored, cut to the number of
    // parameters: 20 parameters show 8 by default, 19 when 19 is stored, and 20 when 21 is stored.
    const Case cases[] = {
        {3, 8, 3}, {3, -1, 3}, {20, -1, 8}, {20, 7, 7}, {20, 19, 19}, {20, 20, 20}, {20, 21, 20}, {0, 8, 0},
    };
    int32_t slot = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.params) + " params, stored " + std::to_string(c.stored));
        // The slot differs per case, from 11 to 18, since each pane stores a count on closing and
        // the second case relies on finding none.
        Generic generic(c.params, kMasterEffectKind, ++slot);
        const std::string section = ZOVFXParamEditor::sectionName(generic.effect);
        if (c.stored >= 0)
            FDefaultPool::setInt(section.c_str(), "Number Viewable Param", c.stored);
        auto* pane = new ZOVFXParamEditor("", generic.effect, nullptr);
        ZOVFXParamEditorView* view = pane->getParamView();
        const int32_t header = view->getHeaderHeight();
        EXPECT_EQ(header, 23);
        EXPECT_EQ(view->getViewableRows(), c.shown);
        // Rows are 30 high below a header of 23, so 7 visible rows make 23 + 210 = 233. A row is
        // still created for every parameter, shown or not.
        EXPECT_EQ(view->getHeight(), header + c.shown * 30);
        EXPECT_EQ(int32_t(rowsOf(view).size()), c.params);
        // The pane registers itself with the effect when it is constructed; nothing here calls
        // setEditorPane.
        EXPECT_EQ(generic.effect->getEditorPane(), pane);
        EXPECT_TRUE(generic.effect->isEditorShown());
        // Closing writes the shown count and detaches the pane from the effect, but the pane
        // object lives on until it is released. A stored 21 for 20 parameters is thus written back
        // as 20.
        pane->closeWindow();
        int32_t stored = -1;
        EXPECT_TRUE(FDefaultPool::lookupInt(section.c_str(), "Number Viewable Param", stored));
        EXPECT_EQ(stored, c.shown);
        EXPECT_EQ(generic.effect->getEditorPane(), nullptr);
        pane->release();
    }
}

TEST(ZovFxParamEditor, ResizedToTwoRowsStoresTwo)
{
    Generic generic(3, kSendEffectKind, 40);
    auto* pane = new ZOVFXParamEditor("", generic.effect, nullptr);
    ZOVFXParamEditorView* view = pane->getParamView();
    const int32_t header = view->getHeaderHeight();
    // One pixel short of a third row: 89 / 30 rounds down to 2, so a partly visible row is not
    // counted.
    view->setFrame(URect(0, 0, view->getWidth(), header + 2 * 30 + 29), false);
    EXPECT_EQ(view->getViewableRows(), 2);
    pane->closeWindow();
    int32_t stored = -1;
    FDefaultPool::lookupInt(ZOVFXParamEditor::sectionName(generic.effect).c_str(), "Number Viewable Param", stored);
    EXPECT_EQ(stored, 2);
    pane->release();
}

TEST(ZovFxParamEditor, TheWindowResizesOnlyInHeightFromOneRowToEveryRow)
{
    struct Case {
        int32_t params;
    };
    for (const Case& c : {Case{1}, Case{2}, Case{100}}) {
        Generic generic(c.params, kSendEffectKind, 50 + c.params);
        auto* pane = new ZOVFXParamEditor("", generic.effect, nullptr);
        // The rectangle holds minimum width, minimum height, maximum width and maximum height.
        // With one parameter both heights are 53; with 100 the maximum is 3023.
        const URect& limits = pane->getSizeLimits();
        const int32_t header = pane->getParamView()->getHeaderHeight();
        EXPECT_EQ(limits.left, limits.right); // width fixed
        EXPECT_EQ(limits.left, pane->getParamView()->getWidth());
        EXPECT_EQ(limits.top, header + 30);
        EXPECT_EQ(limits.bottom, header + c.params * 30);
        pane->closeWindow();
        pane->release();
    }
}

TEST(ZovFxParam, TypedEntryWhereThePluginConvertsTextAndColoursBySlotKind)
{
    Generic generic(3);
    // Only the parameter with index 1 converts text, so only the middle row may offer typed entry.
    generic.plugin.typed = {1};
    auto* view = new ZOVFXParamEditorView(generic.effect, 3, true, 0);
    const std::vector<ZOVFXParam*> rows = rowsOf(view);
    ASSERT_EQ(rows.size(), size_t(3));
    EXPECT_FALSE(rows[0]->isTyped());
    EXPECT_TRUE(rows[1]->isTyped());
    EXPECT_FALSE(rows[2]->isTyped());
    EXPECT_EQ(std::string(rows[2]->getNameLabel()->getName().text()), "Param 2");
    EXPECT_EQ(std::string(rows[2]->getUnitLabel()->getName().text()), "dB");
    for (ZOVFXParam* row : rows) {
        EXPECT_EQ(row->getWidth(), 305);
        EXPECT_EQ(row->getHeight(), 30);
    }
    view->release();

    struct Colour {
        int32_t kind, named;
    };
    for (const Colour& c : {Colour{kSendEffectKind, 19}, Colour{kMasterEffectKind, 25},
                            Colour{kInsertEffectKind, 13}, Colour{kInstrumentKind, 16}, Colour{kInputEffectKind, 16}})
        EXPECT_EQ(ZOVFXParam::rowColor(c.kind), c.named);
}

TEST(ZovFxParamEditor, TwoUpdateParameterMessagesRefreshTheRowsOnce)
{
    Generic generic(3);
    auto* pane = new ZOVFXParamEditor("", generic.effect, nullptr);
    FMessenger* messenger = FMessenger::getMessenger();
    // Delivers anything posted while the pane was made, so that only the two messages below lead
    // to the counted refresh.
    messenger->dispatch();
    for (int i = 0; i < 2; ++i) {
        auto* message = new FMessage("Update Parameter");
        // Each message is accepted at once, but the refresh waits for the next dispatch, where
        // both are served by one.
        EXPECT_TRUE(pane->handleMessage(message));
        message->release();
    }
    messenger->dispatch();
    EXPECT_EQ(pane->getParamView()->getRefreshCount(), 1);
    pane->closeWindow();
    pane->release();
}

TEST(ZovFxParamEditor, AGoneEditSwitchClosesTheWindowAndTheSwitchGoesOffOnClose)
{
    Generic generic(2, kSendEffectKind, 60);
    auto* editSwitch = new UIntValue(0, 1);
    editSwitch->setValue(1);
    auto* pane = new ZOVFXParamEditor("", generic.effect, editSwitch);
    // Two switches are on, the caller's and the effect's own editor value, and closing must turn
    // both off.
    generic.effect->getValueForTag(ANEffect::kEditorTag)->setValue(1);
    closeEffectEditor(generic.effect);
    EXPECT_EQ(editSwitch->getValue(), 0);
    EXPECT_EQ(generic.effect->getValueForTag(ANEffect::kEditorTag)->getValue(), 0);
    EXPECT_EQ(generic.effect->getEditorPane(), nullptr);
    pane->release();

    auto* other = new ZOVFXParamEditor("", generic.effect, editSwitch);
    EXPECT_EQ(generic.effect->getEditorPane(), other);
    // The pane does not keep the switch alive: this release destroys it, and the pane must close
    // without touching it afterwards.
    editSwitch->release(); // the pane hears hint 2 and closes
    EXPECT_EQ(generic.effect->getEditorPane(), nullptr);
    other->release();
}

}} // namespace
} // namespace lumetra::testing
