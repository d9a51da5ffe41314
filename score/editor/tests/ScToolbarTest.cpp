// The score window's tool bar and icon bar over a real status values object: the strip's
// arithmetic for the layer bits and the skin's face, the note value the buttons choose and
// the insert length it gives, the buttons that follow a quantize, the enharmonic buttons
// acting on release, and the tools a key command may choose.
#include "score/editor/ScToolbar.h"
#include "score/editor/ScoreEditTools.h"
#include "score/editor/ScoreEditor.h"
#include "score/editor/ScoreFrame.h"
#include "score/editor/ScoreNoteValueBar.h"
#include "score/editor/ScoreToolCommands.h"
#include "score/model/tests/ScoreProjectFixture.h"

#include "editors/eventframework/PSelectionInfoView.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "framework/editors/GToolButton.h"
#include "midi/setup/MMidiQuantize.h"
#include "midi/setup/PMidiLengthSnap.h"
#include "midi/setup/PMidiSetup.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UBitmap.h"
#include "ui/skin/UIDescription.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

class ScToolbarTest : public test::ScoreProject {
protected:
    void SetUp() override
    {
        ScoreProject::SetUp();
        ScStatusSet::global().initDefaults();
        PMidiSetup::get().makeCurrentQuantize(MGridQuantize(4, MGridQuantize::kStraight));
        track = addTrack("Melody");
        part = addPart(track, 0, 1920 * 4);
        context = contextOf(track, part);
        status = new ScStatusValues(context);
        items.setOwnershipMode(CmContainer::kModeShared);
        items.add(context);
        frame = new ScoreFrame(items, nullptr);
        FMessage init(ScStatusValues::kFrameInitMessage);
        init.setObject("ScoreFrame", frame, 0);
        status->handleMessage(&init);
    }
    void TearDown() override
    {
        status->frameGone(frame);
        frame->release();
        status->release();
        items.removeAll();
        UIDescription::setCurrent(nullptr);
        if (skin)
            skin->release();
        ScStatusSet::global().initDefaults();
        ScoreProject::TearDown();
    }
    // A skin with a face of `faceWidth` × 120 (four states of 30) and a background `height` high.
    void withSkin(int32_t faceWidth, int32_t height)
    {
        skin = new UIDescription();
        for (auto [name, size] : {std::pair{"bmOnOffButton", UPoint(faceWidth, 120)},
                                  std::pair{"bmToolbarBackgroundMid", UPoint(8, height)}}) {
            auto* bitmap = new UBitmap(size);
            skin->addBitmap(name, bitmap);
            bitmap->release();
        }
        UIDescription::setCurrent(skin);
    }
    // The control of the strip whose tooltip is the text; none.
    static UView* byTip(UView& root, const char* tip)
    {
        std::vector<UView*> children;
        root.getChildren(children);
        for (UView* child : children) {
            if (child->getToolTip().text() && std::strcmp(child->getToolTip().text(), tip) == 0)
                return child;
            if (UView* found = byTip(*child, tip))
                return found;
        }
        return nullptr;
    }
    static UView* byClass(UView& root, const char* className)
    {
        CmArray views(0, 4);
        root.collectViews(className, views);
        return views.getCount() > 0 ? static_cast<UView*>(views.at(0)) : nullptr;
    }
    // The icon bar's button of the tag.
    static ScNoteValueButton* button(UView& bar, int16_t tag)
    {
        CmArray views(0, 4);
        bar.collectViews("ScNoteValueButton", views);
        for (int32_t i = 0; i < views.getCount(); ++i)
            if (auto* b = static_cast<ScNoteValueButton*>(views.at(i)); b->getButtonTag() == tag)
                return b;
        return nullptr;
    }
    int32_t send(const char* category, const char* name)
    {
        GAction action(category, name);
        FMessage message(kActionPerform);
        message.setObject("Action", &action, 0);
        return offerMessage(frame, &message);
    }

    MMidiTrackEvent* track = nullptr;
    MMidiPartEvent* part = nullptr;
    MContext* context = nullptr;
    ScStatusValues* status = nullptr;
    ScoreFrame* frame = nullptr;
    CmArray items{0, 4};
    UIDescription* skin = nullptr;
};

