// The mixer's skin controls: the effect-type menu over a scanned plug-in list (what each
// slot kind lists, folders, sorting and the capped shell folder), menu controls over a
// value's range, the wheel, the name field that selects its channel first, the solo
// switch that follows solo defeat and the meter that toggles meter hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/settings/FDefaults.h"
#include "foundation/messaging/FMessage.h"
#include "ui/skin/UIAttributes.h"
#include "ui/skin/UIViewElement.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/UMenu.h"
#include "ui/windows/tests/WindowTestSupport.h"
#include "zovhost/mixer/ZOVControls.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

// The titles of a menu, submenus as "title>" followed by their own titles in brackets.
std::string shape(const UMenu& menu)
{
    // A submenu's titles follow its item's title in square brackets, and the function calls itself
    // for them, so an item A holding B holding deep comes out as A[B[deep]]. An empty menu gives
    // an empty string.
    std::string out;
    for (int32_t i = 0; i < menu.countItems(); ++i) {
        const UMenuItem* item = menu.getItem(i);
        if (!out.empty())
            out += ",";
        out += item->getTitle();
        if (item->getSubMenu())
            // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
            out += "[" + shape(*item->getSubMenu()) + "]";
#pragma GCC diagnostic pop
    }
    return out;
}

TEST(ZovFxTypeMenu, FoldersMakeSubmenusSortedAheadOfPlainItems)
{
    auto* menu = new UMenu();
    menu->appendItem("No Effect", 0);
    menu->addSeparator();
    int32_t tag = 1;
    struct Entry {
        const char* name;
        const char* path;
    };
    for (const Entry& e : {Entry{"zeta", ""}, Entry{"Alpha", ""}, Entry{"deep", "A/B/"}, Entry{"hidden", "%Private"},
                           Entry{"in b", "b"}, Entry{"Beta", ""}, Entry{"in a", "A"}, Entry{"also b", "b"}})
        ZOVFXTypeMenu::insertByFolder(*menu, e.name, e.path, tag++);
    // The two rows appended by hand stay on top, then come the folders, then the plain items, each
    // group sorted. A/B/ and A share one folder A, with or without the closing slash. The entry
    // whose path starts with % is missing.
    EXPECT_EQ(shape(*menu), "No Effect,~-~,A[B[deep],in a],b[also b,in b],Alpha,Beta,zeta");
    EXPECT_EQ(ZOVFXTypeMenu::insertByFolder(*menu, "x", "%other", 99), nullptr);
    menu->release();
}

TEST(ZovFxTypeMenu, AShellFolderOfSixtyIsCappedAt29PerLevel)
{
    // The three counts lie below the cap, on it and above it: 28 and 29 must stay on one level,
    // while 60 splits into 29, 29 and 2.
    for (int32_t count : {28, 29, 60}) {
        auto* menu = new UMenu();
        for (int32_t i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%02d", i);
            ASSERT_NE(ZOVFXTypeMenu::insertByFolder(*menu, name, "WaveShell-V9/", i + 1), nullptr);
        }
        ASSERT_EQ(menu->countItems(), 1);
        UMenu* level = menu->getItem(0)->getSubMenu();
        ASSERT_NE(level, nullptr);
        std::vector<int32_t> plain;
        // The walk goes down the chain of "More Plug-ins..." submenus. The link row itself is not
        // counted, so a full level with a successor has 30 rows but counts as 29. The last level
        // has no link, next stays null and the loop ends.
        while (level) {
            int32_t items = 0;
            UMenu* next = nullptr;
            for (int32_t i = 0; i < level->countItems(); ++i) {
                UMenuItem* item = level->getItem(i);
                if (item->getTitle() == "More Plug-ins...")
                    next = item->getSubMenu();
                else
                    ++items;
            }
            plain.push_back(items);
            level = next;
        }
        SCOPED_TRACE(count);
        if (count == 60)
            EXPECT_EQ(plain, (std::vector<int32_t>{29, 29, 2}));
        else
            EXPECT_EQ(plain, std::vector<int32_t>{count});
        menu->release();
    }
}

