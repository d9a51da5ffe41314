// The MIDI editors' colour modes: the colour of events in each mode against the MIDI setup's
// colour sets, the "midiColor" menu and its choices, and the project's mode value.
#include "editors/midi/PMidiColorMenu.h"

#include "editors/eventframework/MEditUnitController.h"
#include "editors/eventframework/MEventImage.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "midi/data/MMidiEvent.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UColorSet.h"
#include "ui/windows/UMenu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The position in the list is the mode number, 0 for Velocity to 3 for Part, and the null ends the
// list.
const char* const kModes[] = {"Velocity", "Pitch", "Channel", "Part", nullptr};

uint32_t rgb(const UColor& color) { return color.getRGB(); }
uint32_t named(int n) { return UColor::getNamedRGB(n); }

// Looks the colour up in the shared setup at each call, so it follows a set that a test has
// shortened or rebuilt.
UColor setColor(int32_t set, int32_t index) { return PMidiSetup::get().getColorSet(set)->getColor(index); }

// Gives each test a menu on its own mode value and four events: two notes, a controller and a
// sysex event, which has no colour of its own in any of the modes tried. The two notes differ in
// pitch class, velocity and channel, so a mode that reads the wrong property gives the wrong
// colour.
class MidiColorMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The colour sets belong to the one PMidiSetup, so each test starts by rebuilding all
        // three instead of relying on what ran before.
        for (int32_t kind = 1; kind <= 3; ++kind)
            PMidiSetup::get().buildColorScheme(kind);
        mode = new UStringListValue(kModes);
        menu = new PMidiColorMenu(mode);
        note = new MMidiNote(60, 64);
        note->setChannel(3);
        high = new MMidiNote(71, 127);
        controller = new MMidiController(7, 100);
        sysex = new MMidiSysex;
        root = new MRoot;
        context = new MEditContext(root);
    }
    void TearDown() override
    {
        for (MEvent* event : {static_cast<MEvent*>(note), static_cast<MEvent*>(high), static_cast<MEvent*>(controller),
                              static_cast<MEvent*>(sysex)})
            event->release();
        // The context goes before the root it was made on, and the menu before the mode value it
        // reads.
        context->release();
        root->release();
        menu->release();
        mode->release();
        // Undoes changes to the shared sets, such as the channel colours that one test removes.
        for (int32_t kind = 1; kind <= 3; ++kind)
            PMidiSetup::get().buildColorScheme(kind);
    }
    uint32_t colourOf(MEvent* event, int32_t max = 127) { return rgb(menu->getEventColor(event, context, max)); }
    // Plays a menu choice by handing the menu the message directly; the result tells whether the
    // menu handled the tag. Tag 1003 is the setup item, and mode m has tag 1004 + m.
    bool choose(int32_t tag)
    {
        FMessage message(uint32_t(1002));
        message.setInt("Tag", tag);
        return menu->handleMessage(&message);
    }

    UStringListValue* mode = nullptr;
    PMidiColorMenu* menu = nullptr;
    MMidiNote* note = nullptr;
    MMidiNote* high = nullptr;
    MMidiController* controller = nullptr;
    MMidiSysex* sysex = nullptr;
    MRoot* root = nullptr;
    MEditContext* context = nullptr;
};

