// The preset box's menu and panel choice, the panel's geometry, and the panel's informer:
// its filtered lists, clicks and the idle step that auditions presets.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "devices/browser/PPresetChoice.h"
#include "devices/browser/PPresetChoiceInformer.h"
#include "devices/core/PDeviceNode.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/text/CmStr.h"
#include "framework/trees/GTree.h"
#include "framework/treeviewers/GTreeViewer.h"
#include "model/MTrack.h"
#include "model/MTrackEvent.h"
#include "ui/windows/UMenu.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// A preset bank kept in memory. Tests set `current` to say which preset is chosen and read
// `selected` to see which presets were applied, and in what order.
class Bank : public PPresetBank {
public:
    Bank(const char* name, std::initializer_list<const char*> presets, Bank* parent = nullptr)
        : PPresetBank(name, parent)
    {
        for (const char* preset : presets)
            names.emplace_back(preset);
        // The child adds itself to its parent, so a test can write `new Bank("Sub", 1, &bank)` and
        // drop the pointer. The order of construction is also the order in which the parent's
        // sub-banks are listed.
        if (parent)
            parent->addChild(this);
    }
    // A bank of `count` presets called "<name> <i>".
    Bank(const char* name, int32_t count, Bank* parent = nullptr) : Bank(name, {}, parent)
    {
        // The empty braces in the delegated call pick the list constructor, since overload
        // resolution prefers an initializer_list to an int32_t. The names are then added here:
        // "One" with a count of 2 gives "One 0" and "One 1".
        for (int32_t i = 0; i < count; ++i)
            names.push_back(std::string(name) + " " + std::to_string(i));
    }
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return int32_t(names.size()); }
    const char* getPresetName(int32_t index) const override
    {
        return index >= 0 && index < getPresetCount() ? names[size_t(index)].c_str() : nullptr;
    }
    // The device is ignored, so two devices sharing a bank would report the same current preset.
    int32_t findCurrentPreset(PDeviceNode*) override { return current; }
    bool selectPreset(int32_t index, PDeviceNode* target) override
    {
        // The index is logged before the base class acts on it, so the log counts calls, whatever
        // result the base class returns.
        selected.push_back(index);
        return PPresetBank::selectPreset(index, target);
    }
    std::vector<std::string> names;
    int32_t current = 0;
    std::vector<int32_t> selected;
};

// A device node with one bank or, given null, with none. The bank is only borrowed and has to
// outlive the device, which is why tests declare the bank first.
class Device : public PDeviceNode {
public:
    Device(const char* name, PPresetBank* bank) : PDeviceNode(name, nullptr), bank_(bank) {}
    int32_t getPresetBankCount() override { return bank_ ? 1 : 0; }
    PPresetBank* getPresetBank(int32_t index) override { return index == 0 ? bank_ : nullptr; }

private:
    PPresetBank* bank_;
};

// A track whose preset targets are set directly by the test. The pointers are borrowed, and the
// devices behind them live on the test's stack.
class Track : public MTrack {
public:
    int32_t getPresetTargetCount() const override { return int32_t(targets.size()); }
    PDeviceNode* getPresetTarget(int32_t index) const override
    {
        return index >= 0 && index < int32_t(targets.size()) ? targets[size_t(index)] : nullptr;
    }
    std::vector<PDeviceNode*> targets;
};

// Holds a track and the event made for it for the length of a test. Declared after its devices, it
// is destroyed before them, so the track never outlives the targets it points to.
struct TrackFixture {
    TrackFixture(std::initializer_list<PDeviceNode*> devices)
    {
        track = new Track();
        track->targets = devices;
        event = new MTrackEvent(nullptr, track);
    }
    ~TrackFixture()
    {
        event->release();
        track->release();
    }
    Track* track;
    MTrackEvent* event;
};