// Fixture with five built-in plug-ins of different shapes for the menus to filter. The gain table
// is reset before and after a test because it is static state that would otherwise carry over.
class ZovControlsTest : public PlugInTest {
protected:
    void SetUp() override
    {
        PlugInTest::SetUp();
        ChannelGainTable::resetForTesting();
        builtIn("Plain", fixture::kPlain);
        builtIn("Mono", fixture::kMono);
        builtIn("Synth", fixture::kSynth);
        builtIn("StereoOnly", fixture::kStereoOnly);
        builtIn("FourOut", fixture::kFourOut);
        build("");
    }
    void TearDown() override
    {
        ChannelGainTable::resetForTesting();
        PlugInTest::TearDown();
    }
    // A null menu becomes the text "none", so it cannot be mistaken for an empty one. buildMenu()
    // hands the menu to the caller, who releases it once shape() has copied the titles.
    std::string listed(int32_t slotKind, int32_t current = 0)
    {
        UMenu* menu = ZOVFXTypeMenu::buildMenu(slotKind, current);
        if (!menu)
            return "none";
        std::string out = shape(*menu);
        menu->release();
        return out;
    }
    // The name and folder that the manager gives for the list index are the key to the plug-in's
    // settings. The result is a reference to the stored settings, not a copy, so a setInt()
    // through it changes what the next built menu reads.
    FDefaults& cached(const char* name)
    {
        uint32_t kind = 0;
        std::string n, folder;
        manager().getPlugInInfo(indexOf(name), &kind, &n, &folder, nullptr);
        return *AFxManager::getPlugInSettings(n, folder);
    }
};

TEST_F(ZovControlsTest, EachSlotKindListsThePlugInsThatFitIt)
{
    EXPECT_EQ(listed(4), "No ZOV Instrument,~-~,Synth");
    EXPECT_EQ(listed(1), "No Effect,~-~,Plain,StereoOnly");
    EXPECT_EQ(listed(2), "No Effect,~-~,Mono,Plain,StereoOnly");
    // Sends: two outputs and one input, or two inputs with the mono flag.
    const int32_t plainFlags = cached("Plain").getInt("Flags");
    EXPECT_EQ(listed(0), std::string("No Effect,~-~,Mono") + ((plainFlags & 8) ? ",Plain" : ""));
    // The value 8 is added to the flags already there so that the others stay, and StereoOnly then
    // fits a send.
    cached("StereoOnly").setInt("Flags", cached("StereoOnly").getInt("Flags") | 8);
    EXPECT_NE(listed(0).find("StereoOnly"), std::string::npos);
    // Categories 5, 9 and 10, "Unused" and missing information leave a plug-in out.
    for (int32_t category : {5, 9, 10}) {
        cached("Mono").setInt("Category", category);
        EXPECT_EQ(listed(2).find("Mono"), std::string::npos) << category;
    }
    // Mono gets a listed category again before "Unused" is set, so its absence below can come from
    // that setting alone.
    cached("Mono").setInt("Category", 1);
    cached("Mono").setInt("Unused", 1);
    EXPECT_EQ(listed(2).find("Mono"), std::string::npos);
    cached("Mono").setInt("Unused", 0);
    EXPECT_NE(listed(2).find("Mono"), std::string::npos);
    // The current choice is marked: tag = list index + 1.
    UMenu* menu = ZOVFXTypeMenu::buildMenu(2, indexOf("Plain") + 1);
    ASSERT_NE(menu, nullptr);
    // Comparing the mark with the title test checks both sides at once: Plain is checked and no
    // other row is. Index 0 becomes tag 1, so tag 0 never means a plug-in.
    for (int32_t i = 0; i < menu->countItems(); ++i)
        EXPECT_EQ(menu->getItem(i)->isChecked(), menu->getItem(i)->getTitle() == "Plain") << i;
    EXPECT_EQ(menu->findItemByTag(indexOf("Plain") + 1)->getTitle(), "Plain");
    menu->release();
}

// Picks the item at a set index of the popped-up menu.
int32_t gPick = -1;
int32_t gPopUps = 0;
// Takes the place of a real pop-up, so no test waits for a user. A negative gPick plays the part
// of a menu closed without a choice.
UMenuItem* pick(UMenu& menu, const UPoint&)
{
    ++gPopUps;
    return gPick >= 0 ? menu.getItem(gPick) : nullptr;
}

class ZovMenuControls : public WindowTest {
protected:
    ZovMenuControls()
    {
        // The popper is shared by the whole control class, so the destructor below clears it
        // again; this also undoes a popper that a test installed itself.
        ZOVMenuControl::setPopper(&pick);
        gPick = -1;
        gPopUps = 0;
    }
    ~ZovMenuControls() override { ZOVMenuControl::setPopper(nullptr); }
};