// The strip for each layer: H high alone, 28 more with the info line, the icon bar's height
// and 4 more with the icon bar; the switches stand at 8, W + 8, 2W + 12 and the tools from
// 3W + 16, W being the face's width (30 without one); the quantize and length menus over
// their rectangles beside the displays, the step-input switches right of them.
TEST_F(ScToolbarTest, TheStripFollowsTheLayerBitsAndTheFacesWidth)
{
    struct Case {
        int32_t face; // 0: no skin
        int32_t layer;
        bool info, icons;
    } cases[] = {{31, 7, true, true}, {31, 0, false, false}, {31, 1, true, false}, {31, 2, false, true},
                 {24, 3, true, true}, {0, 7, true, true}};
    for (const Case& c : cases) {
        UIDescription::setCurrent(nullptr);
        if (skin)
            skin->release();
        skin = nullptr;
        if (c.face)
            withSkin(c.face, 40);
        const int32_t w = c.face ? c.face : 30, h = c.face ? 40 : 0;
        ScStatusSet::global().layer = int8_t(c.layer);
        auto* bar = new ScToolbar(URect(0, 0, 900, 0), status, context, nullptr);
        const int32_t expected = h + (c.info ? 28 : 0) + (c.icons ? getScIconBarHeight() + 4 : 0);
        EXPECT_EQ(bar->getFrame().getHeight(), expected) << c.face << " " << c.layer;
        EXPECT_EQ(ScToolbar::heightFor(c.layer), expected);
        EXPECT_EQ(bar->getInfoLine() != nullptr, c.info);
        if (bar->getInfoLine()) {
            EXPECT_EQ(bar->getInfoLine()->getFrame(), URect(0, h, 900, h + 28));
        }
        EXPECT_EQ(byClass(*bar, "ScEnharmonicBar") != nullptr, c.icons);
        EXPECT_EQ(ScToolbar::buttonWidth(), w);
        auto* info = dynamic_cast<UControl*>(byTip(*bar, "Info"));
        auto* icons = dynamic_cast<UControl*>(byTip(*bar, "Iconbar"));
        UView* solo = byTip(*bar, "Solo Editor");
        auto* group = static_cast<GToolGroup*>(byClass(*bar, "GToolGroup"));
        ASSERT_TRUE(info && icons && solo && group);
        EXPECT_EQ(info->getFrame().left, 8);
        EXPECT_EQ(icons->getFrame().left, w + 8);
        EXPECT_EQ(solo->getFrame().left, 2 * w + 12);
        EXPECT_EQ(group->getFrame().left, 3 * w + 16);
        EXPECT_EQ(byTip(*bar, "Autoscroll")->getFrame().left, group->getFrame().right + 4);
        // The quantize and length menus keep their rectangles, clear of the step-input
        // switches on their right.
        const int32_t x = group->getFrame().right + 8 + w;
        CmArray menus(0, 2);
        bar->collectViews("UOptionMenu", menus);
        ASSERT_EQ(menus.getCount(), 2);
        const int32_t kLabel = 13;
        EXPECT_EQ(static_cast<UView*>(menus.at(0))->getFrame(), URect(x + 84, kLabel, x + 154, 30));
        EXPECT_EQ(static_cast<UView*>(menus.at(1))->getFrame(), URect(x + 156, kLabel, x + 226, 30));
        EXPECT_EQ(byTip(*bar, "Step Input")->getFrame().left, x + 230);
        EXPECT_EQ(info->getValue()->getValue(), c.layer & 1);
        EXPECT_EQ(icons->getValue()->getValue(), (c.layer >> 1) & 1);
        // The six tools in their order.
        const char* const order[] = {"GSelectTool", "PEraseTool", "PNoteTool", "PSplitTool", "PGlueTool", "GTextDrawTool"};
        ASSERT_EQ(group->countToolButtons(), 6);
        for (int32_t i = 0; i < 6; ++i)
            EXPECT_TRUE(group->getTool(i) && group->getTool(i)->isA(order[i])) << i;
        bar->release();
    }
}

TEST_F(ScToolbarTest, ANoteValueIsItsTicksItsCursorAndItsInsertLength)
{
    struct Case {
        int16_t denominator, kind;
        int32_t ticks, cursor;
        int16_t index;
    } cases[] = {
        {1, 0, 1920, 6000, 1},    {4, 2, 720, 6008, 19},  {8, 2, 360, 6011, 20},  {8, 1, 160, 6010, 12},
        {128, 0, 15, 6021, 8},    {128, 1, 10, 6022, 16}, {128, 2, 21, 6023, 24}, {4, 3, 840, -1, 0},
        {256, 0, 7, -1, 0},       {3, 0, 640, -1, 0},     {-1, 0, -1920, -1, 0},  {16, 3, 210, -1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScNoteValues::ticksOf(c.denominator, c.kind), c.ticks) << c.denominator << "/" << c.kind;
        EXPECT_EQ(ScNoteValues::cursorIdOf(c.denominator, c.kind), c.cursor) << c.denominator << "/" << c.kind;
        EXPECT_EQ(ScNoteValues::insertIndexOf(c.denominator, c.kind), c.index) << c.denominator << "/" << c.kind;
    }
}