// Lists an object's children as the informer reports them, in order, with banks in square brackets
// so that a test can tell them from presets and devices.
std::vector<std::string> titles(PPresetChoiceInformer& informer, CmObject* object)
{
    CmLinkedList list;
    int32_t flags = 0;
    informer.getChildren(object, list, flags);
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.getCount(); ++i) {
        CmObject* child = list.at(i);
        CmStr title;
        informer.getTitle(child, title);
        // GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
        out.push_back((child->isA("PPresetBank") ? "[" : "") + std::string(title.text()) +
                      (child->isA("PPresetBank") ? "]" : ""));
#pragma GCC diagnostic pop
        // The preset objects from getChildren are released by this caller, and only after the
        // title has been read. Banks and devices belong to the test's own tree and are left alone.
        if (child->isA("PBrowsePreset"))
            child->release();
    }
    return out;
}

using Names = std::vector<std::string>;

// PPresetFilter is a single shared instance, so text left by one test would filter the lists of
// the next. It is reset on both sides of every test.
class PresetChoiceTest : public ::testing::Test {
protected:
    void SetUp() override { PPresetFilter::instance().reset(); }
    void TearDown() override
    {
        PPresetFilter::instance().reset();
        // The flush comes after the reset, so whatever the test or the reset deferred is dealt
        // with before the next test begins.
        FDependencies::getTable().flushDeferred(nullptr);
    }
};

// --- What a click offers ----------------------------------------------------------------------

TEST_F(PresetChoiceTest, SmallBanksOfferAMenuLargeOnesAndSeveralTargetsThePanel)
{
    struct Case {
        int32_t presets;
        bool subBank;
        int32_t targets;
        PPresetChoice::Offer offer;
    };
    // Thirty presets is the last count that gets a menu; 31 gets the panel. With only 3 presets, a
    // sub-bank or a second target is enough for the panel, and without a target nothing is
    // offered.
    const Case cases[] = {
        {29, false, 1, PPresetChoice::Offer::menu},  {30, false, 1, PPresetChoice::Offer::menu},
        {31, false, 1, PPresetChoice::Offer::panel}, {3, true, 1, PPresetChoice::Offer::panel},
        {3, false, 2, PPresetChoice::Offer::panel},  {0, false, 0, PPresetChoice::Offer::none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.presets << " presets, sub-bank " << c.subBank << ", targets " << c.targets);
        Bank bank("Bank", c.presets);
        if (c.subBank)
            new Bank("Sub", 1, &bank);
        Device first("First", &bank), second("Second", &bank);
        std::vector<PDeviceNode*> devices = {&first, &second};
        // Cuts the pair down to the case's number of targets: 0 leaves none, 1 leaves only
        // "First". Both devices share the one bank.
        devices.resize(size_t(c.targets));
        Track* track = new Track();
        track->targets = devices;
        auto* event = new MTrackEvent(nullptr, track);
        PPresetChoice box(URect(0, 0, 80, 16), 0, event);
        EXPECT_EQ(box.chooseOffer(), c.offer);
        // Masking before the comparison requires all of kStyleBits to be set but lets the box
        // carry other style bits too.
        EXPECT_EQ(box.getStyle() & PPresetChoice::kStyleBits, PPresetChoice::kStyleBits);
        event->release();
        track->release();
    }
}

TEST_F(PresetChoiceTest, TheBoxShowsTheDevicesChoiceOrAnEmptyText)
{
    Bank bank("Bank", {"Warm", "Bright"});
    bank.current = 1;
    Device device("Synth", &bank);
    TrackFixture withChoice({&device});
    PPresetChoice box(URect(0, 0, 80, 16), 0, withChoice.event);
    // This compares pointers: the box has to show the device's own value object, not a second one
    // with the same text. Index 1 of the bank then reads "Bright".
    EXPECT_EQ(box.getValue(), device.getPresetChoiceValue());
    CmStr shown;
    box.getValue()->getString(shown);
    EXPECT_STREQ(shown.text(), "Bright");

    // With a null bank the device reports no banks, so the box has no choice to show and falls
    // back on a string value.
    Device bankless("Plain", nullptr);
    TrackFixture without({&bankless});
    PPresetChoice empty(URect(0, 0, 80, 16), 0, without.event);
    ASSERT_NE(empty.getValue(), nullptr);
    EXPECT_TRUE(empty.getValue()->isA("UStringValue"));
    UValue* first = empty.getValue();
    empty.attachPresetChoice(); // a second attach keeps the text it has
    EXPECT_EQ(empty.getValue(), first);
    EXPECT_FALSE(empty.onMouseDown(UPoint(4, 4))); // no bank: not handled
}