TEST_F(ZovMenuControls, AMenuOffersTheValueRangeAndIgnoresTheWheel)
{
    // The range 3 to 7 gives five items. Value 4 is the item at index 1, hence the checked one,
    // and choosing index 2 sets 3 + 2 = 5.
    UIntValue value(3, 7);
    value.setValue(4);
    ZOVMenuControl control(URect(0, 0, 80, 16), &value, nullptr, UPoint(0, 0), ZOVMenuControl::kLeft);
    static int32_t items = 0;
    ZOVMenuControl::setPopper([](UMenu& menu, const UPoint&) -> UMenuItem* {
        items = menu.countItems();
        EXPECT_TRUE(menu.getItem(1)->isChecked());
        EXPECT_FALSE(menu.getItem(0)->isChecked());
        return menu.getItem(2);
    });
    EXPECT_TRUE(control.onMouseDown(UPoint(3, 3)));
    EXPECT_EQ(items, 5);
    EXPECT_EQ(value.getValue(), 5);
    // No choice leaves the value.
    ZOVMenuControl::setPopper(&pick);
    control.onMouseDown(UPoint(3, 3));
    EXPECT_EQ(value.getValue(), 5);
    FMessage wheel("Wheel");
    wheel.setInt("Delta", 3);
    // The wheel message counts as handled although the value stays as it is.
    EXPECT_TRUE(control.handleMessage(&wheel));
    EXPECT_EQ(value.getValue(), 5);
}

TEST_F(ZovMenuControls, ANameFieldSelectsItsChannelBeforeEditing)
{
    LogEngine log;
    ChannelGainTable::resetForTesting();
    auto* device = new PMixerDevice("Mixer");
    auto* channel = new ZOVChannel("Vox", device, 0, false);
    device->insertChannelSorted(channel);
    UWindow* window = open<UDocWindow>(URect(10, 10, 210, 110), "names");
    auto* edit = new ZOVChanNameEdit(URect(5, 5, 105, 25), &channel->getNameValue(), nullptr, 0);
    window->addChild(edit);
    run();
    EXPECT_FALSE(edit->wantsFocus());
    EXPECT_EQ(edit->getChannelSelection(), &channel->getSelectionValue());
    EXPECT_STREQ(edit->getToolTip().text(), "Vox");
    ASSERT_EQ(channel->getSelectionValue().getValue(), 0);
    // While the selection is 0 a click sets it to 1 and stops there. The same click on the
    // selected channel starts the edit.
    edit->onMouseDown(UPoint(4, 4));
    EXPECT_EQ(channel->getSelectionValue().getValue(), 1);
    EXPECT_FALSE(edit->isEditing()) << "the first click only selects";
    edit->onMouseDown(UPoint(4, 4));
    EXPECT_TRUE(edit->isEditing());
    // The field points at a value inside the channel, so it goes before the device that holds the
    // channel.
    window->removeChild(edit);
    edit->release();
    device->release();
    ChannelGainTable::resetForTesting();
}

TEST_F(ZovMenuControls, TheSoloSwitchFollowsSoloDefeat)
{
    // The solo value stays 0 throughout, so the light can come from the defeat value alone. The
    // control is released before the two values, which live on the stack, go out of scope.
    UIntValue solo(0, 1), defeat(0, 1);
    auto* control = new ZOVSoloControl(URect(0, 0, 20, 20), &solo, &defeat, nullptr);
    EXPECT_FALSE(control->isLit());
    defeat.setValue(1);
    EXPECT_TRUE(control->isLit());
    defeat.setValue(0);
    EXPECT_FALSE(control->isLit());
    control->release();
}

TEST_F(ZovControlsTest, TheMeterTogglesMeterHold)
{
    ASSERT_TRUE(ZOVMixerDevice::startup());
    UValue* hold = ZOVMixerDevice::get()->queryParameterKind5(PMixerDevice::kMeterHoldTag);
    ASSERT_NE(hold, nullptr);
    // The state is read first, so the test holds whichever way meter hold starts; two clicks bring
    // it back.
    const int32_t before = hold->getValue();
    // The meter is given no value: its click reaches the parameter through the running mixer
    // device, which therefore has to be started first.
    ZOVMeterControl meter;
    meter.onMouseDown(UPoint(1, 1));
    EXPECT_NE(hold->getValue(), before);
    meter.onMouseDown(UPoint(1, 1));
    EXPECT_EQ(hold->getValue(), before);
    ZOVMixerDevice::shutdown();
}