TEST_F(MidiColorMenuTest, EachModeColoursFromItsSet)
{
    const UColor soft = setColor(PMidiColorMenu::kVelocityColors, 0);
    const UColor loud = setColor(PMidiColorMenu::kVelocityColors, 1);
    // A fraction of 0 gives the soft colour and 1 the loud one. Velocity 64 of 127 gives about
    // 0.504. The expected colour comes from the same blending constructor, so the table checks
    // which fraction is used; the middle of the blend is checked by component in the next test.
    const auto blend = [&](float t) { return rgb(UColor(soft, loud, t)); };
    // Only this note gets a colour of its own. The rows for modes 0 to 2 thus also show that those
    // modes ignore it, and the rows for mode 3 show both outcomes.
    note->getAttributes().setInt64(MEventImage::kColorAttribute, 0x123456);

    // The keys are picked for the ends of the pitch set: 60 % 12 is 0 and 71 % 12 is 11. The
    // second note never had its channel set and is expected on channel 0.
    const struct {
        int32_t mode;
        MEvent* event;
        uint32_t expected;
    } cases[] = {
        // Velocity: the blend of the set's two colours by value / maxValue.
        {0, note, blend(64.0f / 127.0f)},
        {0, high, rgb(loud)},
        {0, controller, blend(100.0f / 127.0f)},
        {0, sysex, named(7)},
        // Pitch: notes by pitch class (C is colour 0, B colour 11), other events by value.
        {1, note, rgb(setColor(PMidiColorMenu::kPitchColors, 0))},
        {1, high, rgb(setColor(PMidiColorMenu::kPitchColors, 11))},
        {1, controller, blend(100.0f / 127.0f)},
        {1, sysex, named(7)},
        // Channel: the event's channel.
        {2, note, rgb(setColor(PMidiColorMenu::kChannelColors, 3))},
        {2, high, rgb(setColor(PMidiColorMenu::kChannelColors, 0))},
        {2, sysex, named(7)},
        // Part: the event's own colour, else named colour 7.
        {3, note, 0x123456u},
        {3, high, named(7)},
    };
    for (const auto& c : cases) {
        // The menu must read the mode anew for each colour, as nothing is flushed or dispatched
        // between the change and the query.
        mode->setValue(c.mode);
        EXPECT_EQ(colourOf(c.event), c.expected) << "mode " << c.mode << " " << c.event->getClassName();
    }
    // The two sets really differ where the table says they do.
    EXPECT_NE(rgb(soft), rgb(loud));
    // Pins two entries to fixed colours, since the table above takes its expectations from the
    // same sets the menu reads.
    EXPECT_EQ(rgb(setColor(PMidiColorMenu::kPitchColors, 0)), named(12));
    EXPECT_EQ(rgb(setColor(PMidiColorMenu::kPitchColors, 11)), named(22));
}

TEST_F(MidiColorMenuTest, VelocityEndsAndMaxValue)
{
    mode->setValue(PMidiColorMenu::kVelocity);
    const UColor soft = setColor(PMidiColorMenu::kVelocityColors, 0);
    const UColor loud = setColor(PMidiColorMenu::kVelocityColors, 1);
    note->setValue(0);
    EXPECT_EQ(colourOf(note), rgb(soft));
    note->setValue(127);
    EXPECT_EQ(colourOf(note), rgb(loud));
    // Halfway: each component about the middle of its two ends.
    note->setValue(64);
    const UColor half = menu->getEventColor(note, context, 127);
    // The shift drops the low eight bits of each component. 64 / 127 lies just past the middle,
    // about one step for ends 255 apart, and rounding can add another, hence the tolerance of 2.
    EXPECT_NEAR(half.red >> 8, ((soft.red >> 8) + (loud.red >> 8)) / 2, 2);
    EXPECT_NEAR(half.blue >> 8, ((soft.blue >> 8) + (loud.blue >> 8)) / 2, 2);
    // No range gives the first colour; values past the range stay at the last.
    EXPECT_EQ(colourOf(note, 0), rgb(soft));
    EXPECT_EQ(colourOf(note, -5), rgb(soft));
    // The note still has value 64, so the ratios here are 64 / 32 = 2 and 64 / 1 = 64, both held
    // at 1.
    EXPECT_EQ(colourOf(note, 32), rgb(loud));
    EXPECT_EQ(colourOf(note, 1), rgb(loud));
}