// --- The menu ---------------------------------------------------------------------------------

TEST_F(PresetChoiceTest, TheMenuWalksDepthFirstAndChecksTheCurrentPreset)
{
    Bank top("Top", {"T0", "T1"});
    auto* a = new Bank("A", {"A0"}, &top);
    new Bank("A deep", {"D0", "D1"}, a);
    new Bank("Empty", {}, &top);
    // Global numbering: T0 0, T1 1, A0 2, D0 3, D1 4.
    int32_t marked = 99;
    // The second argument is the current preset's global index, here 1 for T1. `marked` starts at
    // 99, so the later check for 2 also shows that it was written: T1 is item 2 of the top menu,
    // after "A" and T0.
    UMenu* menu = PPresetChoice::buildPresetMenu(&top, 1, marked);
    ASSERT_EQ(menu->countItems(), 3); // "A", then T0 and T1; the empty bank is left out
    EXPECT_EQ(menu->getItem(0)->getTitle(), "A");
    UMenu* aMenu = menu->getItem(0)->getSubMenu();
    ASSERT_NE(aMenu, nullptr);
    ASSERT_EQ(aMenu->countItems(), 2);
    EXPECT_EQ(aMenu->getItem(0)->getTitle(), "A deep");
    UMenu* deep = aMenu->getItem(0)->getSubMenu();
    ASSERT_NE(deep, nullptr);
    // Walk order: D0 1, D1 2, A0 3, T0 4, T1 5.
    EXPECT_EQ(deep->getItem(0)->getTag(), 1);
    EXPECT_EQ(deep->getItem(1)->getTag(), 2);
    EXPECT_EQ(aMenu->getItem(1)->getTag(), 3);
    EXPECT_EQ(menu->getItem(1)->getTag(), 4);
    EXPECT_EQ(menu->getItem(2)->getTag(), 5);
    EXPECT_TRUE(menu->getItem(2)->isChecked());
    EXPECT_FALSE(menu->getItem(1)->isChecked());
    EXPECT_EQ(marked, 2);
    // The caller releases each menu it has had built, before the pointer is used for the next one.
    menu->release();

    menu = PPresetChoice::buildPresetMenu(&top, 3, marked); // D0, inside a submenu
    // Tag 1 is D0, two menus down, so findItemByTag has to search submenus as well.
    EXPECT_TRUE(menu->findItemByTag(1)->isChecked());
    // `marked` only gives a position in the top menu. With the checked item in a submenu there is
    // none, and the 2 from the first build must be replaced by -1.
    EXPECT_EQ(marked, -1);
    menu->release();

    // Tags count sub-banks before a bank's own presets, while global indices count the own presets
    // first, so the two orders have to be mapped. Tag 1 is D0 with index 3, tag 3 is A0 with index
    // 2, and tag 5 is T1 with index 1. Tags 0 and 6 lie outside the walk and give -1.
    const int32_t expected[] = {-1, 3, 4, 2, 0, 1, -1};
    for (int32_t tag = 0; tag <= 6; ++tag)
        EXPECT_EQ(PPresetChoice::presetIndexForTag(&top, tag), expected[tag]) << tag;
}

// --- The panel's geometry ---------------------------------------------------------------------