// Dotted, then the eighth: a dotted eighth, insert length 20 (360 ticks) and the note tool;
// dotted off again gives the plain eighth. The buttons show the state.
TEST_F(ScToolbarTest, TheEighthWithDottedOnIsTheDottedEighthAndTheNoteTool)
{
    UView* bar = createScIconBar(*status, UPoint(2, 2));
    ScStatusSet::global().tool = 0;
    ScNoteValues& values = *status->getNoteValues();
    EXPECT_EQ(values.getDenominator(), 16) << "the setup's 1/16 grid";
    EXPECT_EQ(button(*bar, 16)->getValue()->getValue(), 1) << "shown from the start";
    button(*bar, ScNoteValues::kDottedTag)->getValue()->changeValue(1);
    button(*bar, 8)->getValue()->changeValue(1);
    EXPECT_EQ(status->getInsertLengthValue()->getValue(), 20);
    EXPECT_EQ(values.getTicks(), 360);
    EXPECT_EQ(values.getCursorId(), 6011);
    EXPECT_EQ(ScStatusSet::global().tool, 6);
    EXPECT_EQ(ScStatusSet::global().snap, 20);
    for (int16_t tag : {int16_t(1), int16_t(2), int16_t(4), int16_t(8), int16_t(16), int16_t(32), int16_t(64),
                        ScNoteValues::kTripletTag, ScNoteValues::kDottedTag})
        EXPECT_EQ(button(*bar, tag)->getValue()->getValue(), tag == 8 || tag == ScNoteValues::kDottedTag ? 1 : 0) << tag;
    // A press on the pressed eighth is a change again.
    ScStatusSet::global().tool = 0;
    button(*bar, 8)->getValue()->setValue(0);
    button(*bar, 8)->getValue()->changeValue(1);
    EXPECT_EQ(ScStatusSet::global().tool, 6);
    button(*bar, ScNoteValues::kDottedTag)->getValue()->changeValue(0);
    EXPECT_EQ(values.getKind(), ScNoteValues::kPlain);
    EXPECT_EQ(status->getInsertLengthValue()->getValue(), 4);
    EXPECT_EQ(values.getTicks(), 240);
    bar->release();
}

// With the insert length following the quantize, a 1/16 triplet grid lights the 1/16 and the
// triplet; an insert length of its own is read back when it changes.
TEST_F(ScToolbarTest, TheButtonsFollowTheQuantizeOrTheInsertLength)
{
    UView* bar = createScIconBar(*status, UPoint(0, 0));
    status->getInsertLengthValue()->setValue(0);
    PMidiSetup::get().makeCurrentQuantize(MGridQuantize(4, MGridQuantize::kTriplet));
    status->getQuantizeValue()->changed(UValue::kHintChanged);
    FDependencies::getTable().flushDeferred(nullptr);
    for (int16_t tag : {int16_t(8), int16_t(16), ScNoteValues::kTripletTag, ScNoteValues::kDottedTag})
        EXPECT_EQ(button(*bar, tag)->getValue()->getValue(), tag == 16 || tag == ScNoteValues::kTripletTag ? 1 : 0) << tag;
    EXPECT_EQ(status->getNoteValues()->getTicks(), 80);
    status->getInsertLengthValue()->setValue(18);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(status->getNoteValues()->getDenominator(), 2);
    EXPECT_EQ(status->getNoteValues()->getKind(), ScNoteValues::kDotted);
    EXPECT_EQ(button(*bar, 2)->getValue()->getValue(), 1);
    EXPECT_EQ(button(*bar, ScNoteValues::kDottedTag)->getValue()->getValue(), 1);
    EXPECT_EQ(button(*bar, ScNoteValues::kTripletTag)->getValue()->getValue(), 0);
    bar->release();
}