TEST_F(MidiColorMenuTest, MutedUnsetAndBeyondTheSet)
{
    note->setMuted(true);
    // Muting wins over the mode, even over the note's channel or pitch colour.
    for (int32_t each = 0; each <= 3; ++each) {
        mode->setValue(each);
        EXPECT_EQ(colourOf(note), named(UColor::kWhite)) << each;
    }
    note->setMuted(false);

    // Without a colour-mode value the mode is -1: named colour 18.
    PMidiColorMenu none(static_cast<UStringListValue*>(nullptr));
    EXPECT_EQ(none.getColorMode(), -1);
    EXPECT_EQ(rgb(none.getEventColor(note, context, 127)), named(UColor::kBlue));
    // Mode -2 draws in named colour 1.
    mode->setMin(-2);
    // The value clamps to its range, so -2 gets through only because the minimum was lowered
    // first; the same goes for -3 below.
    mode->setValue(-2);
    EXPECT_EQ(colourOf(note), named(UColor::kWhite));
    // Any other mode: named colour 7.
    mode->setMin(-3);
    mode->setValue(-3);
    EXPECT_EQ(colourOf(note), named(7));

    // A channel beyond a shortened set: named colour 0.
    mode->setValue(PMidiColorMenu::kChannel);
    UColorSet* channels = PMidiSetup::get().getColorSet(PMidiColorMenu::kChannelColors);
    // Leaves entries 0 to 2, so channel 2 is the last one with a colour and channel 3 the first
    // without.
    while (channels->getCount() > 3)
        channels->removeAt(channels->getCount() - 1);
    note->setChannel(2);
    EXPECT_EQ(colourOf(note), rgb(setColor(PMidiColorMenu::kChannelColors, 2)));
    note->setChannel(3);
    EXPECT_EQ(colourOf(note), named(UColor::kBlack));
}

TEST_F(MidiColorMenuTest, TheMenuListsTheModesAndSetup)
{
    mode->setValue(PMidiColorMenu::kPitch);
    EXPECT_EQ(menu->getValue("other"), nullptr);
    EXPECT_EQ(menu->getValue(nullptr), nullptr);
    auto* value = dynamic_cast<UMenuValue*>(menu->getValue("midiColor"));
    ASSERT_NE(value, nullptr);
    // Asking again must return the same object, not a second menu.
    EXPECT_EQ(menu->getValue("midiColor"), value);
    UMenu* shown = value->getMenu();
    ASSERT_NE(shown, nullptr);
    std::vector<std::string> titles;
    std::vector<int32_t> tags;
    for (int32_t i = 0; i < shown->countItems(); ++i) {
        titles.push_back(shown->getItem(i)->getTitle());
        tags.push_back(shown->getItem(i)->getTag());
    }
    // The separator counts as an item, so the setup item is at index 5 although there are four
    // modes.
    EXPECT_EQ(titles, (std::vector<std::string>{"Velocity", "Pitch", "Channel", "Part", "~-~", "Setup..."}));
    EXPECT_EQ(tags[0], 1004);
    EXPECT_EQ(tags[3], 1007);
    EXPECT_EQ(tags[5], 1003);
    // The mark for Pitch is right at the first look, without a flush; the later mode changes are
    // flushed before the marks are checked.
    EXPECT_TRUE(shown->getItem(1)->isChecked());
    EXPECT_FALSE(shown->getItem(0)->isChecked());
    EXPECT_EQ(shown->getItem(0)->getTarget(), menu);
    EXPECT_TRUE(shown->getItem(5)->isEnabled());
    EXPECT_EQ(shown->getTitle(), "Pitch");
    CmStr text;
    value->getString(text);
    EXPECT_STREQ(text.text(), "Pitch");

    // Choosing a mode sets the project's value; its change moves the check mark and
    // disables "Setup..." for the part mode.
    EXPECT_TRUE(choose(1007));
    EXPECT_EQ(mode->getValue(), PMidiColorMenu::kPart);
    // The mode value changes within the choice itself, but the menu hears of it through a deferred
    // notification. Without this flush the checks below could still see the old mark and title.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_TRUE(shown->getItem(3)->isChecked());
    EXPECT_FALSE(shown->getItem(1)->isChecked());
    EXPECT_FALSE(shown->getItem(5)->isEnabled());
    EXPECT_EQ(shown->getTitle(), "Part");
    value->getString(text);
    EXPECT_STREQ(text.text(), "Part");
    EXPECT_TRUE(choose(1004));
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_TRUE(shown->getItem(0)->isChecked());
    EXPECT_TRUE(shown->getItem(5)->isEnabled());
    // The whole tag range is handled (the value clamps); beyond it nothing is.
    EXPECT_TRUE(choose(1202));
    // 1202 - 1004 = 198, which the value clamps to its last mode, 3.
    EXPECT_EQ(mode->getValue(), 3);
    EXPECT_FALSE(choose(1203));
    // Here 1002 is a tag just below the setup item's, not the message number that choose() uses.
    EXPECT_FALSE(choose(1002));
}

