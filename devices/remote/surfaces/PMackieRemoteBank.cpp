/*
 * Builds the tables that tie the surface's named controls and dials to commands and device
 * parameters, then lets the mixer's channel filter decide which channels the eight strips reach.
 * PMackieRemoteBank adds the entries that need no mixer, with Shift and Zoom layers giving a key a
 * second meaning. PMackieRemoteMixerBank adds the strips and the page groups. On activation it
 * finds the "Mixer" device, keeps its attribute set and counts the channels that pass the filter.
 * A change in that set reaches update, which refreshes the mask and the count. The shift range and
 * the channel mapping both rest on that filter.
 */
#include "devices/remote/surfaces/PMackieRemoteBank.h"

#include "devices/core/PStudio.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/surfaces/PKestraneChannelFilter.h"
#include "devices/remote/surfaces/PMackieRemote.h"
#include "devices/remote/surfaces/SurfaceText.h"
#include "persistence/attributes/FAttributeList.h"
#include "foundation/object/FClass.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "framework/presets/UPresetListValue.h"

#include <cstdio>
#include <string>

namespace lumetra {

namespace {

using surface::fourCharCode;
using surface::numbered;

// Puts a group's name into a format with a single %s, so "%sGain" and "EQ1" give "EQ1Gain". The
// page layers of the mixer bank get their names this way.
std::string named(const char* format, const std::string& name)
{
    // snprintf cuts at 95 characters plus the terminator, so a longer name loses its end instead
    // of overrunning the buffer.
    char text[96];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

// These four strings serve twice, as layer names and as "Mackie" action names, so both uses must
// keep the same spelling.
constexpr const char* kShift = "Shift";
constexpr const char* kNoShift = "No Shift";
constexpr const char* kZoom = "Zoom";
constexpr const char* kNoZoom = "No Zoom";
// kSelf and kSelected go in the channel argument of an entry, kRemote and kMixer in the device
// argument, kNull in the tag argument. addValue takes control, tag, channel, device and flags in
// that order, and since these are plain integers the compiler will not notice a swap.
constexpr int32_t kSelf = PUniRemoteBankValueEntry::kDeviceItself;
constexpr int32_t kSelected = PUniRemoteBankValueEntry::kSelectedChannel;
constexpr int32_t kRemote = PPageGroupBank::kRemoteDevice;
constexpr int32_t kMixer = PMackieRemoteMixerBank::kMixerDevice;
constexpr int32_t kNull = PMackieRemote::kNullTag;

// Effect pages: page 0 the overview, page 1 the parameters.
constexpr PCellLayout kOverviewPage = {6, 6, 18, 0, 0, 18, 0, 0, 6, 6, 18, 0, 0, 18, 0, 0,
                                       6, 6, 18, 0, 0, 18, 0, 0, 6, 6, 18, 0, 0, 18, 0, 0};
// In both layouts each run of eight widths adds up to 48, eight cells of six characters. A wide
// cell is followed by zeros for the columns it covers: 12, 0 spans two columns, and the 18, 0, 0
// of the overview page spans three.
constexpr PCellLayout kParameterPage = {12, 0, 12, 0, 12, 0, 12, 0, 6,  6, 6,  6, 6,  6, 6,  6,
                                        12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0, 12, 0};

} // namespace

// Adds the entries that do not depend on a mixer. The first string of each entry is the control's
// name in the map, which often differs from what it does here: "Ctrl" runs Undo, "Snapshot" runs
// Save, and "Redo" switches the motors. Search by action as well as by key name before moving an
// entry.
PMackieRemoteBank::PMackieRemoteBank(PUniRemote* remote, PUniRemoteControlMap* map) : PPageGroupRemoteBank(remote, map)
{
    // Entries refer to a device by number, and kTransport below is 0 because "Transport" is added
    // first. Adding another device ahead of it would point the transport keys at the wrong one.
    addDevice("Transport");
    addDevice(PMackieRemote::kDeviceClass);
    addLayer(kShift);
    addLayer(kNoShift);
    constexpr int32_t kTransport = 0;
    // One key with two commands: index 0 of each array is for the "No Shift" layer, index 1 for
    // the "Shift" layer. The flags are shared by both.
    struct Pair {
        const char* control;
        const char* category[2];
        const char* action[2];
        uint32_t flags;
    };
    auto pair = [this](const Pair& p) {
        addCommandOnLayer(kNoShift, p.control, p.category[0], p.action[0], p.flags);
        addCommandOnLayer(kShift, p.control, p.category[1], p.action[1], p.flags);
    };
    // The command on each layer names the other layer: without Shift the key asks for "Shift",
    // with Shift it asks for "No Shift". That makes one key a toggle.
    pair({"Mixr", {"Mackie", "Mackie"}, {kShift, kNoShift}, 0});
    // Rewind and Forward mix kinds: a transport parameter without Shift, a one-off command with
    // it. The pair helper handles commands only, so these are written out.
    addValueOnLayer(kNoShift, "Rewind", 4020, kSelf, kTransport, 0x200);
    addCommandOnLayer(kShift, "Rewind", "Transport", "Return to Zero", 0);
    addValueOnLayer(kNoShift, "Forward", 4019, kSelf, kTransport, 0x200);
    addCommandOnLayer(kShift, "Forward", "Transport", "Goto End", 0);
    addValue("Play", 4017, kSelf, kTransport, 0x201);
    addValue("Stop", 4018, kSelf, kTransport, 0x201);
    addValue("Record", 4021, kSelf, kTransport, 0x301);
    addValue("Shuttle", 4026, kSelf, kTransport, 0);
    pair({"<Frm", {"Transport", "Transport"}, {"To Left Locator", "Set Left Locator"}, 0});
    pair({"Frm>", {"Transport", "Transport"}, {"To Right Locator", "Set Right Locator"}, 0});
    addValue("End", 4024, kSelf, kTransport, 0x301);
    addValue("PI", 4022, kSelf, kTransport, 0x301);
    pair({"Ctrl", {"Edit", "Edit"}, {"Undo", "History"}, 1});
    pair({"Option", {"Edit", "Edit"}, {"Redo", "Redo"}, 1});
    pair({"Snapshot", {"File", "File"}, {"Save", "Save New Version"}, 1});
    pair({"Save", {"Project", "Project"}, {"Bring to front", "Bring to front"}, 1});
    addCommand("PO", "Transport", "Locate Previous Marker", 1);
    addCommand("Loop", "Transport", "Insert Marker", 1);
    addCommand("Home", "Transport", "Locate Next Marker", 1);
    // The Bank keys move the strips by eight channels, a full surface width, and the Chan keys by
    // one.
    addCommand("Bank<", "Mackie", "Channel Shift 8 Left", 1);
    addCommand("Bank>", "Mackie", "Channel Shift 8 Right", 1);
    addCommand("Chan<", "Mackie", "Channel Shift Left", 1);
    addCommand("Chan>", "Mackie", "Channel Shift Right", 1);

    // The page names become layers here and are used again as action names for the Assign keys
    // just below, like the Shift names.
    for (const char* layer : {kPageUp, kPageDown, kPageTop, kPageBottom})
        addLayer(layer);
    pair({"Assign1", {"Mackie", "Mackie"}, {kPageUp, kPageTop}, 1});
    pair({"Assign2", {"Mackie", "Mackie"}, {kPageDown, kPageBottom}, 1});
    addCommand("Name/Val", "Mackie", PPageGroupRemote::kSwitchDisplayAction, 1);
    // These three drive the remote's own parameters, hence kRemote as the device. The tags are
    // those declared in PMackieRemote, so a tag changed there follows here.
    addValue("TC/Beat", PMackieRemote::kTimecodeTag, kSelf, kRemote, 0x301);
    addValue("SMPTE", PMackieRemote::kSmpteTag, kSelf, kRemote, 0x201);
    addValue("Beats", PMackieRemote::kBeatsTag, kSelf, kRemote, 0x201);

    addLayer("FaderSets");
    // Offered for a "BankSets" key the map does not have: dropped.
    addCommand("BankSets", "Mackie", "FaderSets", 1);
    addValue("Redo", PMackieRemote::kMotorsTag, kSelf, kRemote, 0x301);
    addValue("Flip", PMackieRemote::kFaderFlipTag, kSelf, kRemote, 0x301);
    pair({"Edit", {"Edit", "File"}, {"Open", "Close"}, 1});

    addLayer(kZoom);
    addLayer(kNoZoom);
    // The same toggle as for Shift: the entry on each layer asks for the other one.
    addCommandOnLayer(kNoZoom, "Zoom", "Mackie", kZoom, 0);
    addCommandOnLayer(kZoom, "Zoom", "Mackie", kNoZoom, 0);
    // Each row holds the key, its "Cursor" action without zoom and its "Zoom" action with it. CUp
    // runs "Up" on the "No Zoom" layer and "Zoom Out Vertical" on the "Zoom" layer.
    static const char* const cursors[][3] = {{"CUp", "Up", "Zoom Out Vertical"},
                                             {"CDown", "Down", "Zoom In Vertical"},
                                             {"CLeft", "Left", "Zoom Out"},
                                             {"CRight", "Right", "Zoom In"}};
    for (const auto& c : cursors) {
        addCommandOnLayer(kNoZoom, c[0], "Cursor", c[1], 1);
        addCommandOnLayer(kZoom, c[0], "Zoom", c[2], 1);
    }
    addCommand("UserA", "Mackie", "User A", 1);
    addCommand("UserB", "Mackie", "User B", 1);
    // Eight keys reach sixteen functions: F1 runs "Func 1", or "Func 9" with Shift, and F8 runs
    // "Func 8" or "Func 16".
    for (int32_t n = 1; n <= 8; ++n) {
        const std::string key = numbered("F%d", n);
        addCommandOnLayer(kNoShift, key.c_str(), "Mackie", numbered("Func %d", n).c_str(), 1);
        addCommandOnLayer(kShift, key.c_str(), "Mackie", numbered("Func %d", n + 8).c_str(), 1);
    }
}

// Without a remote the bank gets only its name and devices. build must be skipped then, as it
// takes the page values from the remote.
PMackieRemoteMixerBank::PMackieRemoteMixerBank(PMackieRemote* remote, PUniRemoteControlMap* map)
    : PMackieRemoteBank(remote, map)
{
    setName("Mixer");
    addDevice("Mixer");
    addDevice("ZOV Effects");
    addDevice("ZOV Mixer");
    if (remote)
        build(remote);
}

// Drops what activate took. The bank leaves the set's dependents before releasing it, so the set
// cannot notify a bank that is gone.
PMackieRemoteMixerBank::~PMackieRemoteMixerBank()
{
    if (selector_)
        selector_->release();
    if (set_) {
        set_->removeDependent(this);
        set_->release();
    }
    delete filter_;
}

// Adds the strip entries first, then the page groups, and last chooses the group to start with.
// Groups are numbered by nothing but the order in which they are added, so a new one belongs after
// the first if the start is to stay the same.
void PMackieRemoteMixerBank::build(PMackieRemote* remote)
{
    addCommand("Touch", "Devices", "Mixer", 1);
    // Strip names count from 1 but channels from 0, so "Fader1" drives channel 0 and "Fader8"
    // channel 7. The touch entry carries the same tag as the fader, 1025, and differs from it only
    // in its flags.
    for (int32_t n = 1; n <= 8; ++n) {
        const int32_t c = n - 1;
        addValue(numbered("Fader%d", n).c_str(), 1025, c, kMixer, 0x30000);
        addValue(numbered("Dsp%dRow2", n).c_str(), 1024, c, kMixer, 0);
        addValue(numbered("Touch%d", n).c_str(), 1025, c, kMixer, 0x1000);
        addValue(numbered("Signal%d", n).c_str(), 4009, c, kMixer, 0);
        addValue(numbered("Select%d", n).c_str(), 4000, c, kMixer, 0x201);
        addValue(numbered("Rec%d", n).c_str(), 4002, c, kMixer, 0x301);
        addValue(numbered("Mute%d", n).c_str(), 1027, c, kMixer, 0x101);
        addValue(numbered("Solo%d", n).c_str(), 1028, c, kMixer, 0x301);
    }
    addValueOnLayer(kNoShift, "Mrkr", 8194, kSelf, kMixer, 0x201);
    addValueOnLayer(kShift, "Mrkr", 8195, kSelf, kMixer, 0x201);
    addValue("Solo", 8194, kSelf, kMixer, 0);
    // The ninth fader has no channel of its own: it drives one parameter of kZOVMixerDevice
    // itself, and its touch entry uses the same tag.
    addValue("Fader9", 5007, kSelf, kZOVMixerDevice, 0);
    addValue("Touch9", 5007, kSelf, kZOVMixerDevice, 0x1000);
    // Write and Read act on the selected channel without Shift, and on the mixer device as a whole
    // with it.
    addValueOnLayer(kNoShift, "Write", 4015, kSelected, kMixer, 0x301);
    addValueOnLayer(kShift, "Write", 8193, kSelf, kMixer, 0x301);
    addValueOnLayer(kNoShift, "Read", 4016, kSelected, kMixer, 0x301);
    addValueOnLayer(kShift, "Read", 8192, kSelf, kMixer, 0x301);
    static const char* const assignments[][2] = {{"Pan", "Pan"},           {"EQ", "EQ's"},      {"DYN", "FX Send"},
                                                 {"Plugs", "Insert"},      {"Undo", "Send FX"}, {"FdrGroup", "Instr"},
                                                 {"ClrSolo", "Master FX"}};
    for (const auto& a : assignments)
        addCommand(a[0], "Mackie", a[1], 1);
    // The keys F9 to F16 choose the fader sets 1 to 8: n = 9 gives "Fader Set 1", n = 16 gives
    // "Fader Set 8".
    for (int32_t n = 9; n <= 16; ++n)
        addCommand(numbered("F%d", n).c_str(), "Mackie", numbered("Fader Set %d", n - 8).c_str(), 1);

    // Fader-set groups: each page a layer whose columns all drive one tag, channel = column.
    struct Page {
        std::string name;
        int32_t tag;
        uint32_t flags;
    };
    // Adds a layer for the group and, for each page, a dial layer under the page's own name. The
    // group gets its pages under those same names, so the two calls in the loop must be given the
    // same string.
    auto faderSet = [this](const std::string& group, UIntValue* pageValue, const std::vector<Page>& pages) {
        auto* g = new PRemoteFaderSetPageGroup(group.c_str(), PMackieRemote::kCellLayout, 2, 1, pageValue);
        addLayer(group.c_str());
        for (const Page& page : pages) {
            addDialLayer(page.name.c_str(), page.tag, kMixer, page.flags);
            g->addPage(page.name.c_str());
        }
        addPageGroup(g);
    };
    faderSet("Pan", nullptr, {{"PanPan", 1026, 0x20000}});
    // The trailing space is part of the name. It sets this group apart from the selected-channel
    // group "Routing" below.
    faderSet("Routing ", remote->getPageValue(7),
             {{"Routing Bus", 5027, 0x200}, {"Routing Input", 5028, 0x200}, {"Routing Monitor", 4001, 0x10200}});
    // One group for each of four bands, on page values 0 to 3. Gain, Freq, Q and Enable add the
    // band number to their base tag, while Bypass has the same tag in all four groups.
    for (int32_t b = 0; b < 4; ++b) {
        const std::string group = numbered("EQ%d", b + 1);
        faderSet(group, remote->getPageValue(b),
                 {{named("%sGain", group), fourCharCode("EQG0") + b, 0x20000},
                  {named("%sFreq", group), fourCharCode("EQF0") + b, 0x10000},
                  {named("%sQ", group), fourCharCode("EQQ0") + b, 0x40000},
                  {named("%sEnable", group), fourCharCode("EQO0") + b, 0x50000},
                  {named("%sBypass", group), fourCharCode("EQE0"), 0x50000}});
    }
    // One group for each of eight sends, on page values 8 to 15.
    for (int32_t k = 0; k < 8; ++k) {
        const std::string group = numbered("FX Send%d", k + 1);
        faderSet(group, remote->getPageValue(8 + k),
                 {{named("%sLevel", group), fourCharCode("FXG0") + k, 0x30000},
                  {named("%sEnable", group), fourCharCode("FXO0") + k, 0x50000},
                  {named("%sPre/Post", group), fourCharCode("FXP0") + k, 0x50000},
                  {named("%sBus", group), 1050 + k, 0x10000},
                  {named("%sDry", group), 1054, 0x50000}});
    }

    // Selected-channel groups: columns of their own on the mixer's selected channel.
    struct Column {
        int32_t tag;
        int32_t channel;
        int32_t device;
        uint32_t flags;
    };
    // Unlike a fader set, a page here lists a tag, channel, device and flags for each column, so
    // the eight dials can drive eight different parameters. The vector's position is the dial's
    // column.
    auto selected = [this](const char* group, int32_t line0, UIntValue* pageValue, const char* unavailable,
                           const std::vector<std::pair<std::string, std::vector<Column>>>& pages) {
        auto* g = new PRemoteSelChanPageGroup(group, PMackieRemote::kCellLayout, line0, 2, pageValue);
        if (unavailable)
            g->unavailableClass = unavailable;
        for (const auto& [name, columns] : pages) {
            addLayer(name.c_str());
            for (size_t i = 0; i < columns.size(); ++i)
                addDialEntries(name.c_str(), int32_t(i), columns[i].tag, columns[i].channel, columns[i].device,
                               columns[i].flags);
            g->addPage(name.c_str());
        }
        addLayer(group);
        addPageGroup(g);
    };
    // Fills a column that has nothing to drive with the remote's null parameter. Pages start as
    // eight of these and replace the ones in use, so each column still gets an entry.
    const Column none{kNull, kSelf, kRemote, 0x200};
    std::vector<Column> pan(8, none);
    pan[0] = {1026, kSelected, kMixer, 0x20000};
    selected("Pan", 3, remote->getPageValue(23), nullptr, {{"PanPan", pan}});
    std::vector<Column> routing(8, none);
    routing[0] = {5027, kSelected, kMixer, 0x10200};
    routing[1] = {5028, kSelected, kMixer, 0x10200};
    routing[2] = {4001, kSelected, kMixer, 0x10200};
    selected("Routing", 3, remote->getPageValue(22), nullptr, {{"RoutingRouting", routing}});
    std::vector<Column> freqGain(8), enableQ(8);
    // Packs two parameters per band side by side. Band b = 1 puts its frequency in column 2 and
    // its gain in column 3, and on the second page its enable and Q in the same two columns.
    for (int32_t b = 0; b < 4; ++b) {
        freqGain[size_t(2 * b)] = {fourCharCode("EQF0") + b, kSelected, kMixer, 0x20000};
        freqGain[size_t(2 * b + 1)] = {fourCharCode("EQG0") + b, kSelected, kMixer, 0x10000};
        enableQ[size_t(2 * b)] = {fourCharCode("EQO0") + b, kSelected, kMixer, 0x50000};
        enableQ[size_t(2 * b + 1)] = {fourCharCode("EQQ0") + b, kSelected, kMixer, 0x40000};
    }
    selected("EQ's", 3, remote->getPageValue(16), "PMidiChannel",
             {{"EQ'sFreq/Gain", freqGain}, {"EQ'sEnable/Q", enableQ}});
    std::vector<Column> level(8), enable(8), prePost(8), bus(8);
    for (int32_t k = 0; k < 8; ++k) {
        level[size_t(k)] = {fourCharCode("FXG0") + k, kSelected, kMixer, 0x30000};
        enable[size_t(k)] = {fourCharCode("FXO0") + k, kSelected, kMixer, 0x50000};
        prePost[size_t(k)] = {fourCharCode("FXP0") + k, kSelected, kMixer, 0x50000};
        bus[size_t(k)] = {1050 + k, kSelected, kMixer, 0x10000};
    }
    selected("FX Send", 3, remote->getPageValue(17), "PMidiChannel",
             {{"FX SendLevel", level}, {"FX SendEnable", enable}, {"FX SendPre/Post", prePost}, {"FX SendBus", bus}});

    // Channel-effect groups: an overview page and a page of the effect's parameters.
    struct Effect {
        const char* format;
        int32_t pageValue;
        int32_t slotTag;
        int32_t slotDevice;
        int32_t slotChannel;
        int32_t paramDevice;
        int32_t paramChannel;
        int32_t firstTag;
        int32_t lastTag;
        int32_t tagStep;
        int32_t selectorTag;
        int32_t onTag;
        int32_t onDevice;
        int32_t onChannel;
        int32_t count;
        bool insert;
    };
    const Effect effects[] = {
        {"Insert%d", 18, 5032, kMixer, kSelected, kMixer, kSelected, 6001, 6255, 256, PMackieRemote::kInsertTag, 5030,
         kMixer, kSelected, 2, true},
        {"Master FX%d", 26, fourCharCode("Min0"), kZOVMixerDevice, kSelf, kEffectsDevice, kSelf, 0x140000, 0x150000,
         0x400000, PMackieRemote::kMasterInsertTag, 5014, kZOVMixerDevice, kSelf, 2, false},
        {"Instr%d", 27, fourCharCode("Mvi0"), kZOVMixerDevice, kSelf, kEffectsDevice, kSelf, 0x1C0000, 0x1D0000, 0x400000,
         PMackieRemote::kInstrumentTag, PMackieRemote::kFirstDialTag + 1, kRemote, kSelf, 2, false},
        {"Send FX%d", 25, fourCharCode("Mfx0"), kZOVMixerDevice, kSelf, kEffectsDevice, kSelf, 0x120000, 0x130000, 0x400000,
         PMackieRemote::kFXSendTag, 5018, kZOVMixerDevice, kSelf, 4, false},
    };
    for (const Effect& e : effects)
        for (int32_t k = 0; k < e.count; ++k) {
            // For k = 1 the "Insert%d" row gives the group "Insert2", with slot tag 5033, switch
            // tag 5031 and parameters 6257 to 6511. The step of 256 keeps that range clear of the
            // first slot's, which ends at 6255.
            const std::string group = numbered(e.format, k + 1);
            const std::string page0 = named("%sPage0", group);
            const std::string page1 = named("%sPage1", group);
            // The page value is not offset by k, so all groups of one row share it and with it the
            // page number it holds.
            auto* g = new PRemoteChannelEffectPageGroup(group.c_str(), PMackieRemote::kCellLayout, 0, 2,
                                                        remote->getPageValue(e.pageValue), e.paramDevice,
                                                        e.paramChannel, e.firstTag + e.tagStep * k,
                                                        e.lastTag + e.tagStep * k, 4, 8);
            g->setTarget(e.slotTag + k, e.slotDevice, e.slotChannel);
            addLayer(group.c_str());
            addLayer(page0.c_str());
            // Overview page: dial 0 drives the remote's selector for this kind of effect, dial 1
            // the slot's switch.
            addDialEntries(page0.c_str(), 0, e.selectorTag, kSelf, kRemote, e.insert ? 0x10200 : 0x200);
            // The remote's own dial parameter is not one per slot.
            const int32_t onTag = e.onDevice == kRemote ? e.onTag : e.onTag + k;
            addDialEntries(page0.c_str(), 1, onTag, e.onChannel, e.onDevice, 0x50000);
            // Columns 2 to 4 lie under one cell 18 characters wide. For an insert all three dials
            // drive the slot; for the other kinds only dial 2 does, and the remaining columns get
            // the null parameter.
            for (int32_t column = 2; column < 8; ++column) {
                if (e.insert && column <= 4)
                    addDialEntries(page0.c_str(), column, e.slotTag + k, kSelected, kMixer, 0x10000);
                else if (!e.insert && column == 2)
                    addDialEntries(page0.c_str(), column, e.slotTag + k, kSelf, e.slotDevice, 0x10010000);
                else
                    addDialEntries(page0.c_str(), column, kNull, kSelf, kRemote, 0x200);
            }
            addLayer(page1.c_str());
            // The parameter page binds the dials to the remote's own tags, 4113 for column 0 up to
            // 4120 for column 7, instead of to the effect's tags. These entries are therefore the
            // same for every effect, and the effect's tag range is known only to the group.
            for (int32_t column = 0; column < 8; ++column)
                addDialEntries(page1.c_str(), column, PMackieRemote::kFirstDialTag + column, kSelf, kRemote,
                               e.insert ? 0x10000 : 0);
            // Page 0 must be added before page 1, as the layouts differ and go with the pages in
            // this order.
            g->addLayoutPage(page0.c_str(), kOverviewPage);
            g->addLayoutPage(page1.c_str(), kParameterPage);
            addPageGroup(g);
        }

    std::vector<Column> masters(8);
    for (int32_t i = 0; i < 8; ++i)
        masters[size_t(i)] = {fourCharCode("MFX0") + i, kSelf, kZOVMixerDevice, 0x30000};
    // The eight send masters belong to the device itself, not to a channel, so a plain page group
    // with a single page serves here.
    auto* sendMasters = new PRemotePageGroup("Send Masters", PMackieRemote::kCellLayout, 3, 2, remote->getPageValue(24));
    addLayer("Send MastersLevel");
    for (int32_t i = 0; i < 8; ++i)
        addDialEntries("Send MastersLevel", i, masters[size_t(i)].tag, kSelf, kZOVMixerDevice, 0x30000);
    sendMasters->addPage("Send MastersLevel");
    addLayer("Send Masters");
    addPageGroup(sendMasters);
    // Comes last because the groups have to be there before one can be made current.
    setCurrentGroup(0);
}

// Starts from kAllChannels, so without a set, a device or attributes no channel is filtered out.
// Only the low 32 bits of the stored number are kept, which is the width of the filter's mask.
uint32_t PMackieRemoteMixerBank::readFilterFlags() const
{
    FAttributeList* attributes = set_ && set_->getDevice() ? set_->getAttributes(set_->getDevice(), false) : nullptr;
    int64_t flags = PKestraneChannelFilter::kAllChannels;
    if (attributes)
        attributes->getInt64(PTrackMixerAttributesSet::kFilterKey, flags);
    return uint32_t(flags);
}

// Takes hold of the mixer's set and selector, then counts the channels and clears the rows before
// the base class activates, so that it starts with a current shift range and empty rows.
bool PMackieRemoteMixerBank::activate()
{
    // The set is fetched once and kept until the destructor. If the mixer was not found, set_
    // stays null and the next activation tries again.
    if (!set_) {
        PStudio* studio = PStudio::getStudio();
        if (auto* mixer = dynamic_cast<PTrackMixerDevice*>(studio ? studio->findDeviceByName("Mixer") : nullptr))
            if (PTrackMixerAttributesSet* set = mixer->getAttributesSet(0)) {
                set_ = set;
                set_->retain();
                set_->addDependent(this);
                // The filter is made together with the set, as its mask is read from the set's
                // attributes. That is why set_ has to be assigned before readFilterFlags is
                // called.
                delete filter_;
                filter_ = new PKestraneChannelFilter(int32_t(readFilterFlags()));
            }
    }
    // deactivate lets go of the selector, so it is fetched anew on each activation. A null preset
    // value is not retained and is asked for again next time.
    if (set_ && !selector_ && (selector_ = set_->getPresetValue()))
        selector_->retain();
    countChannels();
    if (auto* remote = dynamic_cast<PPageGroupRemote*>(getRemote()))
        for (int32_t row = 0; row < PPageGroupRemote::kRowCount; ++row)
            remote->clearRow(row);
    return PMackieRemoteBank::activate();
}

// Releases the selector and sets the count to 0, which makes the shift range 0. The set stays
// retained and the bank stays its dependent, so the filter's mask keeps following changes.
bool PMackieRemoteMixerBank::deactivate()
{
    if (selector_)
        selector_->release();
    selector_ = nullptr;
    channelCount_ = 0;
    return PMackieRemoteBank::deactivate();
}

void PMackieRemoteMixerBank::update(CmObject* sender, int32_t hint)
{
    // The test for a null sender matters while set_ is null too, since the two would otherwise
    // compare equal.
    if (sender && sender == set_ && hint == 1) {
        // The mask has to be renewed before the count, which is taken through the filter. changed
        // comes last, so dependents that ask for the range get the new one.
        if (filter_)
            filter_->mask = int32_t(readFilterFlags());
        countChannels();
        changed(1);
    }
    PMackieRemoteBank::update(sender, hint);
}

void PMackieRemoteMixerBank::countChannels()
{
    PStudio* studio = PStudio::getStudio();
    channelCount_ = PKestraneChannelFilter::countPassing(filter_, studio ? studio->findDeviceByName("Mixer") : nullptr);
}

// The furthest shift that still fills all eight strips: 12 passing channels give 4, and 8 or fewer
// give 0.
int32_t PMackieRemoteMixerBank::getChannelShiftRange() { return channelCount_ > 8 ? channelCount_ - 8 : 0; }

// Turns a position among the passing channels into a channel of the mixer. It uses the same filter
// and device as countChannels, so that positions and count agree.
int32_t PMackieRemoteMixerBank::mapChannel(int32_t shiftedChannel, int32_t)
{
    PStudio* studio = PStudio::getStudio();
    return PKestraneChannelFilter::passingChannel(filter_, studio ? studio->findDeviceByName("Mixer") : nullptr,
                                                  shiftedChannel);
}

// This bank has no LED table. The count is set to 0 as well, so that a caller looping over it
// never touches the null pointer.
const PLedEntry* PMackieRemoteMixerBank::getLedTable(int32_t& count)
{
    count = 0;
    return nullptr;
}

// Each class is registered with the record of its base, and the common bank comes before the mixer
// bank derived from it.
void registerMackieRemoteBankClasses()
{
    registerClass<PMackieRemoteBank>(PPageGroupRemoteBank::classRecord(), nullptr);
    registerClass<PMackieRemoteMixerBank>(PMackieRemoteBank::classRecord(), nullptr);
}

} // namespace lumetra