// An enharmonic button runs its command when it comes up, not when it goes down.
TEST_F(ScToolbarTest, AnEnharmonicButtonRunsItsCommandOnRelease)
{
    struct Counting : GCommand {
        Counting(const char* category, const char* name) : GCommand(category, name, name) {}
        int32_t execute(int32_t) override { return ++runs; }
        int32_t runs = 0;
    };
    GCommandManager& commands = GCommandManager::instance();
    const ScEnharmonicShiftCommand* sharp = ScoreToolCommands::at(4);
    ASSERT_NE(sharp, nullptr);
    const char* category = sharp->getCategory();
    const std::string name = sharp->getName().text();
    commands.removeCommand(category, name.c_str());
    auto* counting = new Counting(category, name.c_str());
    commands.addCommand(counting);
    UView* bar = createScIconBar(*status, UPoint(0, 0));
    auto* shifts = static_cast<ScEnharmonicBar*>(byClass(*bar, "ScEnharmonicBar"));
    ASSERT_NE(shifts, nullptr);
    EXPECT_EQ(shifts->countButtons(), ScoreToolCommands::count());
    CmArray switches(0, 8);
    shifts->collectViews("UIconSwitch", switches);
    ASSERT_EQ(switches.getCount(), ScoreToolCommands::count());
    UValue* value = static_cast<UControl*>(switches.at(4))->getValue();
    value->changeValue(1);
    EXPECT_EQ(counting->runs, 0) << "pressed";
    value->changeValue(0);
    EXPECT_EQ(counting->runs, 1) << "released";
    static_cast<UControl*>(switches.at(3))->getValue()->changeValue(1);
    static_cast<UControl*>(switches.at(3))->getValue()->changeValue(0);
    EXPECT_EQ(counting->runs, 1) << "another entry's command";
    bar->release();
    commands.removeCommand(category, name.c_str());
    commands.getCommand(category, name.c_str(), sharp->getText().text());
}

// "Tool ?" rows are never chosen by a key command, by either name; every other row is, by
// its command or class name, and only those are offered to the key commands.
TEST_F(ScToolbarTest, ToolsWithoutAKeyCommandAreNotChosenByKey)
{
    struct Case {
        const char* name;
        int32_t answer;
        int16_t tool;
    } cases[] = {{"Tool ?", 0, 5}, {"PSpeakerTool", 0, 5}, {"PRestTool", 0, 5}, {"Tool 4", 1, 6},
                 {"Tool 11", 1, 14}, {"ScZoomTool", 1, 11}, {"Tool 12", 0, 5}};
    for (const Case& c : cases) {
        frame->setTool(5);
        EXPECT_EQ(send("Tool", c.name), c.answer) << c.name;
        EXPECT_EQ(frame->currentTool(), c.tool) << c.name;
    }
    GCommandManager& commands = GCommandManager::instance();
    ScoreEditTools::registerToolCommands();
    for (int32_t i = 0; i < ScoreFrame::kToolRows; ++i) {
        const ScoreFrame::ToolRow& row = ScoreFrame::toolRows()[i];
        const bool offered = ScoreFrame::hasKeyCommand(row);
        EXPECT_EQ(commands.findCommand("Tool", row.className) != nullptr, offered) << row.className;
        if (offered) {
            EXPECT_NE(commands.findCommand("Tool", row.command), nullptr) << row.command;
        }
    }
    EXPECT_EQ(commands.findCommand("Tool", "Tool ?"), nullptr);
}

// The note tool's cursor is the icon bar's note value's; the tools' names are fixed.
TEST_F(ScToolbarTest, TheNoteToolNamesTheIconBarsNoteValue)
{
    PNoteTool tool(status);
    PNoteTool copy(tool);
    EXPECT_EQ(copy.getStatusValues(), status);
    EXPECT_STREQ(tool.getIdentifier(), "Note Tool");
    EXPECT_STREQ(tool.getTitle(), "Insert Note");
    GTextDrawTool text;
    EXPECT_STREQ(text.getIdentifier(), "Insert Text Tool");
    EXPECT_STREQ(text.getTitle(), "Insert Text");
    EXPECT_EQ(ScoreFrame::toolRowOf(&tool)->code, 6);
    EXPECT_EQ(ScoreFrame::toolRowOf(&text)->code, 12);
    UView* bar = createScIconBar(*status, UPoint(0, 0));
    button(*bar, ScNoteValues::kTripletTag)->getValue()->changeValue(1);
    button(*bar, 8)->getValue()->changeValue(1);
    EXPECT_EQ(status->getNoteValues()->getCursorId(), 6010);
    bar->release();
}

}} // namespace
} // namespace lumetra