TEST_F(MidiColorMenuTest, SetupIsPostedAndOpensNothingWithoutASet)
{
    FMessenger* messenger = FMessenger::getMessenger();
    ASSERT_NE(messenger, nullptr);
    mode->setValue(PMidiColorMenu::kPart);
    // The choice only posts a request; the dialog is left to the later dispatch. Part mode is set
    // first because it has no colour set, so the dispatch comes back without a dialog that would
    // wait for a user.
    EXPECT_TRUE(choose(PMidiColorMenu::kSetupTag));
    EXPECT_TRUE(messenger->isPosted(menu));
    // In part mode the posted message opens no dialog.
    messenger->dispatch();
    EXPECT_FALSE(messenger->isPosted(menu));
    EXPECT_EQ(menu->openColorSelector(), -1);
    // A posted request dies with its receiver.
    auto* other = new PMidiColorMenu(mode);
    FMessage choice(uint32_t(1002));
    choice.setInt("Tag", PMidiColorMenu::kSetupTag);
    EXPECT_TRUE(other->handleMessage(&choice));
    EXPECT_TRUE(messenger->isPosted(other));
    // Only the address is kept, to ask about the queue once the menu is gone; the test never reads
    // through it.
    const void* gone = other;
    other->release();
    EXPECT_FALSE(messenger->isPosted(static_cast<const CmObject*>(gone)));
    // Nothing may be delivered to the destroyed menu here.
    messenger->dispatch();
    EXPECT_EQ(PMidiColorMenu::colorSetFor(0, true), 3);
    // Pitch mode is the one tried with both flags: it gives the pitch set with the flag and the
    // velocity set without it, in line with the table above, where notes go by pitch class and a
    // controller by value. Part mode gives 0, no set.
    EXPECT_EQ(PMidiColorMenu::colorSetFor(1, true), 2);
    EXPECT_EQ(PMidiColorMenu::colorSetFor(1, false), 3);
    EXPECT_EQ(PMidiColorMenu::colorSetFor(2, false), 1);
    EXPECT_EQ(PMidiColorMenu::colorSetFor(3, true), 0);
}

// These menus take their mode from a unit controller on the fixture's root, not from the fixture's
// own mode value.
TEST_F(MidiColorMenuTest, AControllerFollowsItsProjectsMode)
{
    auto* projectContext = new MEditContext(root);
    auto* unit = new MEditUnitController(projectContext);
    auto* fromUnit = new PMidiColorMenu(unit);
    PMidiEditSettings* settings = getMidiEditorLayoutData(PMidiSetup::get(), &root->getAttributes());
    ASSERT_NE(settings, nullptr);
    // Compares pointers: the menu must use the very value kept in the project's settings, as a
    // copy with an equal number would miss later changes.
    EXPECT_EQ(fromUnit->getColorModeValue(), settings->getColorMode());
    settings->getColorMode()->setValue(PMidiColorMenu::kChannel);
    EXPECT_EQ(fromUnit->getColorMode(), PMidiColorMenu::kChannel);
    // A second editor of the project shares the value.
    auto* second = new PMidiColorMenu(unit);
    EXPECT_EQ(second->getColorModeValue(), fromUnit->getColorModeValue());
    // Released in the reverse order of construction: the menus, then the unit they were built on,
    // then its context. The settings were only looked up, so they are not released here.
    second->release();
    fromUnit->release();
    unit->release();
    projectContext->release();
}

}} // namespace
} // namespace lumetra
