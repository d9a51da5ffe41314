// Page groups and page-group banks over a mixer stand-in: a surface remote that keeps its
// four display rows as text, groups of every kind, a plug-in of 17 parameters found by
// identifier and a MIDI channel to select.

#include "devices/audio/AFxManagerInterface.h"
#include "devices/audio/ANEffectInterface.h"
#include "devices/remote/DevicesRemoteRegistration.h"
#include "devices/remote/PPageGroupRemoteBank.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/tests/PageGroupDisplay.h"
#include "devices/remote/tests/RemoteTestSupport.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FClassRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

namespace lumetra::test {

// A channel of the class the selected-channel groups refuse.
class PMidiChannel : public ValueChannel {
    // The name declared here is the string that makeGenericBank stores in unavailableClass, so the
    // two must stay equal for the EQ's group to refuse this channel. The declared parent is
    // PChannel, although the C++ base is ValueChannel.
    LUMETRA_DECLARE_CLASS(PMidiChannel, PChannel)
public:
    using ValueChannel::ValueChannel;
};

namespace {

// Gives exactly width characters: the spaces are appended first and the cut comes after, so short
// text is filled and long text is shortened. pad("Fx", 30) is "Fx" and 28 spaces.
std::string pad(const std::string& text, size_t width) { return (text + std::string(width, ' ')).substr(0, width); }

// The format must take exactly one int; a result longer than 63 characters is cut by snprintf.
std::string numbered(const char* format, int number)
{
    char text[64];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// A hosted plug-in: parameters 4201.. named "Param N", and its switch 4098.
class TestEffect : public PDeviceNode, public ANEffectInterface {
public:
    // Parameter tags run without gaps from 4201, so a count of 17 gives 4201 to 4217. The switch
    // is a member with a tag of its own and is not part of the count.
    explicit TestEffect(int32_t count) : on(0, 1)
    {
        setName("Chorus");
        on.setTag(4098);
        for (int32_t i = 0; i < count; ++i) {
            auto* value = new UIntValue(0, 127);
            value->setTag(4201 + i);
            parameters.push_back(value);
        }
    }
    ~TestEffect() override
    {
        // The constructor's new left one reference on each parameter, which is given back here;
        // the switch is a plain member and goes with the object.
        for (UIntValue* value : parameters)
            value->release();
    }
    int32_t getParameterCount() override { return int32_t(parameters.size()); }
    bool getParameterName(int32_t tag, CmStr& text) override
    {
        // The switch is found by the query but has no name here, so it is turned away together
        // with unknown tags. Tag 4201 becomes "Param 1", because names count from 1.
        if (!queryParameterKind5(tag) || tag == 4098)
            return false;
        text = numbered("Param %d", tag - 4200).c_str();
        return true;
    }
    bool getParameterText(int32_t tag, CmStr& text, int32_t) override { return getParameterName(tag, text); }
    UValue* queryParameterKind5(int32_t tag) override
    {
        if (tag == 4098)
            return &on;
        // Tags on either side of the parameters give null: 4200 yields index -1, and with 17
        // parameters 4218 yields index 17. The dial tests rely on this null for dials past the
        // last parameter.
        const int32_t index = tag - 4201;
        return index >= 0 && index < int32_t(parameters.size()) ? parameters[size_t(index)] : nullptr;
    }

    ZovEffectRecord* getProcessor() override { return nullptr; }
    void setHost(void*) override {}
    bool setActive(bool) override { return true; }
    bool setProgram(int32_t) override { return false; }
    int32_t getProgram() override { return 0; }
    void resume() override {}
    void suspend() override {}
    intptr_t dispatch(int32_t, int32_t, intptr_t, void*, float) override { return 0; }
    int32_t getBankSize() override { return 0; }
    UView* createEditorWindow() override { return nullptr; }
    uint8_t isOn() override { return uint8_t(on.getValue()); }
    void setOn(uint8_t value) override { on.setValue(value); }
    int32_t getPluginKind() override { return 0; }
    // Must equal kEffectId: the groups look for that constant, and findEffect compares it with
    // this number.
    int32_t getUniqueId() override { return 77; }
    const char* getPluginName() override { return "Chorus"; }
    UValue* getProgramList() override { return nullptr; }

    UIntValue on;
    std::vector<UIntValue*> parameters;
};

constexpr int32_t kEffectId = 77;
// Global so that TestPlugins can reach it. SetUp creates the effect, and whoever releases it must
// also set this to null, since findEffect and TearDown take a non-null pointer for a living
// effect.
TestEffect* gEffect = nullptr;

// The plug-in manager, hosting the one effect while it exists.
class TestPlugins : public AFxManagerInterface {
public:
    // Puts itself in place as the manager and keeps the previous one, which the destructor
    // restores, so that the replacement lasts no longer than the fixture that holds it.
    TestPlugins() { old_ = AFxManagerInterface::setInstance(this); }
    ~TestPlugins() override { AFxManagerInterface::setInstance(old_); }
    int32_t getPluginCount() override { return 0; }
    bool getPluginInfo(int32_t, AFxPluginInfo&) override { return false; }
    ANEffectInterface* instantiatePlugin(int32_t) override { return nullptr; }
    void releaseEffect(ANEffectInterface*) override {}
    ANEffectInterface* findEffect(int32_t identifier) override
    {
        // With no effect alive, no identifier is found.
        return gEffect && identifier == gEffect->getUniqueId() ? gEffect : nullptr;
    }
    bool writeBank(ANEffectInterface*, FStream&) override { return false; }
    bool readBank(ANEffectInterface*, FStream&, int32_t) override { return false; }
    ANEffectInterface* getSlotEffect(int32_t) override { return nullptr; }
    ANEffectInterface* getMasterInsertEffect(int32_t) override { return nullptr; }

private:
    AFxManagerInterface* old_ = nullptr;
};

constexpr int32_t kSlotTag = 5000; // the selected channel's insert slot: its text names the effect
// Both ends belong to the range, which makes 255 tags. The channel effect groups search it for the
// selected channel's parameters.
constexpr int32_t kFirstSearchTag = 6001;
constexpr int32_t kLastSearchTag = 6255;

// The tests build in a fixed order: makeSurface, then a bank, which needs the surface's control
// map, then install, which makes the bank current and draws it. After that they act through
// selectLayer, handleGroupKey, select or played notes, and read the result from the surface's
// rows, lines and counters or from the value bound to a control. Mixer channels carry a selection
// flag at tag 4000, a volume at 1025 and a pan at 1026, so a binding can be checked by comparing
// pointers with channelValue.
class PageGroupTest : public RemoteTest {
protected:
    void SetUp() override
    {
        RemoteTest::SetUp();
        for (int32_t i = 0; i < mixer->getChannelCount(); ++i) {
            ValueChannel* channel = mixer->channel(i);
            // Tag 4000 is the channel's selection flag, which select sets and the selected-channel
            // group watches.
            channel->add(4000, 0, 1);
            channel->names[1025] = "Volume";
            channel->names[1026] = "Pan";
            channel->add(kSlotTag, 0, 127);
        }
        // Added after the loop, so this channel has neither the names nor the slot value of the
        // others; it gets just the selection flag. As the last one added, its index is the count
        // less one.
        mixer->addChannel(new PMidiChannel("MIDI 1"));
        midiChannel = mixer->getChannelCount() - 1;
        // The selection has to reach the new last channel, or select(midiChannel) would lie
        // outside its range.
        mixer->selected.setMax(midiChannel);
        static_cast<ValueChannel*>(mixer->getChannel(midiChannel))->add(4000, 0, 1);
        gEffect = new TestEffect(17);
    }
    void TearDown() override
    {
        // The base's tear-down runs while the effect is still alive. The null check below is for
        // the test that releases the effect itself.
        RemoteTest::TearDown();
        if (gEffect)
            gEffect->release();
        gEffect = nullptr;
    }

    // A surface of eight dials, their touches and the display's row-0 cells but the fifth.
    DisplayRemote* makeSurface(int32_t width)
    {
        surface = new DisplayRemote("Surface", width);
        // The base fixture's pointer and this one name the same object; surface merely keeps the
        // display's type.
        remote = surface;
        surface->activatePorts();
        surface->resetBanks();
        // The controls go in after the banks are reset. Leaving out "Dsp5Row1" lets the tests see
        // that a dial without a display cell has its columns left alone.
        addDialControls(surface->getControlMap(), 5);
        return surface;
    }

    // Layers are added in the order given; a group's pages refer to them by name.
    void layers(PPageGroupBank* bank, std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            bank->addLayer(name);
    }

    // Groups of every kind of the generic family over the mixer (device 2), the surface
    // (device 1) and a plug-in (device 3).
    PPageGroupRemoteBank* makeGenericBank()
    {
        // The caller gets the bank with one reference and passes it on to install, which releases
        // it.
        auto* bank = new PPageGroupRemoteBank(surface, surface->getControlMap());
        bank->setName("Pages");
        // The position in this list, counted from 0, is the device number used in the entries and
        // groups below: the surface is 1, the mixer 2 and the plug-ins 3. Changing the order would
        // point the bindings at other devices.
        for (const char* device : {"ZOV Mixer", "Surface", "ZOV Mixer", "Plug-ins"})
            bank->addDevice(device);
        // Page keys and group names are layers as well, since the tests pass both to selectLayer.
        // The trailing space of "Pan " is part of the name and must match the group's exactly.
        layers(bank, {"Page Up", "Page Down", "Page Top", "Page Bottom", "Pan ", "EQ's", "Insert", "Slot", "Strip"});

        // Two pages over the same dials: page 0 puts the pans of the mixer's channels on them and
        // page 1 the volumes, so that Dial1 changes from channel 0's tag 1026 to its tag 1025. The
        // last two arguments are the rows for the two display lines.
        auto* pan = new PRemoteFaderSetPageGroup("Pan ", kUniformCellLayout, 0, 3);
        bank->addDialLayer("Pan Pan", 1026, 2, 0);
        bank->addDialLayer("Pan Volume", 1025, 2, 0);
        pan->addPage("Pan Pan");
        pan->addPage("Pan Volume");
        bank->addPageGroup(pan);

        auto* eq = new PRemoteSelChanPageGroup("EQ's", kUniformCellLayout, 1, 3);
        // While the selected channel is of this class, the group shows "Not available" instead of
        // names.
        eq->unavailableClass = "PMidiChannel";
        // The fifth character tells the pages apart: 'L' in "EQ'sLo" selects tag 1025, and 'H' in
        // "EQ'sHi" selects 1026. The eight dials of a page share one value of the selected
        // channel, so Dial1 alone is enough to see the binding follow a selection.
        for (const char* page : {"EQ'sLo", "EQ'sHi"}) {
            bank->addLayer(page);
            for (int32_t d = 0; d < 8; ++d)
                bank->addDialEntries(page, d, page[4] == 'L' ? 1025 : 1026, PUniRemoteBankValueEntry::kSelectedChannel,
                                     2, 0);
            eq->addPage(page);
        }
        bank->addPageGroup(eq);

        // The first number of the range is the plug-in's identifier, 77, not a parameter tag; the
        // range to 93 spans 17 numbers, as many as the effect has parameters. At eight to a page
        // that makes three parameter pages, and four with the overview.
        auto* insert = new PRemoteEffectPageGroup("Insert", kOverviewCellLayout, 0, 2, nullptr, 3, -1, kEffectId,
                                                  kEffectId + 16, 8, 8);
        // The target is the selected channel's slot value on device 2, whose text can stand in the
        // title.
        insert->setTarget(kSlotTag, 2, PUniRemoteBankValueEntry::kSelectedChannel);
        bank->addLayer("InsertPage0");
        bank->addLayer("InsertPage1");
        // These entries name the dial, not a parameter, and belong to device 1, the surface. The
        // group works out the parameter from the page and the dial, which is how this one layer
        // can serve the second, third and fourth page alike.
        for (int32_t d = 0; d < 8; ++d)
            bank->addDialEntries("InsertPage1", d, PPageGroupBank::kFirstDialParameterTag + d, -1, 1, 0);
        // The first layout is the overview's and the second is used for the parameter pages, so
        // the order matters.
        insert->addLayoutPage("InsertPage0", kOverviewCellLayout);
        insert->addLayoutPage("InsertPage1", kPairedCellLayout);
        bank->addPageGroup(insert);

        // The same kind of group, but with its parameters on the mixer channel itself: it searches
        // tags 6001 to 6255, with a step of 4 tags per page and a divisor of 8 dials, so
        // neighbouring dials share a parameter.
        auto* slot = new PRemoteChannelEffectPageGroup("Slot", kOverviewCellLayout, 0, 2, nullptr, 2, -2,
                                                       kFirstSearchTag, kLastSearchTag, 4, 8);
        slot->setTarget(kSlotTag, 2, PUniRemoteBankValueEntry::kSelectedChannel);
        slot->addLayoutPage("SlotPage0", kOverviewCellLayout);
        slot->addLayoutPage("SlotPage1", kPairedCellLayout);
        // These layers stay without dial entries, so the name row is blank while a page of this
        // group is shown.
        bank->addLayer("SlotPage0");
        bank->addLayer("SlotPage1");
        bank->addPageGroup(slot);

        // Chosen before the bank is installed, so that "Pan " is the group drawn when the bank
        // becomes current.
        bank->setCurrentGroup(0);
        return bank;
    }

    // Makes the bank current as the remote's bank.
    void install(PUniRemoteBank* bank)
    {
        surface->addBank(bank);
        // The surface holds its own reference from addBank on; the caller's is given up here, and
        // the tests go on using the pointer for as long as the surface keeps the bank.
        bank->release();
        // The bank just added is the last one. The flush afterwards lets pending updates reach the
        // display before a test reads it.
        surface->selectBank(surface->getBankCount() - 1);
        flush();
    }

    void select(int32_t channel)
    {
        // An index without a channel is skipped, which lets a test select number 70 in a mixer
        // that has no such channel.
        auto flag = [&](int32_t index, int32_t on) {
            if (auto* node = static_cast<ValueChannel*>(mixer->getChannel(index)))
                node->values[4000]->setValue(on);
        };
        // As the mixer does it: the channels' own flags first, then the mixer's selection.
        flag(mixer->selected.getValue(), 0);
        // The old channel's flag has already been cleared, so two channels are never flagged at
        // once.
        flag(channel, 1);
        mixer->selected.setValue(channel);
        flush();
    }

    // Null when the current bank is not a page-group bank.
    PPageGroupBank* bank() const { return dynamic_cast<PPageGroupBank*>(surface->getCurrentBank()); }
    UValue* boundTo(const char* control) const { return surface->valueForControl(control); }
    // The channel must exist and hold the tag, since the result is meant for pointer comparison
    // with a binding.
    UValue* channelValue(int32_t channel, int32_t tag) const
    {
        return static_cast<ValueChannel*>(mixer->getChannel(channel))->values[tag];
    }

    // As a member, the manager is in place before SetUp creates the effect and is removed after
    // TearDown has released it.
    TestPlugins plugins;
    DisplayRemote* surface = nullptr;
    int32_t midiChannel = -1;
};

TEST(PageGroupClassesTest, BothFamiliesKeepTheirTreesAndRegisterEveryClassByName)
{
    // The classes have to be registered before they can be found by name.
    registerDevicesRemote();
    struct Case {
        const char* name;
        std::vector<const char*> chain; // nearest base first
    };
    // The chains give the bases known to the registry, not the C++ ones: both families convert to
    // PPageGroupCore in the tests below, yet that class appears in no chain. Software that asks
    // isA sees two separate trees that meet in CmObject.
    const Case cases[] = {
        {"PKestraneFaderSetPageGroup", {"PKestranePageGroup", "CmObject"}},
        {"PKestraneDS2416DynamicsPageGroup",
         {"PKestraneZOVDynamicsPageGroup", "PKestraneSelChanPageGroup", "PKestranePageGroup", "CmObject"}},
        {"PKestraneChannelEffectPageGroup", {"PKestraneEffectPageGroup", "PKestranePageGroup", "CmObject"}},
        {"PRemoteSelChanPageGroup", {"PRemotePageGroup", "CmObject"}},
        {"PRemoteChannelEffectPageGroup", {"PRemoteEffectPageGroup", "PRemotePageGroup", "CmObject"}},
        {"PKestraneRemoteBank", {"PUniRemoteBank", "FShared", "CmObject"}},
        {"PPageGroupRemoteBank", {"PUniRemoteBank", "FShared", "CmObject"}},
    };
    for (const Case& c : cases) {
        const FClass* record = FClassRegistry::getRegistry().findClass(c.name);
        ASSERT_NE(record, nullptr) << c.name;
        const FClass* base = record->getBase();
        for (const char* expected : c.chain) {
            ASSERT_NE(base, nullptr) << c.name;
            EXPECT_STREQ(base->getName(), expected) << c.name;
            base = base->getBase();
        }
        // The walk must end exactly with the last expected name, so an additional base would fail
        // here and a missing one in the loop above.
        EXPECT_EQ(base, nullptr) << c.name;
    }
    PRemoteChannelEffectPageGroup group("Slot", kOverviewCellLayout, 0, 2, nullptr, 2, -2, 1, 8, 8, 8);
    // isA also answers for registered bases, but not for the sister family.
    EXPECT_TRUE(group.isA("PRemoteEffectPageGroup"));
    EXPECT_FALSE(group.isA("PKestranePageGroup"));
}

TEST(PageGroupTextTest, FaderSetTitlesDropTheGroupsNameInBothFamilies)
{
    // A title is made of three columns: 15 + 15 + 10 characters for the Kestrane family and 21 +
    // 24 + 10 for the generic one. The last ten hold the page number.
    struct Case {
        const char* group;
        const char* page;
        const char* kestrane; // 40 characters
        const char* generic;  // 55 characters
    };
    // The group's name is removed from the front of the page's name: "EQ'sFreq/Gain" leaves
    // "Freq/Gain". Only the name itself goes, so in the last case the space before "than" remains
    // and fills the first place of the second column.
    const Case cases[] = {
        {"Pan ", "Pan Pan", "Pan            Pan            Page:01/02",
         "Pan                  Pan                     Page:01/02"},
        {"EQ's", "EQ'sFreq/Gain", "EQ's           Freq/Gain      Page:01/02",
         "EQ's                 Freq/Gain               Page:01/02"},
        // Not beginning with the name, or shorter than it: shown whole.
        {"EQ's", "Routing", "EQ's           Routing        Page:01/02",
         "EQ's                 Routing                 Page:01/02"},
        {"EQ's", "EQ'", "EQ's           EQ'            Page:01/02",
         "EQ's                 EQ'                     Page:01/02"},
        // Both columns cut at their widths.
        {"A group name longer", "A group name longer than both columns",
         "A group name lo than both coluPage:01/02", "A group name longer   than both columns      Page:01/02"},
    };
    for (const Case& c : cases) {
        PKestraneFaderSetPageGroup kestrane(c.group, kUniformCellLayout, 0, 3);
        PRemoteFaderSetPageGroup generic(c.group, kUniformCellLayout, 0, 3);
        for (PPageGroupCore* group : std::initializer_list<PPageGroupCore*>{&kestrane, &generic}) {
            group->addPage(c.page);
            // The second page brings the count to two, hence "01/02" in the titles; the first page
            // stays current.
            group->addPage("Other");
        }
        CmStr text;
        kestrane.getInfoText(text);
        EXPECT_STREQ(text.text(), c.kestrane) << c.page;
        generic.getInfoText(text);
        EXPECT_STREQ(text.text(), c.generic) << c.page;
    }
}

TEST(PageGroupTextTest, PagesStayWithinTheirCountAndAGivenPageValueIsShared)
{
    // The range starts at 0..0 and grows as pages are added, so that three pages make the maximum
    // 2.
    UIntValue shared(0, 0);
    {
        PRemoteFaderSetPageGroup group("Pan", kUniformCellLayout, 0, 3, &shared);
        // Even page 0 is refused while the group has no pages.
        EXPECT_FALSE(group.setPage(0));
        for (const char* page : {"Pan A", "Pan B", "Pan C"})
            EXPECT_TRUE(group.addPage(page));
        EXPECT_EQ(shared.getMax(), 2);
        struct Case {
            int32_t index;
            bool taken;
            int32_t page;
        };
        // The cases run in sequence: after page 2 is taken, 3 and -1 are refused and leave 2 in
        // place rather than being clamped.
        for (const Case& c : {Case{2, true, 2}, Case{3, false, 2}, Case{-1, false, 2}, Case{0, true, 0}}) {
            EXPECT_EQ(group.setPage(c.index), c.taken) << c.index;
            EXPECT_EQ(shared.getValue(), c.page) << c.index;
        }
        EXPECT_STREQ(group.getPageName().text(), "Pan A");
        int32_t line0 = -1;
        int32_t line1 = -1;
        // The two rows come back as they were given to the constructor.
        group.getRowModes(line0, line1);
        EXPECT_EQ(line0, 0);
        EXPECT_EQ(line1, 3);
        EXPECT_EQ(group.getCellLayout(), kUniformCellLayout);
        // Changed from outside while the group lives, so that the check after the scope can tell
        // that the group's end did not reset it.
        shared.setValue(1);
    }
    // The value outlives the group.
    EXPECT_EQ(shared.getValue(), 1);
}

TEST(PageGroupTextTest, LayoutPagesAfterTheThirtyFirstAreNotStored)
{
    PKestraneEffectPageGroup group("Fx", kOverviewCellLayout, 0, 2, nullptr, 2, -1, 1, 8, 8);
    // Pages 31 and 32 are still accepted and return true; it is just their layouts that are not
    // kept. The first layout differs from the rest to show that each is stored under its own page.
    for (int32_t page = 0; page < 33; ++page)
        EXPECT_TRUE(group.addLayoutPage(numbered("FxPage%d", page).c_str(),
                                        page == 0 ? kOverviewCellLayout : kPairedCellLayout));
    EXPECT_EQ(group.pageLayouts[0], kOverviewCellLayout);
    EXPECT_EQ(group.pageLayouts[1], kPairedCellLayout);
    // Index 30 is the thirty-first layout and the last one stored; index 31 stays null.
    EXPECT_EQ(group.pageLayouts[30], kPairedCellLayout);
    EXPECT_EQ(group.pageLayouts[31], nullptr);
    EXPECT_FALSE(group.addPage("Fx"));
}

TEST_F(PageGroupTest, ThePluginsSeventeenParametersMakeThreePagesOfEightDials)
{
    makeSurface(55);
    install(makeGenericBank());
    ASSERT_TRUE(bank()->handleGroupKey("Insert"));
    auto* insert = dynamic_cast<PRemoteEffectPageGroup*>(bank()->getCurrentGroup());
    ASSERT_NE(insert, nullptr);
    ASSERT_EQ(insert->effect, gEffect);
    // One overview and three parameter pages: 17 parameters at eight to a page fill two pages and
    // put one on a third.
    EXPECT_EQ(insert->getPageCount(), 4);
    // On the overview a dial has a fixed role instead of a parameter by position: the second is
    // the effect's switch and the first has none.
    EXPECT_EQ(insert->getDialParameter(1), &gEffect->on) << "the overview's switch";
    EXPECT_EQ(insert->getDialParameter(0), nullptr);

    struct Case {
        int32_t page;
        int32_t dial;
        int32_t parameter; // 1-based, 0 none
    };
    // On a parameter page the number is (page - 1) * 8 + dial + 1, so page 3, dial 0 is 17. Dial 1
    // of that page would be 18, which the effect does not have. Dials -1 and 8 lie outside the
    // eight and give nothing on a page that is otherwise full.
    const Case cases[] = {
        {1, 0, 1}, {1, 7, 8}, {2, 0, 9}, {2, 7, 16}, {3, 0, 17}, {3, 1, 0}, {3, 7, 0}, {1, -1, 0}, {1, 8, 0},
    };
    for (const Case& c : cases) {
        // The page is changed through its value and not by a key, so the answers must come from
        // the value as it stands at the call.
        insert->getPageValue()->setValue(c.page);
        UValue* parameter = insert->getDialParameter(c.dial);
        CmStr name;
        const bool named = insert->getDialName(c.dial, name);
        if (c.parameter == 0) {
            EXPECT_EQ(parameter, nullptr) << c.page << "/" << c.dial;
            EXPECT_FALSE(named);
        } else {
            EXPECT_EQ(parameter, gEffect->parameters[size_t(c.parameter - 1)]) << c.page << "/" << c.dial;
            EXPECT_STREQ(name.text(), numbered("Param %d", c.parameter).c_str());
        }
    }

    // Every parameter page shares one layer; the name row shows the page's parameters.
    ASSERT_TRUE(bank()->handleGroupKey("Page Bottom"));
    // The loop ended on page 1, so the key really had to move to the last page.
    EXPECT_EQ(insert->getPage(), 3);
    EXPECT_STREQ(insert->getPageName().text(), "InsertPage1");
    // In the paired layout a name takes 14 columns, the width of two dials' cells; the 41 columns
    // after it complete the 55.
    EXPECT_EQ(surface->rows[3].substr(0, 14), pad(" Param 17", 14));
    EXPECT_EQ(surface->rows[3].substr(14), std::string(41, ' ')) << "dials without a parameter show empty cells";
    EXPECT_EQ(surface->rows[2], "Insert               Chorus                  Page:04/04");
    EXPECT_EQ(surface->layout, kPairedCellLayout);
    // A parameter page puts the name row, 3, on the upper line. The overview further down shows
    // row 0 there, as given to the constructor; the title row, 2, stays on the lower line in both
    // cases.
    EXPECT_EQ(surface->lines[0], 3);
    EXPECT_EQ(surface->lines[1], 2);

    ASSERT_TRUE(bank()->handleGroupKey("Page Top"));
    // The overview's title leaves the plug-in's column empty, so the group's name is followed by
    // spaces up to column 45, which is 21 + 24.
    EXPECT_EQ(surface->rows[2], pad("Insert", 45) + "Page:01/04");
    EXPECT_EQ(surface->layout, kOverviewCellLayout);
    EXPECT_EQ(surface->lines[0], 0);
    EXPECT_EQ(surface->lines[1], 2);

    // The plug-in goes: no pages of parameters are left, and the group says so.
    insert->getPageValue()->setValue(2);
    gEffect->release();
    // Cleared before the flush, so that findEffect no longer offers the released effect and
    // TearDown does not release it again.
    gEffect = nullptr;
    flush();
    EXPECT_EQ(insert->effect, nullptr);
    EXPECT_EQ(insert->getPageCount(), 1);
    EXPECT_EQ(insert->getPage(), 0);
    EXPECT_EQ(surface->rows[2], pad("Insert", 45) + "Page:01/01");
}

TEST_F(PageGroupTest, DialsShareAParameterWhenTheStepIsBelowTheirDivisor)
{
    struct Case {
        int32_t step;
        int32_t divisor;
        std::array<int32_t, 8> tags; // page 1, from the first tag 100
    };
    // The tag is the first tag + (page - 1) * step + dial * step / divisor, in whole numbers. With
    // step 4 and divisor 8, dial 3 gives 12 / 8 = 1, so 101, and dial 7 gives 28 / 8 = 3, so 103.
    // With step equal to divisor each dial has a tag of its own.
    const Case cases[] = {
        {8, 8, {100, 101, 102, 103, 104, 105, 106, 107}},
        {4, 8, {100, 100, 101, 101, 102, 102, 103, 103}},
        {4, 4, {100, 101, 102, 103, 104, 105, 106, 107}},
        {2, 8, {100, 100, 100, 100, 101, 101, 101, 101}},
    };
    for (const Case& c : cases) {
        PRemoteEffectPageGroup group("Fx", kOverviewCellLayout, 0, 2, nullptr, 2, -1, 100, 200, c.step, c.divisor);
        // The group has no pages of its own, so the maximum is raised before the page can be set.
        group.getPageValue()->setMax(5);
        group.getPageValue()->setValue(1);
        for (int32_t dial = 0; dial < 8; ++dial)
            EXPECT_EQ(group.getDialTag(dial), c.tags[size_t(dial)]) << c.step << "/" << c.divisor << " dial " << dial;
    }
    // The Kestrane family divides by eight.
    PKestraneEffectPageGroup kestrane("Fx", kOverviewCellLayout, 0, 2, nullptr, 2, -1, 100, 200, 4);
    kestrane.getPageValue()->setMax(5);
    kestrane.getPageValue()->setValue(2);
    EXPECT_EQ(kestrane.getDialTag(0), 104);
    EXPECT_EQ(kestrane.getDialTag(1), 104);
    EXPECT_EQ(kestrane.getDialTag(7), 107);
}

TEST_F(PageGroupTest, TheLastParameterIsFoundWithGapsAndAtTheRangesEnd)
{
    makeSurface(55);
    install(makeGenericBank());
    select(3);
    ValueChannel* channel = mixer->channel(3);
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> present; // tag ranges, inclusive
        int32_t step;
        int32_t pages; // of parameters
    };
    // The last tag present decides, not the number of tags: the count is its distance from the
    // first tag plus one, divided by the step and rounded up. 6020 is the twentieth tag, so at
    // step 4 the gap case has five pages, and 6255 alone, at step 1, has 255.
    const Case cases[] = {
        {{{6001, 6024}}, 4, 6},
        {{{6001, 6024}}, 8, 3},
        {{{6001, 6025}}, 8, 4},
        {{{6001, 6010}, {6015, 6020}}, 4, 5}, // a gap does not end the count
        {{}, 4, 0},
        {{{6001, 6001}}, 4, 1},
        {{{6001, 6255}}, 1, 255}, // a parameter at the last tag counts
        {{{6001, 6254}}, 1, 254},
        {{{6255, 6255}}, 1, 255},
    };
    for (const Case& c : cases) {
        // Removes the previous case's parameters, including the one just past the range that is
        // added for every case.
        for (int32_t tag = kFirstSearchTag; tag <= kLastSearchTag + 1; ++tag)
            if (channel->values.count(tag)) {
                channel->values[tag]->release();
                channel->values.erase(tag);
            }
        for (auto [first, last] : c.present)
            for (int32_t tag = first; tag <= last; ++tag)
                channel->add(tag, 0, 127);
        channel->add(kLastSearchTag + 1, 0, 127); // outside the range: never counted
        PRemoteEffectPageGroup group("Fx", kOverviewCellLayout, 0, 2, nullptr, 2, -2, kFirstSearchTag,
                                     kLastSearchTag, c.step, 8);
        // The bank has to be set before attach, because the group reaches the mixer's selected
        // channel through it. The group itself is not added to the bank and so leaves the display
        // alone.
        group.setBank(bank());
        group.attach();
        // The overview is not a page of parameters and is taken off.
        EXPECT_EQ(group.getPageCount() - 1, c.pages) << c.step << " " << c.present.size();
        // Detached while the values it found still exist; the next case releases them.
        group.detach();
    }
}

TEST_F(PageGroupTest, PageNumbersLoseTheLastPageFromNinetyNinePages)
{
    makeSurface(55);
    install(makeGenericBank());
    select(3);
    ValueChannel* channel = mixer->channel(3);
    struct Case {
        int32_t parameters;
        const char* kestrane;
        const char* generic;
    };
    // At step 1 each parameter is a page and the overview comes on top: 98 parameters make 99
    // pages, the highest total that two digits hold. From 100 pages on, the total is left out and
    // the number stands alone, right-aligned in the same ten columns.
    const Case cases[] = {
        {98, "Page:01/99", "Page:01/99"},
        {99, "Page:    1", "Page:    1"},
        {100, "Page:    1", "Page:    1"},
    };
    for (const Case& c : cases) {
        for (int32_t tag = kFirstSearchTag; tag < kFirstSearchTag + c.parameters; ++tag)
            channel->add(tag, 0, 127);
        PKestraneEffectPageGroup kestrane("Fx", kOverviewCellLayout, 0, 2, nullptr, 2, -2, kFirstSearchTag,
                                          kLastSearchTag, 1);
        PRemoteEffectPageGroup generic("Fx", kOverviewCellLayout, 0, 2, nullptr, 2, -2, kFirstSearchTag,
                                       kLastSearchTag, 1, 8);
        CmStr text;
        for (PPageGroupCore* group : std::initializer_list<PPageGroupCore*>{&kestrane, &generic}) {
            group->setBank(bank());
            group->attach();
        }
        kestrane.getInfoText(text);
        EXPECT_EQ(std::string(text.text()), pad("Fx", 30) + c.kestrane) << c.parameters;
        generic.getInfoText(text);
        EXPECT_EQ(std::string(text.text()), pad("Fx", 45) + c.generic) << c.parameters;
        // A parameter page names what the target value shows.
        channel->values[kSlotTag]->setValue(42);
        // The new target is taken up by attaching again, hence detach and attach after setting it.
        kestrane.setTarget(kSlotTag, 2, -2);
        kestrane.detach();
        kestrane.attach();
        kestrane.getPageValue()->setValue(2);
        kestrane.getInfoText(text);
        // On a parameter page this class divides the first 30 columns into 10 for its own name and
        // 20 for the target's text, which is "42" after the value set above.
        EXPECT_EQ(std::string(text.text()).substr(0, 30), pad("Fx", 10) + pad("42", 20)) << c.parameters;
        kestrane.detach();
        generic.detach();
    }
}

TEST_F(PageGroupTest, PageKeysClampAndRedrawOnlyWhenTheyMoveOrJump)
{
    makeSurface(55);
    install(makeGenericBank());
    PPageGroupCore* pan = bank()->getCurrentGroup();
    ASSERT_STREQ(pan->getName().text(), "Pan ");
    EXPECT_EQ(surface->rows[2], pad("Pan", 21) + pad("Pan", 24) + "Page:01/02");
    EXPECT_EQ(boundTo("Dial1"), channelValue(0, 1026));

    struct Step {
        const char* key;
        int32_t page;
        bool redraws;
        bool clears;
    };
    // Page Up and Page Down redraw only if the page changes, so at either end they do nothing.
    // Page Top and Page Bottom redraw even when the page is already there. The steps build on each
    // other, and each redraw also clears the name row.
    const Step steps[] = {
        {"Page Up", 0, false, false},    {"Page Down", 1, true, true},   {"Page Down", 1, false, false},
        {"Page Bottom", 1, true, true},  {"Page Up", 0, true, true},     {"Page Top", 0, true, true},
    };
    for (const Step& s : steps) {
        const int32_t writes = surface->writes[2];
        const int32_t clears = surface->clears[3];
        // The key counts as handled even when the page cannot move.
        EXPECT_TRUE(surface->selectLayer(s.key)) << s.key;
        EXPECT_EQ(pan->getPage(), s.page) << s.key;
        EXPECT_EQ(surface->writes[2] > writes, s.redraws) << s.key;
        EXPECT_EQ(surface->clears[3] > clears, s.clears) << s.key;
        EXPECT_EQ(boundTo("Dial1"), channelValue(0, s.page == 0 ? 1026 : 1025)) << s.key;
        EXPECT_EQ(surface->rows[2].substr(21, 24), pad(s.page == 0 ? "Pan" : "Volume", 24)) << s.key;
    }
    // The name row: each dial's parameter centred in its cell of seven columns; the
    // surface without a "Dsp5Row1" leaves dial 5's cell alone.
    std::string names(55, ' ');
    // Dial index 4 is left out because its cell does not exist. Cells start at multiples of 7, so
    // the eighth begins at column 49 and has six columns left in a row of 55.
    for (int32_t dial : {0, 1, 2, 3, 5, 6, 7})
        names.replace(size_t(7 * dial), 5, " Pan ");
    EXPECT_EQ(surface->rows[3], names);
    // The pan value of channel 0 is still 0, and its text reached the surface through the display
    // cell's entry.
    EXPECT_EQ(surface->shown["Dsp1Row1"], "0");
}

TEST_F(PageGroupTest, PageKeysWithoutACurrentGroupAreTakenAndDoNothing)
{
    makeSurface(55);
    auto* bank = makeGenericBank();
    // Without a current group, the page keys are still taken and not passed on, but no title may
    // be written.
    bank->setCurrentGroup(-1);
    install(bank);
    for (const char* key : {"Page Up", "Page Down", "Page Top", "Page Bottom"}) {
        EXPECT_TRUE(bank->handleGroupKey(key)) << key;
        EXPECT_EQ(surface->writes[2], 0) << key;
    }
    EXPECT_FALSE(bank->handleGroupKey("Nothing of that name"));
    EXPECT_EQ(bank->allowsValueRow(1), 0);
}

TEST_F(PageGroupTest, GroupsAreChosenByNameAndTheCurrentOneStaysAttached)
{
    makeSurface(55);
    install(makeGenericBank());
    select(2);
    ASSERT_TRUE(surface->selectLayer("EQ's"));
    auto* eq = dynamic_cast<PRemoteSelChanPageGroup*>(bank()->getCurrentGroup());
    ASSERT_NE(eq, nullptr);
    // The group watches the selection flag of the channel that is selected, which is how it
    // notices a change.
    EXPECT_EQ(eq->channelValue, channelValue(2, 4000));
    EXPECT_EQ(surface->groupName, "EQ's");
    EXPECT_EQ(surface->rows[2], pad("EQ's", 21) + pad("Channel 3", 24) + "Page:01/02");
    EXPECT_EQ(surface->lines[0], 1);
    EXPECT_EQ(surface->lines[1], 3);
    // The display starts with 9 here, so -1 shows that choosing the group really set it.
    EXPECT_EQ(surface->savedRow, -1);
    EXPECT_EQ(boundTo("Dial1"), channelValue(2, 1025));
    // The touch is bound to the same value as its dial.
    EXPECT_EQ(boundTo("DTouch1"), channelValue(2, 1025));

    // Again: nothing redrawn, still watching.
    const int32_t writes = surface->writes[2];
    // Choosing the current group again must not detach it or draw anew.
    EXPECT_TRUE(surface->selectLayer("EQ's"));
    EXPECT_EQ(bank()->getCurrentGroup(), eq);
    EXPECT_EQ(eq->channelValue, channelValue(2, 4000));
    EXPECT_EQ(surface->writes[2], writes);

    // A new selection follows; a layer that is no group is a layer.
    select(5);
    EXPECT_EQ(eq->channelValue, channelValue(5, 4000));
    EXPECT_EQ(surface->rows[2], pad("EQ's", 21) + pad("Channel 6", 24) + "Page:01/02");
    EXPECT_EQ(boundTo("Dial1"), channelValue(5, 1025));
    // This layer is a page of another group, but not a group's name, so the layer is accepted and
    // the current group stays.
    EXPECT_TRUE(surface->selectLayer("Pan Volume"));
    EXPECT_EQ(bank()->getCurrentGroup(), eq);

    // Another group: the first stops watching.
    EXPECT_TRUE(surface->selectLayer("Pan "));
    EXPECT_EQ(eq->channelValue, nullptr);
    EXPECT_EQ(surface->groupName, "Pan ");
    EXPECT_EQ(bank()->getCurrentGroupIndex(), 0);
}

TEST_F(PageGroupTest, AMidiChannelShowsNotAvailableAcrossTheNameRow)
{
    makeSurface(55);
    install(makeGenericBank());
    select(1);
    ASSERT_TRUE(surface->selectLayer("EQ's"));
    // An ordinary channel first, so that the text checked next has to replace real names.
    EXPECT_NE(surface->rows[3], std::string(55, ' '));
    select(midiChannel);
    // The message is spread over the whole row instead of being repeated in the cells, so the old
    // names must be gone right to the end.
    EXPECT_EQ(surface->rows[3], pad("Not available", 55));
    EXPECT_EQ(surface->rows[2], pad("EQ's", 21) + pad("MIDI 1 (MIDI)", 24) + "Page:01/02");
    select(1);
    // Back on a normal channel the names return, cut to five characters in a cell of seven:
    // "Volume" becomes "Volum".
    EXPECT_EQ(surface->rows[3].substr(0, 7), "Volum  ");
    // No selected channel at all.
    mixer->selected.setMax(80);
    select(70);
    EXPECT_EQ(surface->rows[2], pad("EQ's", 21) + pad("---", 24) + "Page:01/02");
}

TEST_F(PageGroupTest, TheChannelEffectGroupNamesTheSlotAndFollowsTheSelection)
{
    makeSurface(55);
    install(makeGenericBank());
    // Channel index 4 gets 24 parameters and index 6 gets eight. At a step of 4 that is six and
    // two parameter pages, so seven and three with the overview.
    for (int32_t tag = kFirstSearchTag; tag < kFirstSearchTag + 24; ++tag) {
        mixer->channel(4)->add(tag, 0, 127);
        if (tag < kFirstSearchTag + 8)
            mixer->channel(6)->add(tag, 0, 127);
    }
    select(4);
    ASSERT_TRUE(surface->selectLayer("Slot"));
    auto* slot = dynamic_cast<PRemoteChannelEffectPageGroup*>(bank()->getCurrentGroup());
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getPageCount(), 7);
    EXPECT_EQ(surface->rows[2], pad("Slot", 21) + pad("Channel 5", 24) + "Page:01/07");
    // The maker's family: fifteen and fifteen columns, the slot's text on parameter pages.
    PKestraneChannelEffectPageGroup kestrane("Slot", kOverviewCellLayout, 0, 2, nullptr, 2, -2, kFirstSearchTag,
                                             kLastSearchTag, 4);
    kestrane.setTarget(kSlotTag, 2, PUniRemoteBankValueEntry::kSelectedChannel);
    kestrane.setBank(bank());
    kestrane.attach();
    CmStr text;
    kestrane.getInfoText(text);
    EXPECT_STREQ(text.text(), "Slot           Channel 5      Page:01/07");
    kestrane.getPageValue()->setValue(6);
    kestrane.getInfoText(text);
    // On a parameter page the slot's text, still "0", replaces the group's name in the first
    // column; the channel's name stays in the second.
    EXPECT_STREQ(text.text(), "0              Channel 5      Page:07/07");
    kestrane.detach();
    ASSERT_TRUE(surface->selectLayer("Page Down"));
    // Changed while a parameter page is shown, so the title has to be written again for the new
    // text.
    channelValue(4, kSlotTag)->setValue(12);
    flush();
    EXPECT_EQ(surface->rows[2], pad("12", 21) + pad("Channel 5", 24) + "Page:02/07");
    // A value in the middle of a gesture is not followed until the gesture ends.
    channelValue(4, kSlotTag)->beginEdit();
    channelValue(4, kSlotTag)->setValue(13);
    flush();
    EXPECT_EQ(surface->rows[2].substr(0, 21), pad("12", 21));
    channelValue(4, kSlotTag)->endEdit();
    channelValue(4, kSlotTag)->setValue(14);
    flush();
    EXPECT_EQ(surface->rows[2].substr(0, 21), pad("14", 21));
    select(6);
    // The new channel has fewer pages, but page 1 exists there too and is kept: the title goes
    // from 02/07 to 02/03 and takes the other channel's slot text.
    EXPECT_EQ(slot->getPageCount(), 3);
    EXPECT_EQ(surface->rows[2], pad("0", 21) + pad("Channel 7", 24) + "Page:02/03");
    EXPECT_EQ(surface->rows[3], std::string(55, ' ')) << "a redraw clears the name row";
}

TEST_F(PageGroupTest, AddDialEntriesBindsTheNullValueButShowsTheTagInBothFamilies)
{
    makeSurface(55);
    struct Case {
        bool kestrane;
        int32_t nullTag;
    };
    for (const Case& c : {Case{true, 4099}, Case{false, 4096}}) {
        // The banks of this test are never added to the surface; they just need its controls to
        // place entries on.
        PUniRemoteControlMap* map = surface->getControlMap();
        PPageGroupBank* bank = c.kestrane ? static_cast<PPageGroupBank*>(new PKestraneRemoteBank(surface, map))
                                          : new PPageGroupRemoteBank(surface, map);
        bank->addLayer("L");
        // Dials count from 0 here, so 2 means "Dial3", "DTouch3" and "Dsp3Row1". The flag asks for
        // a dial that turns nothing while its cell still shows the parameter.
        bank->addDialEntries("L", 2, 1025, 6, 2, PPageGroupBank::kNullDialFlag | 0x4);
        bank->addDialEntries("L", 3, 1026, 7, 2, 0x200);
        // The layer does not exist, so the call must pass without placing anything on "Dial5".
        bank->addDialEntries("Missing", 4, 1026, 7, 2, 0);
        const int32_t layer = bank->findLayer("L");
        auto entry = [&](const std::string& control) {
            return dynamic_cast<PUniRemoteBankValueEntry*>(
                bank->getEntry(surface->getControlMap()->findControlByName(control.c_str()), layer));
        };
        struct Expect {
            const char* control;
            int32_t tag, channel, device;
            uint32_t flags;
        };
        const uint32_t marked = PPageGroupBank::kNullDialFlag | 0x4;
        // With the flag, dial and touch get the family's null tag on device 1 without a channel,
        // while the cell keeps tag, channel and device as given. Without it the three agree,
        // except that the touch's flags gain 0x1000: 0x200 becomes 0x1200.
        const Expect expected[] = {
            {"Dial3", c.nullTag, -1, 1, marked},   {"DTouch3", c.nullTag, -1, 1, marked},
            {"Dsp3Row1", 1025, 6, 2, marked},      {"Dial4", 1026, 7, 2, 0x200},
            {"DTouch4", 1026, 7, 2, 0x1200},       {"Dsp4Row1", 1026, 7, 2, 0x200},
        };
        for (const Expect& e : expected) {
            PUniRemoteBankValueEntry* found = entry(e.control);
            ASSERT_NE(found, nullptr) << e.control;
            EXPECT_EQ(found->tag, e.tag) << e.control;
            EXPECT_EQ(found->channel, e.channel) << e.control;
            EXPECT_EQ(found->device, e.device) << e.control;
            EXPECT_EQ(found->flags, e.flags) << e.control;
        }
        EXPECT_EQ(entry("Dial5"), nullptr) << "no such layer: nothing placed";
        bank->release();
    }
}

TEST_F(PageGroupTest, TheKestraneBanksWriteFortyColumnsAndCellsFiveApart)
{
    makeSurface(40);
    auto* bank = new PKestraneRemoteBank(surface, surface->getControlMap());
    for (const char* device : {"ZOV Mixer", "Surface", "ZOV Mixer"})
        bank->addDevice(device);
    layers(bank, {"Page Up", "Page Down", "Vol", "VolMain", "Keys"});
    bank->addDialLayer("VolMain", 1025, 2, 0);
    auto* group = new PKestraneFaderSetPageGroup("Vol", kUniformCellLayout, 0, 3);
    group->addPage("VolMain");
    bank->addPageGroup(group);
    bank->addCommandOnLayer("Keys", "DTouch8", "Transport", "Start", 1);
    // An unknown control, like the unknown layer further down, is passed over without harm to the
    // entries around it.
    bank->addCommandOnLayer("Keys", "No such control", "Transport", "Start", 1);
    bank->addValue("Dial8", 1026, 3, 2, 0);
    bank->addValueOnLayer("Nowhere", "Dial8", 1026, 3, 2, 0);
    bank->setCurrentGroup(0);
    install(bank);
    // "VolMain" loses the group's name and leaves "Main"; the columns are 15, 15 and 10 wide.
    EXPECT_EQ(surface->rows[2], "Vol            Main           Page:01/01");
    EXPECT_EQ(surface->clears, (std::array<int32_t, 4>{})) << "this family clears by writing spaces";
    // Names cut to five characters fill their cells completely and run together. Columns 20 to 24
    // stay blank because the fifth dial has no cell.
    EXPECT_EQ(surface->rows[3], "VolumVolumVolumVolum     VolumVolumVolum");
    auto* command = dynamic_cast<PUniRemoteBankCommandEntry*>(
        bank->getEntry(surface->getControlMap()->findControlByName("DTouch8"), bank->findLayer("Keys")));
    ASSERT_NE(command, nullptr);
    EXPECT_STREQ(command->action.text(), "Start");
}

// The card's dynamics: one group per type, the type dial switching between them.
TEST_F(PageGroupTest, TurningTheDynamicsTypeToGateMakesItsGroupCurrent)
{
    auto* card = new ValueMixer("Yamaha DS2416", 8);
    studio->addDevice(card, 1);
    for (int32_t tag = 40; tag <= 55; ++tag)
        card->channel(2)->add(tag, 0, 1);
    // Tag 50 is the type dial and needs the range 0..5 instead of the 0..1 of the loop.
    card->channel(2)->add(50, 0, 5);
    card->selected.setValue(2);
    makeSurface(40);
    auto* bank = new PKestraneRemoteBank(surface, surface->getControlMap());
    for (const char* device : {"ZOV Mixer", "Surface", "Yamaha DS2416"})
        bank->addDevice(device);
    // Each layout in the table gives one group with one page, and both names also become layers.
    // The group keeps a pointer to its layout, so the loop takes the table's entries by reference.
    for (const PDynamicsLayout& layout : kDS2416DynamicsLayouts) {
        const std::string name = std::string("Dyn") + layout.name;
        bank->addLayer(name.c_str());
        bank->addLayer((name + "Page").c_str());
        auto* group = new PKestraneDS2416DynamicsPageGroup(name.c_str(), kUniformCellLayout, 0, 3, nullptr, &layout);
        group->addPage((name + "Page").c_str());
        bank->addPageGroup(group);
    }
    bank->setCurrentGroup(0);
    install(bank);
    auto* compressor = dynamic_cast<PKestraneDS2416DynamicsPageGroup*>(bank->getCurrentGroup());
    ASSERT_NE(compressor, nullptr);
    EXPECT_EQ(compressor->typeValue, card->channel(2)->values[50]);
    // The title begins with "Dynamics" rather than the group's own name, and "Channel 3" is the
    // card's selection at index 2, not the mixer's.
    EXPECT_EQ(surface->rows[2], "Dynamics       Channel 3      Page:01/01");

    // Turning the watched value to 1 makes the bank change groups by itself; no key is involved.
    card->channel(2)->values[50]->setValue(1);
    flush();
    auto* gate = dynamic_cast<PKestraneDS2416DynamicsPageGroup*>(bank->getCurrentGroup());
    ASSERT_NE(gate, nullptr);
    EXPECT_STREQ(gate->getName().text(), "DynGate");
    // The old group has let go of the type value and the new one has taken it up, so a later turn
    // is answered by the group that is current.
    EXPECT_EQ(compressor->typeValue, nullptr);
    EXPECT_EQ(gate->typeValue, card->channel(2)->values[50]);
    EXPECT_EQ(surface->groupName, "DynGate");
    // The gate's layout leaves the last dial empty, while the first dial is the type itself, which
    // allows turning back from here.
    EXPECT_EQ(gate->getDialParameter(7), nullptr);
    EXPECT_EQ(gate->getDialParameter(6), card->channel(2)->values[51]);
    EXPECT_EQ(gate->getDialParameter(0), card->channel(2)->values[50]);
    CmStr text;
    EXPECT_FALSE(gate->getDialName(7, text));
    EXPECT_TRUE(gate->getDialName(4, text));
    EXPECT_STREQ(text.text(), "Hold");
    struct Switch {
        int32_t value;
        const char* shown;
    };
    // Dial 1 is bound to tag 40, a switch, and shows words instead of numbers.
    for (const Switch& s : {Switch{0, "Off"}, Switch{1, "On"}}) {
        card->channel(2)->values[40]->setValue(s.value);
        EXPECT_TRUE(gate->getDialText(1, text, 5));
        EXPECT_STREQ(text.text(), s.shown);
    }
    struct Dial {
        int32_t dial;
        int32_t allows;
    };
    // The type dial, 0, does not allow the value row, and -1 is handed back as -1. The empty last
    // dial still allows it.
    for (const Dial& d : {Dial{-1, -1}, Dial{0, 0}, Dial{1, 1}, Dial{7, 1}})
        EXPECT_EQ(bank->allowsValueRow(d.dial), d.allows) << d.dial;
    // A type past the table changes nothing.
    card->channel(2)->values[50]->setMax(9);
    card->channel(2)->values[50]->setValue(6);
    flush();
    EXPECT_EQ(bank->getCurrentGroup(), gate);
}

// The surface's own keys: a note held down runs the remote's action of the key's name.
TEST_F(PageGroupTest, TheSurfacesKeysTurnPagesAndChooseGroupsThroughTheRemotesActions)
{
    makeSurface(55);
    PUniRemoteControlMap* map = surface->getControlMap();
    struct Key {
        const char* name;
        uint16_t note;
    };
    // Notes 100 to 103 stay clear of the touches, which use notes 1 to 8 with the same status and
    // channel.
    const Key keys[] = {{"Page Down", 100}, {"Page Up", 101}, {"EQ's", 102}, {"Page Bottom", 103}};
    for (const Key& key : keys)
        map->addControl(new PUniRemoteControlEntry(key.name, 144, 15, key.note, 127, 1));
    auto* bank = makeGenericBank();
    // The command goes to "Remote" under the key's own name, so a press takes the same names as
    // selectLayer in the other tests.
    for (const Key& key : keys)
        ASSERT_TRUE(bank->addEntry(key.name, new PUniRemoteBankCommandEntry(-1, "Remote", key.name, 1)));
    install(bank);
    select(3);
    struct Press {
        int note;
        const char* group;
        int32_t page;
        UValue* dial1;
    };
    // The presses run in sequence: the second Page Down finds the last page and stays. The Pan
    // pages keep channel 0 on the first dial although channel 3 is selected, whereas the EQ's
    // pages follow the selection.
    const Press presses[] = {
        {100, "Pan ", 1, channelValue(0, 1025)},
        {100, "Pan ", 1, channelValue(0, 1025)},
        {101, "Pan ", 0, channelValue(0, 1026)},
        {102, "EQ's", 0, channelValue(3, 1025)},
        {103, "EQ's", 1, channelValue(3, 1026)},
    };
    for (const Press& p : presses) {
        // Status 0x9F is a note-on for channel 16. The press has velocity 127 and the release
        // velocity 0; the release must not run the action a second time.
        play({{0x9F, p.note, 127}, {0x9F, p.note, 0}});
        EXPECT_STREQ(bank->getCurrentGroup()->getName().text(), p.group) << p.note;
        EXPECT_EQ(bank->getCurrentGroup()->getPage(), p.page) << p.note;
        EXPECT_EQ(boundTo("Dial1"), p.dial1) << p.note;
    }
    EXPECT_EQ(surface->rows[2], pad("EQ's", 21) + pad("Channel 4", 24) + "Page:02/02");
}

TEST_F(PageGroupTest, APageNamedLikeAGroupIsALayerAndSwitchesNoGroup)
{
    makeSurface(55);
    auto* bank = makeGenericBank();
    auto* mix = new PRemoteFaderSetPageGroup("Mix", kUniformCellLayout, 0, 3);
    // The page has the same name as the first group. Showing it must select the layer alone; if
    // the name were also taken as a group key, choosing "Mix" would end in "Pan ".
    mix->addPage("Pan ");
    bank->addLayer("Mix");
    bank->addPageGroup(mix);
    install(bank);
    EXPECT_TRUE(surface->selectLayer("Mix"));
    EXPECT_EQ(bank->getCurrentGroup(), mix);
    EXPECT_EQ(surface->groupName, "Mix");
    EXPECT_EQ(surface->rows[2].substr(0, 21), pad("Mix", 21));
}

TEST_F(PageGroupTest, ActivatingTheBankAttachesToItsOwnDevicesAndLeavingItDetaches)
{
    makeSurface(55);
    install(makeGenericBank());
    select(2);
    ASSERT_TRUE(surface->selectLayer("EQ's"));
    auto* eq = dynamic_cast<PRemoteSelChanPageGroup*>(bank()->getCurrentGroup());
    // Leaving the bank must stop the group from watching the channel, although it remains the
    // bank's current group.
    surface->selectBank(0);
    EXPECT_EQ(eq->channelValue, nullptr);
    surface->selectBank(surface->getBankCount() - 1);
    // On return the same group is attached again and its title redrawn, without its name being
    // chosen anew.
    EXPECT_EQ(eq->channelValue, channelValue(2, 4000));
    EXPECT_EQ(surface->rows[2], pad("EQ's", 21) + pad("Channel 3", 24) + "Page:01/02");
}

} // namespace
} // namespace lumetra::test