TEST_F(PresetChoiceTest, ThePanelOpensBelowOrAboveTheBox)
{
    const URect desktop(0, 0, 1000, 800); // half 400, 0.3 of it 240
    struct Case {
        const char* where;
        int32_t anchorY;
        URect rect;
    };
    // The panel is 230 wide and at most 400 high. With less than 400 below the anchor it shrinks
    // to the room there is, down to 240. Below that it opens upward at full height, ending 18
    // above the anchor: at 561 only 239 is left, so it spans 143 to 543.
    const Case cases[] = {
        {"top: room beyond half", 40, URect(10, 40, 240, 440)},
        {"room just above half", 399, URect(10, 399, 240, 799)},
        {"room exactly half", 400, URect(10, 400, 240, 800)},
        {"room just below half", 401, URect(10, 401, 240, 800)},
        {"middle", 500, URect(10, 500, 240, 800)},
        {"room exactly 0.3", 560, URect(10, 560, 240, 800)},
        {"room just below 0.3: upward", 561, URect(10, 561 - 400 - 18, 240, 561 - 18)},
        {"bottom", 760, URect(10, 342, 240, 742)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const URect rect = PPresetChoice::panelRect(UPoint(10, c.anchorY), desktop);
        EXPECT_EQ(rect.left, c.rect.left);
        EXPECT_EQ(rect.top, c.rect.top);
        EXPECT_EQ(rect.right, c.rect.right);
        EXPECT_EQ(rect.bottom, c.rect.bottom);
    }
    // An odd height truncates both thresholds: 0.3 of 801 is 240, half 400.
    const URect odd(0, 0, 1000, 801);
    // At 561 the room is 801 - 561 = 240, which still opens downward; at 562 it is 239, and the
    // panel flips up to a top of 144.
    EXPECT_EQ(PPresetChoice::panelRect(UPoint(0, 561), odd).top, 561);
    EXPECT_EQ(PPresetChoice::panelRect(UPoint(0, 562), odd).top, 562 - 400 - 18);
}

// --- The informer -----------------------------------------------------------------------------

// Top
//   Strings: Violin, Cello
//   Keys: Grand Piano, E-PIANO, Organ, ""
//   Misc: (none)
//     Deep piano Things: Bass, Choir
//       Inner: Pad
//   Top's own: Piano Top, Lead
struct FilterTree {
    // The sub-banks add themselves to their parents while the members are initialised, which gives
    // "Top" the order Strings, Keys, Misc that the tests expect.
    FilterTree()
        : top("Top", {"Piano Top", "Lead"}), strings(new Bank("Strings", {"Violin", "Cello"}, &top)),
          keys(new Bank("Keys", {"Grand Piano", "E-PIANO", "Organ", ""}, &top)), misc(new Bank("Misc", {}, &top)),
          deep(new Bank("Deep piano Things", {"Bass", "Choir"}, misc)), inner(new Bank("Inner", {"Pad"}, deep))
    {
    }
    // Members are initialised in the order declared here, so a parent has to stand before its
    // children: `top` before all, `misc` before `deep`, `deep` before `inner`.
    Bank top;
    Bank* strings;
    Bank* keys;
    Bank* misc;
    Bank* deep;
    Bank* inner;
};

TEST_F(PresetChoiceTest, AFilterListsMatchingBanksWholeAndOtherwiseMatchingPresets)
{
    FilterTree t;
    Device device("Synth", &t.top);
    PPresetChoiceInformer informer(&t.top, &device);

    // Without a filter: sub-banks, then the presets (an unnamed one too).
    EXPECT_EQ(titles(informer, &t.top), (Names{"[Strings]", "[Keys]", "[Misc]", "Piano Top", "Lead"}));
    EXPECT_EQ(titles(informer, t.keys), (Names{"Grand Piano", "E-PIANO", "Organ", ""}));
    EXPECT_EQ(titles(informer, &device), (Names{"[Top]"}));

    // The global case switch is on and stays on; the search ignores case anyway.
    CmStr::setCaseSensitive(true);
    PPresetFilter::instance().setText("PiAnO");
    EXPECT_EQ(titles(informer, &device), (Names{"[Top]"}));
    // Strings has no match and drops out, as does "Lead". Misc has neither a matching name nor
    // presets of its own, so its matching sub-bank "Deep piano Things" is listed directly below
    // Top in its place.
    EXPECT_EQ(titles(informer, &t.top), (Names{"[Keys]", "[Deep piano Things]", "Piano Top"}));
    EXPECT_EQ(titles(informer, t.keys), (Names{"Grand Piano", "E-PIANO"}));
    // A bank whose name matches lists all its presets, and its sub-banks whole.
    EXPECT_EQ(titles(informer, t.deep), (Names{"[Inner]", "Bass", "Choir"}));
    // "Pad" doesn't contain the search text, nor does "Inner"; it is listed because a bank further
    // up matches by name.
    EXPECT_EQ(titles(informer, t.inner), (Names{"Pad"}));
    EXPECT_EQ(titles(informer, t.strings), Names{});
    // "a" and "A" must still compare as different, which shows that the searches above did not
    // switch the global setting off.
    EXPECT_EQ(CmStr("a").compare("A") != 0, true);
    // The setting is global, so it is turned off again for the tests that follow. The checks above
    // are all EXPECTs, which don't leave the test on failure, so this line is still reached.
    CmStr::setCaseSensitive(false);
}

TEST_F(PresetChoiceTest, ExpandingFollowsTracksAndTheFilter)
{
    FilterTree t;
    Device device("Synth", &t.top);
    Track* track = new Track();
    PPresetChoiceInformer informer(&t.top, &device);
    // A track answers 1 without a filter, while banks and devices answer -1. With a filter set,
    // the bank's answer becomes 1 and the device's stays -1.
    EXPECT_EQ(informer.canExpand(track, true), 1);
    EXPECT_EQ(informer.canExpand(t.keys, true), -1);
    EXPECT_EQ(informer.canExpand(&device, true), -1);
    // Nothing in Keys contains "x", yet the bank's answer changes, so it is the presence of a
    // filter that counts here and not a match.
    PPresetFilter::instance().setText("x");
    EXPECT_EQ(informer.canExpand(t.keys, true), 1);
    EXPECT_EQ(informer.canExpand(&device, true), -1);
    // This track has no targets at all, and hasChildren still has to be true for it.
    EXPECT_TRUE(informer.hasChildren(track));
    EXPECT_FALSE(informer.canRemove(t.keys, false));
    EXPECT_FALSE(informer.allowsRemoval(t.keys));
    track->release();
}

TEST_F(PresetChoiceTest, ATrackWithTwoTargetsListsBothDevices)
{
    Bank one("One", 2), two("Two", 3);
    Device first("First", &one), second("Second", &two);
    TrackFixture fixture({&first, &second});
    // No device is passed, so the informer has to work out a preset's device from the preset's
    // place in the tree.
    PPresetChoiceInformer informer(fixture.track, nullptr);
    EXPECT_EQ(titles(informer, fixture.track), (Names{"First", "Second"}));
    // A preset below the second device applies to that device.
    GTree* tree = informer.getTree();
    // The levels are opened one at a time, from the track at the root to the second device and
    // then to its bank, so that the entries of the bank's presets can be reached.
    tree->setExpanded(tree->getRoot(), true);
    GTreeEntry* secondEntry = tree->getRoot()->getFirstChild()->getNextSibling();
    tree->setExpanded(secondEntry, true);
    tree->setExpanded(secondEntry->getFirstChild(), true);
    // From the device to its bank, to the first preset, to the next: this is "Two 1", index 1 in
    // bank "Two".
    GTreeEntry* preset = secondEntry->getFirstChild()->getFirstChild()->getNextSibling();
    ASSERT_TRUE(preset->getDataObject()->isA("PBrowsePreset"));
    EXPECT_EQ(informer.getDeviceForEntry(preset), &second);
    EXPECT_TRUE(informer.applyPreset(preset));
    // The second device moves to index 1 while the first stays at 0, so the choice went to the
    // device above the clicked preset and to no other.
    EXPECT_EQ(second.getPresetChoiceValue()->getValue(), 1);
    EXPECT_EQ(first.getPresetChoiceValue()->getValue(), 0);
}

// The panel's informer over a bank with a viewer, as the panel shows it.
struct PanelFixture {
    PanelFixture() : bank("Bank", {"Zero", "One", "Two"}), device("Synth", &bank)
    {
        bank.current = 0;
        informer = new PPresetChoiceInformer(&bank, &device);
        viewer = new GTreeViewer(URect(0, 0, 230, 300), informer, 0);
        // The selection is made once the viewer exists, so each test starts with preset 0 as the
        // viewer's current entry.
        informer->selectCurrent();
    }
    ~PanelFixture()
    {
        // The viewer was given the informer, so it is released first. Both go before the bank and
        // device they work on, since members are destroyed only after the destructor's body has
        // run.
        viewer->release();
        informer->release();
    }
    GTreeEntry* preset(int32_t index)
    {
        // The bank has no sub-banks, so the root's children are its presets in index order. An
        // index past the last one ends in null.
        GTreeEntry* entry = informer->getTree()->getRoot()->getFirstChild();
        for (int32_t i = 0; i < index && entry; ++i)
            entry = entry->getNextSibling();
        return entry;
    }
    Bank bank;
    Device device;
    PPresetChoiceInformer* informer;
    GTreeViewer* viewer;
};

TEST_F(PresetChoiceTest, ClickingTheActivePresetAppliesNothingAnotherIsApplied)
{
    PanelFixture panel;
    EXPECT_EQ(panel.viewer->getCurrentEntry(), panel.preset(0));
    EXPECT_TRUE(panel.informer->isActivePreset(panel.preset(0)));
    // A click on the active preset still counts as handled and returns true, but the bank's log
    // stays empty.
    EXPECT_TRUE(panel.informer->entryClicked(panel.preset(0), UPoint(), 0, panel.viewer));
    EXPECT_TRUE(panel.bank.selected.empty());
    EXPECT_TRUE(panel.informer->entryClicked(panel.preset(2), UPoint(), 0, panel.viewer));
    EXPECT_EQ(panel.bank.selected, std::vector<int32_t>{2});
    EXPECT_EQ(panel.device.getPresetChoiceValue()->getValue(), 2);
    EXPECT_TRUE(panel.informer->isActivePreset(panel.preset(2)));
    EXPECT_FALSE(panel.informer->isActivePreset(panel.preset(0)));
    // The viewers' double click on a row's title is such a click.
    EXPECT_TRUE(panel.informer->onCellClick(panel.preset(1), URect(), 0, panel.viewer, 1));
    // The log keeps the earlier click's 2 and gains one entry, so the cell click applied preset 1
    // exactly once.
    EXPECT_EQ(panel.bank.selected, (std::vector<int32_t>{2, 1}));
    // A bank's click toggles its expansion.
    GTreeEntry* root = panel.informer->getTree()->getRoot();
    // The state is read before the click and compared afterwards, so the check works whether the
    // root starts open or closed.
    const bool open = root->hasFlag(GTreeEntry::kExpanded);
    EXPECT_TRUE(panel.informer->entryClicked(root, UPoint(), 0, panel.viewer));
    EXPECT_NE(root->hasFlag(GTreeEntry::kExpanded), open);
}

TEST_F(PresetChoiceTest, TheIdleStepWaitsForAPauseSinceTheLastUserEvent)
{
    PanelFixture panel;
    panel.viewer->selectEntry(panel.preset(1), false, false);
    // The test calls the notification itself after changing the selection; this is what sets the
    // pending bit that idleStep looks at.
    panel.informer->selectionChanged(panel.viewer);
    ASSERT_TRUE(panel.informer->isIdlePending());
    // The argument is the pause since the last user event. At 99 nothing is applied and the bit
    // stays set for a later step; 100 is the first value that counts as a pause.
    panel.informer->idleStep(99);
    EXPECT_TRUE(panel.bank.selected.empty());
    EXPECT_TRUE(panel.informer->isIdlePending());
    panel.informer->idleStep(100);
    EXPECT_EQ(panel.bank.selected, std::vector<int32_t>{1});
    EXPECT_FALSE(panel.informer->isIdlePending());
    // Examined once: no second audition without a new selection.
    panel.informer->idleStep(5000);
    EXPECT_EQ(panel.bank.selected.size(), 1u);
    // The active preset is not applied again.
    panel.informer->selectionChanged(panel.viewer);
    // The audition has made preset 1 the active one, so this step clears the pending bit without
    // adding to the log.
    panel.informer->idleStep(100);
    EXPECT_EQ(panel.bank.selected.size(), 1u);
    EXPECT_FALSE(panel.informer->isIdlePending());
}

TEST_F(PresetChoiceTest, ABankOpensOnlyAfterTheLongerPause)
{
    Bank top("Top", {"T0"});
    auto* sub = new Bank("Sub", {"S0", "S1"}, &top);
    Device device("Synth", &top);
    auto* informer = new PPresetChoiceInformer(&top, &device);
    auto* viewer = new GTreeViewer(URect(0, 0, 230, 300), informer, 0);
    GTree* tree = informer->getTree();
    tree->setExpanded(tree->getRoot(), true);
    // Sub-banks are listed before presets, so the root's first child is "Sub" and not "T0".
    GTreeEntry* subEntry = tree->getRoot()->getFirstChild();
    ASSERT_EQ(subEntry->getDataObject(), sub);
    viewer->selectEntry(subEntry, false, false);
    informer->selectionChanged(viewer);
    informer->idleStep(100);
    // A pause of 100 is enough to audition a preset but not to open a bank. Up to 599 the entry
    // stays closed and the bit stays set, so the step at 600 can still act on it.
    informer->idleStep(599);
    EXPECT_FALSE(subEntry->hasFlag(GTreeEntry::kExpanded));
    EXPECT_TRUE(informer->isIdlePending());
    informer->idleStep(600);
    EXPECT_TRUE(subEntry->hasFlag(GTreeEntry::kExpanded));
    EXPECT_FALSE(informer->isIdlePending());
    // Nothing selected: the bit just goes.
    viewer->selectAll(false);
    informer->selectionChanged(viewer);
    informer->idleStep(1000);
    EXPECT_FALSE(informer->isIdlePending());
    // Neither opening the bank nor the step with an empty selection may apply a preset of the top
    // bank.
    EXPECT_TRUE(top.selected.empty());
    viewer->release();
    informer->release();
}

TEST_F(PresetChoiceTest, TheFilterFieldRebuildsTheTreeAndSelectsTheActivePreset)
{
    FilterTree t;
    t.top.current = 4; // "Grand Piano": after the top bank's own two presets and the two of Strings
    Device device("Synth", &t.top);
    auto* informer = new PPresetChoiceInformer(&t.top, &device);
    auto* viewer = new GTreeViewer(URect(0, 0, 230, 300), informer, 0);
    auto* field = new UStringValue("");
    // From here on the field's text drives the shared filter: a change to the field reaches the
    // informer, which passes the text on and rebuilds its tree.
    informer->followFilterField(field);
    field->assign("organ");
    // The informer learns of the new text through deferred notices, so they are flushed before the
    // filter and tree are checked.
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_STREQ(PPresetFilter::instance().getText().text(), "organ");
    GTreeEntry* root = informer->getTree()->getRoot();
    ASSERT_NE(root->getFirstChild(), nullptr);
    EXPECT_EQ(root->getFirstChild()->getDataObject(), t.keys);
    // Only Keys holds a match for "organ", so it is the root's single child.
    EXPECT_EQ(root->countChildren(false), 1);
    // Grand Piano is filtered out: nothing is current.
    EXPECT_EQ(viewer->getCurrentEntry(), nullptr);
    field->assign("grand");
    FDependencies::getTable().flushDeferred(nullptr);
    // "grand" lets the active preset back into the tree, and the rebuild selects it again without
    // a click. The ASSERT guards the next line, which passes the entry on.
    ASSERT_NE(viewer->getCurrentEntry(), nullptr);
    EXPECT_TRUE(informer->isActivePreset(viewer->getCurrentEntry()));
    viewer->release();
    informer->release(); // leaves the field
    // Changing the field after the informer's release shows that the informer has detached itself
    // and that the field did not go with it. The test made the field and releases it last.
    field->assign("still alive");
    field->release();
}

}} // namespace
} // namespace lumetra