TEST_F(ZovMenuControls, TheInputSwitchHandsMenuClicksToItsBusMenu)
{
    UIntValue on(0, 1), bus(0, 3);
    UWindow* window = open<UDocWindow>(URect(10, 10, 210, 110), "input");
    auto* input = new ZOVInputControl(URect(5, 5, 65, 25), nullptr, &on, &bus);
    window->addChild(input);
    run();
    ASSERT_NE(input->getMenu(), nullptr);
    // Outside the menu area the switch takes the click; inside, the menu pops up.
    gPick = 2;
    input->onMouseDown(UPoint(40, 10));
    EXPECT_EQ(gPopUps, 0);
    // The area spans 30 by 20 from the control's own corner, so (10, 10) falls inside it and opens
    // the menu. The bus range starts at 0, so item 2 is value 2.
    input->setMenuArea(URect(0, 0, 30, 20));
    input->onMouseDown(UPoint(10, 10));
    EXPECT_EQ(gPopUps, 1);
    EXPECT_EQ(bus.getValue(), 2);
    window->removeChild(input);
    input->release();
}

TEST_F(ZovMenuControls, TheChannelNameFieldEditsOnFocusAndTheFileMenuNamesItsKind)
{
    UWindow* window = open<UDocWindow>(URect(10, 10, 210, 110), "name");
    // This field has no channel selection, and in contrast to ZOVChanNameEdit it wants focus and
    // edits without a first click.
    auto* edit = new ZOVChannelNameEdit(URect(5, 5, 105, 25), nullptr, UPoint(0, 0));
    window->addChild(edit);
    run();
    EXPECT_EQ(edit->getChannelSelection(), nullptr);
    EXPECT_TRUE(edit->wantsFocus());
    EXPECT_TRUE(edit->isEditing()) << "the window's focus went to it, and it edits at once";
    edit->getCell().endEdit();
    EXPECT_FALSE(edit->isEditing());
    edit->onFocusGained();
    EXPECT_TRUE(edit->isEditing());
    window->removeChild(edit);
    edit->release();

    for (int32_t kind : {4, 2}) {
        UMenu* menu = ZOVFileMenu::buildMenu(kind);
        EXPECT_EQ(shape(*menu), kind == 4 ? "Load Bank,Save Bank,Load Instrument,Save Instrument"
                                          : "Load Bank,Save Bank,Load Effect,Save Effect");
        menu->release();
    }
    // Without an effect (or a plug-in manager) the file menu does nothing.
    ZOVFileMenu file(URect(0, 0, 45, 13), nullptr, ZOVFileMenu::kFramed);
    EXPECT_FALSE(file.onMouseDown(UPoint(2, 2)));
    EXPECT_EQ(gPopUps, 0);
}

class OneValue : public UDescriptionClient {
public:
    // Knows the single name "port" and returns null for others. The value is a member, so the
    // client has to outlive the controls made from it.
    UValue* getValue(const char* name) override { return std::string(name) == "port" ? &value : nullptr; }
    UIntValue value{0, 3};
};

TEST_F(ZovMenuControls, APortMenuControlIsMadeOnlyInsideATemplate)
{
    UControlFactory make = UIWizard::findControlClass("ZOVMidiPortMenu");
    ASSERT_NE(make, nullptr);
    OneValue client;
    auto* control = new UIControlElement();
    FXmlAttributeList attributes;
    attributes.set("name", "port");
    control->readAttributes(attributes);
    control->width = 80;
    control->height = 16;
    EXPECT_EQ(make(control, &client), nullptr) << "outside a template";
    UITemplateElement holder;
    // The element is unchanged apart from its new parent, and the same factory call now gives a
    // control.
    holder.addChild(control);
    UView* made = make(control, &client);
    ASSERT_NE(made, nullptr);
    auto* menu = dynamic_cast<ZOVMenuControl*>(made);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildCount(), 1);
    EXPECT_TRUE(menu->getFirstChild()->isA("PPortMenu"));
    EXPECT_EQ(menu->getFirstChild()->getFrame(), URect(0, 0, 80, 16));
    made->release();
    // A value the client lacks makes none.
    control->readAttributes([] {
        FXmlAttributeList other;
        other.set("name", "nothing");
        return other;
    }());
    // The element still sits in the template, so the missing value is the one reason left for
    // null.
    EXPECT_EQ(make(control, &client), nullptr);
}

}} // namespace
} // namespace lumetra::testing
