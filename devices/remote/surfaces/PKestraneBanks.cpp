/*
 * Builds the banks of the Kestrane surface: tables that bind its faders, dials, displays and keys
 * to a tag, a channel and a device, sorted into layers and page groups. A bank's constructor adds
 * the shared entries first and its mixer's entries after them, because devices and groups are then
 * referred to by the order in which they were added. GroupBuilder turns lists of pages into groups
 * with their layers. While running, the ZOV banks count the channels that pass their filter and
 * translate strip positions into channels. The card bank translates by fixed ranges.
 * addKestraneBanks creates the banks and gives them to the remote.
 */
#include "devices/remote/surfaces/PKestraneBanks.h"

#include "devices/core/PStudio.h"
#include "devices/remote/PRemotePageGroup.h"
#include "devices/remote/surfaces/PKestraneChannelFilter.h"
#include "devices/remote/surfaces/PKestraneRemote.h"
#include "devices/remote/surfaces/SurfaceText.h"
#include "foundation/object/FClass.h"
#include "framework/presets/UPresetListValue.h"
#include "mixer/track/PTrackMixerAttributesSet.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "persistence/attributes/FAttributeList.h"

#include <cstdio>
#include <string>
#include <vector>

namespace lumetra {

namespace {

using surface::fourCharCode;
using surface::numbered;
using Value = PUniRemoteBankValueEntry;

// Puts a group name into a layer name, so "%sGain" with "EQ1" gives "EQ1Gain". The buffer holds 95
// characters and a terminator; snprintf cuts longer results, and two names that differ only past
// that point would become the same layer.
std::string named(const char* format, const std::string& name)
{
    char text[96];
    std::snprintf(text, sizeof text, format, name.c_str());
    return text;
}

// Commands under this category carry names that are also used as layer, group or bank names below,
// so renaming a group means changing the key that names it as well.
constexpr const char* kCategory = PKestraneRemote::kCategory;
constexpr const char* kShift = "Shift";
constexpr const char* kNoShift = "No Shift";
// Two special channel numbers used in place of a strip index: kSelf addresses the device's own
// values, kSelected follows the channel that is currently selected.
constexpr int32_t kSelf = Value::kDeviceItself;
constexpr int32_t kSelected = Value::kSelectedChannel;
constexpr int32_t kTransport = 0;
constexpr int32_t kRemote = PPageGroupBank::kRemoteDevice;
// The device numbers from here on are positions in the bank's addDevice order, and their meaning
// depends on the bank. Number 2 is "Mixer" in a ZOV mixer bank, "ZOV Mixer" in the busses bank and
// the card in the DS2416 bank.
constexpr int32_t kMixer = 2;
constexpr int32_t kEffects = 3;
constexpr int32_t kZovMixer = 4;
constexpr int32_t kMidiMixer = 5;
constexpr int32_t kNull = PKestraneRemote::kNullTag;
constexpr int32_t kDial = PKestraneRemote::kFirstDialTag;

// Pairs a group name with the code of its light. Trailing spaces count: "Pan " and "Pan" are
// different groups with different lights, the first for all strips and the second for the selected
// channel.
constexpr PLedEntry kChannelLeds[29] = {
    {"Send Masters", 0x1400}, {"Send FX", 0x1402},   {"Master FX", 0x1404}, {"Instr", 0x1406},    {"EQ1", 0x1408},
    {"EQ2", 0x140A},          {"EQ3", 0x140C},       {"EQ4", 0x140E},       {"User1 ", 0x1410},   {"User2 ", 0x1412},
    {"Routing ", 0x1414},     {"Pan ", 0x1416},      {"FX Send1", 0x1418},  {"FX Send2", 0x141A}, {"FX Send3", 0x141C},
    {"FX Send4", 0x141E},     {"FX Send5", 0x1420},  {"FX Send6", 0x1422},  {"FX Send7", 0x1424}, {"FX Send8", 0x1426},
    {"EQ's", 0x1428},         {"FX Send", 0x142A},   {"Insert", 0x142C},    {"Dyn", 0x142E},      {"User2", 0x1430},
    {"User3", 0x1432},        {"Routing", 0x1434},   {"Pan", 0x1436},       {"System", 0x1606}};

// The transport, edit, keypad and system entries every bank starts with.
void addStandardEntries(PKestraneRemoteBank& b)
{
    // These two calls must stay first and in this order. Entries below use kTransport and kRemote
    // as device numbers, and the devices each bank adds later continue the count at 2.
    b.addDevice("Transport");
    b.addDevice(PKestraneRemote::kDeviceClass);
    b.addLayer(kShift);
    b.addLayer(kNoShift);
    // Binds one key twice, first for the unshifted layer and then for the shifted one, with the
    // same flags for both.
    auto pair = [&b](const char* control, const char* category0, const char* action0, const char* category1,
                     const char* action1, uint32_t flags) {
        b.addCommandOnLayer(kNoShift, control, category0, action0, flags);
        b.addCommandOnLayer(kShift, control, category1, action1, flags);
    };
    // The key's own meaning changes with the layer: unshifted it switches to "Shift", and on that
    // layer it switches back to "No Shift". Without the second entry the surface would have no way
    // back from this key.
    pair("Shift", kCategory, kShift, kCategory, kNoShift, 0);
    b.addValueOnLayer(kNoShift, "Rewind", 4020, kSelf, kTransport, 512);
    b.addCommandOnLayer(kShift, "Rewind", "Transport", "Return to Zero", 0);
    b.addValueOnLayer(kNoShift, "Forward", 4019, kSelf, kTransport, 512);
    b.addCommandOnLayer(kShift, "Forward", "Transport", "Goto End", 0);
    // Play reaches a different transport value on each layer, 4017 plain and 4024 shifted, whereas
    // Stop and Record below are bound without a layer.
    b.addValueOnLayer(kNoShift, "Play", 4017, kSelf, kTransport, 513);
    b.addValueOnLayer(kShift, "Play", 4024, kSelf, kTransport, 769);
    b.addValue("Stop", 4018, kSelf, kTransport, 513);
    b.addValue("Record", 4021, kSelf, kTransport, 769);
    b.addValue("Shuttle", 4026, kSelf, kTransport, 0);
    for (const char* key : {"Jump", "Capture", "Delete", "WindowSets", "Function", "Data", "Cursor", "ZAP", "Enter"})
        b.addCommand(key, kCategory, key, 1);
    // The upper bound is included, so this binds eleven keys, "#0" to "#10", each to a command of
    // the same name.
    for (int32_t n = 0; n <= 10; ++n)
        b.addCommand(numbered("#%d", n).c_str(), kCategory, numbered("#%d", n).c_str(), 1);
    pair("Edit", "Edit", "Open", "File", "Close", 1);
    b.addCommand("Main", "Project", "Bring to front", 1);
    pair("Undo", "Edit", "Undo", "Edit", "History", 1);
    b.addCommand("Redo", "Edit", "Redo", 1);
    pair("Save", "File", "Save", "File", "Save New Version", 1);
    b.addCommand("Revert", "File", "Revert", 1);
    pair("Bank Left", kCategory, "Channel Shift 8 Left", kCategory, "Channel Shift Left", 1);
    pair("Bank Right", kCategory, "Channel Shift 8 Right", kCategory, "Channel Shift Right", 1);
    pair("Up", kCategory, PPageGroupBank::kPageUp, kCategory, PPageGroupBank::kPageTop, 1);
    pair("Down", kCategory, PPageGroupBank::kPageDown, kCategory, PPageGroupBank::kPageBottom, 1);
    b.addCommand("More", kCategory, "Switch Display", 1);
    // Left is the key, right the command. "Normal", "Instruments", "Groups" and "Busses" are
    // spelled exactly like the names the banks are given, while "FaderSets" is one of the layers
    // added below.
    const char* const banks[][2] = {{"BankSets", "FaderSets"}, {"Norm", "Normal"}, {"Inst", "Instruments"},
                                    {"Grp", "Groups"},         {"Busses", "Busses"}};
    for (const auto& key : banks)
        b.addCommand(key[0], kCategory, key[1], 1);
    b.addValueOnLayer(kNoShift, "Motors", PKestraneRemote::kMotorsTag, kSelf, kRemote, 769);
    b.addValueOnLayer(kShift, "Motors", PKestraneRemote::kFaderFlipTag, kSelf, kRemote, 769);
    b.addCommand("Mode", kCategory, "System", 1);
    // All but "SystemConfiguration" repeat the name of a command bound above.
    // "SystemConfiguration" is the page layer that the dial entries below are added to, so it has
    // to be in this list.
    for (const char* layer : {"Jump", "Capture", "Delete", "WindowSets", "Function", "Data", "Cursor",
                              PPageGroupBank::kPageUp, PPageGroupBank::kPageDown, PPageGroupBank::kPageTop,
                              PPageGroupBank::kPageBottom, "FaderSets", "System", "SystemConfiguration"})
        b.addLayer(layer);
    // "System": the surface's own settings on the dials.
    auto* system = new PKestraneSelChanPageGroup("System", kPairedCellLayout, 3, 2);
    // Indexed by dial. The three settings sit on dials 0, 2 and 4, and the others get the null
    // tag, in keeping with the paired cell layout of the group.
    const int32_t tags[8] = {PKestraneRemote::kContrastTag, kNull, PKestraneRemote::kBrightnessTag, kNull,
                             PKestraneRemote::kTouchSenseTag, kNull, kNull, kNull};
    for (int32_t dial = 0; dial < 8; ++dial)
        b.addDialEntries("SystemConfiguration", dial, tags[dial], kSelf, kRemote, 512);
    // A page is known by its layer's name, so this text must equal the one used for the dial
    // entries above. The group becomes number 0 of the bank, which is why the builders finish with
    // setCurrentGroup(1).
    system->addPage("SystemConfiguration");
    b.addPageGroup(system);
}

// One page of a strip-wide group: the layer's name and the single tag that all eight strips show,
// each for its own channel.
struct Page {
    std::string name;
    int32_t tag;
    uint32_t flags;
};
// What one dial controls. Unlike a Page it names its own channel and device, so neighbouring dials
// can reach unrelated values.
struct Column {
    int32_t tag;
    int32_t channel;
    int32_t device;
    uint32_t flags;
};
// Fills a dial that has nothing to control. The dial still gets an entry, bound to the remote's
// null tag.
const Column kNullColumn{kNull, kSelf, kRemote, 512};

// Builds the groups of one mixer view on a bank.
class GroupBuilder {
public:
    // The set number selects which page values the groups use. Banks built with the same set ask
    // the remote for the same ones: "Normal" and "Fader Set" both use 0, "Groups" and
    // "Instruments" use 1, the card uses 2.
    GroupBuilder(PKestraneRemoteBank& bank, PKestraneRemote* remote, int32_t set) : b_(bank), remote_(remote), set_(set) {}

    // Gives the remote's value that holds the current page for this number, or null without a
    // remote. Groups given the same number share the value; the four "Send FX" groups all pass 25.
    UIntValue* page(int32_t number) const { return remote_ ? remote_->getPageValue(set_, number) : nullptr; }

    // Each page a layer whose strips all drive one tag, channel = strip.
    void faderSet(const std::string& group, int32_t pageValue, int32_t device, const std::vector<Page>& pages)
    {
        auto* g = new PKestraneFaderSetPageGroup(group.c_str(), kUniformCellLayout, 2, 1, page(pageValue));
        b_.addLayer(group.c_str());
        for (const Page& p : pages) {
            // Adds the layer and its strip entries in one call, so there is no separate addLayer
            // for the page. The name given to addPage must be the same.
            b_.addDialLayer(p.name.c_str(), p.tag, device, p.flags);
            g->addPage(p.name.c_str());
        }
        b_.addPageGroup(g);
    }
    // Dials of their own on the selected channel.
    void selected(const char* group, int32_t pageValue, const char* unavailable,
                  const std::vector<std::pair<std::string, std::vector<Column>>>& pages)
    {
        // Pages here are layers with up to eight separately described dials, in contrast to
        // faderSet, where one tag serves every strip.
        auto* g = new PKestraneSelChanPageGroup(group, kUniformCellLayout, 3, 2, page(pageValue));
        // Set only for groups that pass a class name, such as "EQ's" and "FX Send" of the ZOV
        // mixer; the others keep the group's default.
        if (unavailable)
            g->unavailableClass = unavailable;
        for (const auto& [name, columns] : pages) {
            b_.addLayer(name.c_str());
            // The position in the list is the dial number. A list shorter than eight leaves the
            // remaining dials without an entry, so callers pad with kNullColumn where they want
            // them bound.
            for (size_t i = 0; i < columns.size(); ++i)
                b_.addDialEntries(name.c_str(), int32_t(i), columns[i].tag, columns[i].channel, columns[i].device,
                                  columns[i].flags);
            g->addPage(name.c_str());
        }
        b_.addLayer(group);
        b_.addPageGroup(g);
    }
    // An effect: page 0 the overview of `overview`, page 1 the remote's dial parameters.
    void effect(PKestraneEffectPageGroup* g, const std::vector<Column>& overview, uint32_t parameterFlags)
    {
        // The layer names come from the group's name, so "Insert1" gets "Insert1Page0" and
        // "Insert1Page1". Group names must therefore differ within a bank.
        const std::string group = g->getName().text();
        const std::string page0 = named("%sPage0", group), page1 = named("%sPage1", group);
        b_.addLayer(group.c_str());
        b_.addLayer(page0.c_str());
        for (int32_t dial = 0; dial < 8; ++dial) {
            // The overview may be shorter than eight columns; missing ones become null columns.
            // The size is cast so that the comparison with the signed dial number stays signed.
            const Column& c = dial < int32_t(overview.size()) ? overview[size_t(dial)] : kNullColumn;
            b_.addDialEntries(page0.c_str(), dial, c.tag, c.channel, c.device, c.flags);
        }
        b_.addLayer(page1.c_str());
        // The parameter page binds dial n to the remote's own tag kDial + n instead of a fixed
        // effect parameter, so the same eight entries can serve whatever parameters the group puts
        // on the dials.
        for (int32_t dial = 0; dial < 8; ++dial)
            b_.addDialEntries(page1.c_str(), dial, kDial + dial, kSelf, kRemote, parameterFlags);
        // Overview first, parameters second: the order of these calls gives the page numbers, and
        // each page brings its own cell layout.
        g->addLayoutPage(page0.c_str(), kOverviewCellLayout);
        g->addLayoutPage(page1.c_str(), kPairedCellLayout);
        b_.addPageGroup(g);
    }
    // The plug-in effects of the ZOV mixer (master inserts, instruments, send effects).
    void pluginEffects(bool midi)
    {
        struct Plugin {
            const char* format;
            int32_t count;
            int32_t pageValue;
            const char* slot;
            int32_t first;
            int32_t last;
            int32_t selector;
            int32_t onTag;     // + k
            int32_t onDevice;
            int32_t midiOn;    // the MIDI bank's plug-in value instead, | k × 0x400000; 0 none
        };
        // One row describes a family of like effects, and the loop below makes a group for each
        // member. All members of a row share one page value and one selector.
        const Plugin plugins[] = {
            {"Master FX%d", 2, 26, "Min0", 0x140000, 0x150000, PKestraneRemote::kMasterInsertTag, 5014, kZovMixer, 0},
            {"Instr%d", 2, 27, "Mvi0", 0x1C0000, 0x1D0000, PKestraneRemote::kInstrumentTag, kDial + 1, kRemote, 0x201002},
            {"Send FX%d", 4, 25, "Mfx0", 0x120000, 0x130000, PKestraneRemote::kFXSendTag, 5018, kZovMixer, 0x1E1002},
        };
        for (const Plugin& p : plugins)
            for (int32_t k = 0; k < p.count; ++k) {
                // Names count from 1 while tags count from 0, so k = 0 is "Master FX1".
                const std::string group = numbered(p.format, k + 1);
                // Adding k steps the last character of the code: "Mfx0" with k = 3 stands for
                // "Mfx3". This works for single digits only, which the counts of 2 and 4 respect.
                const int32_t slot = fourCharCode({p.slot[0], p.slot[1], p.slot[2], p.slot[3], 0}) + k;
                // The parameter range moves up by 0x400000 for each member. For "Send FX3", k is 2
                // and the range runs from 0x920000 to 0x930000.
                auto* g = new PKestraneEffectPageGroup(group.c_str(), kOverviewCellLayout, 3, 2, page(p.pageValue),
                                                       kEffects, kSelf, p.first + k * 0x400000, p.last + k * 0x400000, 4);
                g->setTarget(slot, kZovMixer, kSelf);
                // A mixer tag is offset by k, giving 5018 to 5021 for the four send effects. A
                // remote tag is not: kDial + 1 belongs to dial 1, the place where this column is
                // shown, and adding k would point at another dial.
                Column on{p.onDevice == kRemote ? p.onTag : p.onTag + k, kSelf, p.onDevice, 0x70000};
                // The MIDI variant reads the switch from the effects device where the row supplies
                // a tag. The OR acts as an addition, since the base tags lie below 0x400000: k = 2
                // with 0x1E1002 gives 0x9E1002. Master effects have 0 here and keep the mixer's
                // value.
                if (midi && p.midiOn)
                    on = {p.midiOn | (k * 0x400000), kSelf, kEffects, 0x70000};
                // Dial 0 chooses the effect, dial 1 switches it and dial 2 shows the slot;
                // effect() fills dials 3 to 7 with null columns.
                effect(g, {{p.selector, kSelf, kRemote, 512}, on, {slot, kSelf, kZovMixer, 0x10060000}}, 0);
            }
        std::vector<Column> masters;
        for (int32_t d = 0; d < 8; ++d)
            masters.push_back({fourCharCode("MFX0") + d, kSelf, kZovMixer, 0x10000});
        // A plain page group with one page of eight send master levels, all addressed on the ZOV
        // mixer itself, so a channel shift has no strip channel to act on here.
        auto* sendMasters = new PKestranePageGroup("Send Masters", kUniformCellLayout, 3, 2, page(24));
        b_.addLayer("Send MastersLevel");
        for (int32_t d = 0; d < 8; ++d)
            b_.addDialEntries("Send MastersLevel", d, masters[size_t(d)].tag, kSelf, kZovMixer, 0x10000);
        sendMasters->addPage("Send MastersLevel");
        b_.addLayer("Send Masters");
        b_.addPageGroup(sendMasters);
    }

private:
    PKestraneRemoteBank& b_;
    PKestraneRemote* remote_;
    int32_t set_;
};

// The tags that differ between mixers. Initialisers are positional, so {1025, 1024, 1027, 1028}
// means fader, name, mute, solo in that order.
struct Strip {
    int32_t fader;
    int32_t name;
    int32_t mute;
    int32_t solo;
};

// Strips, the definition keys, the master fader and the automation keys.
void addStrips(PKestraneRemoteBank& b, int32_t device, const Strip& tags, bool arm)
{
    // The two layers give the select keys two meanings, 4000 for selecting and 4002 for arming.
    // Both layers are added even when arm is false, but then only "Select" receives entries.
    b.addLayer("Select");
    b.addLayer("Arm");
    for (int32_t n = 1; n <= 8; ++n) {
        // Controls are numbered from 1 and channels from 0. The channel is only the position on
        // the surface; the bank's mapChannel turns it into a mixer channel.
        const int32_t c = n - 1;
        b.addValue(numbered("Fader%d", n).c_str(), tags.fader, c, device, 0x10000);
        // Touch is bound to the same tag and channel as the fader and differs just in its flags.
        // The two lines must change together, or touching a fader would concern another value than
        // moving it.
        b.addValue(numbered("Touch%d", n).c_str(), tags.fader, c, device, 0x1000);
        b.addValue(numbered("Dsp%dRow2", n).c_str(), tags.name, c, device, 0);
        b.addValueOnLayer("Select", numbered("Select%d", n).c_str(), 4000, c, device, 513);
        if (arm)
            b.addValueOnLayer("Arm", numbered("Select%d", n).c_str(), 4002, c, device, 769);
        b.addValue(numbered("Mute%d", n).c_str(), tags.mute, c, device, 257);
        b.addValue(numbered("Solo%d", n).c_str(), tags.solo, c, device, 769);
    }
    if (arm) {
        // Flags 0: held, "Arm" switches the select keys to arming until it is released.
        b.addCommandOnLayer("Select", "Arm", kCategory, "Arm", 0);
        b.addCommandOnLayer("Arm", "Arm", kCategory, "Select", 0);
    }
}

using Keys = std::vector<std::pair<std::string, std::string>>;

// The channel-function keys: each makes its group current.
void addChannelKeys(PKestraneRemoteBank& b, const Keys& keys)
{
    for (const auto& [key, group] : keys)
        b.addCommand(key.c_str(), kCategory, group.c_str(), 1);
}

// The ZOV mixer family and the MIDI bank share their pan, routing and effect groups.
void buildZovMixer(PKestraneRemoteBank& b, PKestraneRemote* remote, int32_t set, bool midi)
{
    // Strips, pan and routing use this device, while the master fader and plug-in slots stay on
    // the ZOV mixer in both variants.
    const int32_t device = midi ? kMidiMixer : kMixer;
    // The order matches kMixer, kEffects and kZovMixer. Inserting a device between them would
    // redirect every entry that uses the later numbers.
    b.addDevice("Mixer");
    b.addDevice("ZOV Effects");
    b.addDevice("ZOV Mixer");
    if (midi)
        b.addDevice(PKestraneMidiMixerBank::kMidiMixerDevice);
    addStrips(b, device, {1025, 1024, 1027, 1028}, true);
    b.addValue("MuteDef", 8195, kSelf, device, 513);
    b.addValue("SoloDef", 8194, kSelf, device, 513);
    // The ninth fader is the master: it addresses the mixer itself and not a strip, so shifting
    // channels leaves it alone.
    b.addValue("Fader9", 5007, kSelf, kZovMixer, 0);
    b.addValue("Touch9", 5007, kSelf, kZovMixer, 0x1000);
    b.addValue("Write", 8193, kSelf, device, 769);
    b.addValue("Read", 8192, kSelf, device, 769);
    b.addCommandOnLayer(kNoShift, "Studio", "Devices", "Mixer", 1);
    if (!midi)
        b.addCommandOnLayer(kShift, "Studio", "Windows", "Toggle ZOV Windows", 1);
    // Pan and Routing open the groups with a trailing space, the strip-wide ones. The groups for
    // the selected channel have the same names without it.
    Keys keys = {{"Send Masters", "Send Masters"}, {"Send FX", "Send FX"}, {"Master FX", "Master FX"},
                 {"Instruments", "Instr"},         {"Routing", "Routing "}, {"Pan", "Pan "}};
    if (!midi) {
        for (int32_t band = 1; band <= 4; ++band)
            keys.emplace_back(numbered("EQ%d", band), numbered("EQ%d", band));
        for (int32_t s = 1; s <= 8; ++s)
            keys.emplace_back(numbered("Aux%d", s), numbered("FX Send%d", s));
        keys.emplace_back("EQ", "EQ's");
        keys.emplace_back("Aux", "FX Send");
        keys.emplace_back("InsFX", "Insert");
    }
    addChannelKeys(b, keys);

    GroupBuilder g(b, remote, set);
    // The first group added after "System", and so the one that setCurrentGroup(1) selects at the
    // end.
    g.faderSet("Pan ", 6, device, {{"Pan Pan", 1026, 0x40000}});
    if (midi)
        g.faderSet("Routing ", 7, device,
                   {{"Routing Bus", 4008, 512}, {"Routing Input", 4007, 512}, {"Routing Monitor", 4001, 0x70200}});
    else
        g.faderSet("Routing ", 7, device,
                   {{"Routing Bus", 5027, 512}, {"Routing Input", 5028, 512}, {"Routing Monitor", 4001, 0x70200}});
    if (!midi) {
        // One group per band with page values 0 to 3. The band number is added to the gain,
        // frequency, Q and enable codes but not to the bypass code, so the four Bypass pages drive
        // the same value on a channel.
        for (int32_t band = 0; band < 4; ++band) {
            const std::string group = numbered("EQ%d", band + 1);
            g.faderSet(group, band, device,
                       {{named("%sGain", group), fourCharCode("EQG0") + band, 0x40000},
                        {named("%sFreq", group), fourCharCode("EQF0") + band, 0x30000},
                        {named("%sQ", group), fourCharCode("EQQ0") + band, 0x20000},
                        {named("%sEnable", group), fourCharCode("EQO0") + band, 0x70000},
                        {named("%sBypass", group), fourCharCode("EQE0"), 0x70000}});
        }
        for (int32_t s = 0; s < 8; ++s) {
            const std::string group = numbered("FX Send%d", s + 1);
            g.faderSet(group, 8 + s, device,
                       {{named("%sLevel", group), fourCharCode("FXG0") + s, 0x10000},
                        {named("%sEnable", group), fourCharCode("FXO0") + s, 0x70000},
                        {named("%sPre/Post", group), fourCharCode("FXP0") + s, 0x70000},
                        {named("%sBus", group), 1050 + s, 0x60000},
                        {named("%sDry", group), 1054, 0x70000}});
        }
    }
    // Starting from null columns keeps dials 1 to 7 bound to nothing; only dial 0 is replaced.
    std::vector<Column> pan(8, kNullColumn);
    pan[0] = {1026, kSelected, device, 0x40000};
    g.selected("Pan", 23, nullptr, {{"PanPan", pan}});
    std::vector<Column> routing(8, kNullColumn);
    routing[0] = {midi ? 4008 : 5027, kSelected, device, 0x60200};
    routing[1] = {midi ? 4007 : 5028, kSelected, device, 0x60200};
    routing[2] = {4001, kSelected, device, 0x60200};
    g.selected("Routing", 22, nullptr, {{"RoutingRouting", routing}});
    if (!midi) {
        std::vector<Column> freqGain(8), enableQ(8);
        // Two dials per band, frequency on the even one and gain on the odd one: band 2 uses dials
        // 4 and 5. Four bands fill all eight places, so no null columns are needed.
        for (int32_t band = 0; band < 4; ++band) {
            freqGain[size_t(2 * band)] = {fourCharCode("EQF0") + band, kSelected, kMixer, 0x30000};
            freqGain[size_t(2 * band + 1)] = {fourCharCode("EQG0") + band, kSelected, kMixer, 0x40000};
            enableQ[size_t(2 * band)] = {fourCharCode("EQO0") + band, kSelected, kMixer, 0x70000};
            enableQ[size_t(2 * band + 1)] = {fourCharCode("EQQ0") + band, kSelected, kMixer, 0x20000};
        }
        g.selected("EQ's", 16, "PMidiChannel", {{"EQ'sFreq/Gain", freqGain}, {"EQ'sEnable/Q", enableQ}});
        std::vector<Column> level(8), enable(8), prePost(8), bus(8);
        for (int32_t d = 0; d < 8; ++d) {
            level[size_t(d)] = {fourCharCode("FXG0") + d, kSelected, kMixer, 0x10000};
            enable[size_t(d)] = {fourCharCode("FXO0") + d, kSelected, kMixer, 0x70000};
            prePost[size_t(d)] = {fourCharCode("FXP0") + d, kSelected, kMixer, 0x70000};
            bus[size_t(d)] = {1050 + d, kSelected, kMixer, 0x60000};
        }
        g.selected("FX Send", 17, "PMidiChannel",
                   {{"FX SendLevel", level}, {"FX SendEnable", enable}, {"FX SendPre/Post", prePost}, {"FX SendBus", bus}});
        for (int32_t k = 0; k < 2; ++k) {
            const std::string group = numbered("Insert%d", k + 1);
            // Insert parameters lie in blocks of 256 tags on the selected channel: 6001 to 6255
            // for the first insert and 6257 to 6511 for the second.
            auto* insert = new PKestraneChannelEffectPageGroup(group.c_str(), kOverviewCellLayout, 0, 2, g.page(18),
                                                               kMixer, kSelected, 6001 + 256 * k, 6255 + 256 * k, 4);
            insert->setTarget(5032 + k, kMixer, kSelected);
            // The name column is used three times in a row below, on dials 2, 3 and 4, after the
            // selector and the on switch.
            const Column name{5032 + k, kSelected, kMixer, 0x10060000};
            g.effect(insert,
                     {{PKestraneRemote::kInsertTag, kSelf, kRemote, 0x60200}, {5030 + k, kSelected, kMixer, 0x70000}, name,
                      name, name},
                     0x30000);
        }
    }
    g.pluginEffects(midi);
    // The first group after "System".
    b.setCurrentGroup(1);
}

// Needs addStandardEntries to have run, so that "ZOV Mixer" becomes device 2. In this bank kMixer
// therefore means the ZOV mixer, and the faders drive its eight bus levels instead of channels.
void buildBusses(PKestraneRemoteBank& b)
{
    b.addDevice("ZOV Mixer");
    b.addLayer("BusLevel");
    for (int32_t n = 1; n <= 8; ++n) {
        const int32_t i = n - 1;
        b.addValue(numbered("Fader%d", n).c_str(), fourCharCode("MVL0") + i, kSelf, kMixer, 0x10000);
        b.addValue(numbered("Touch%d", n).c_str(), fourCharCode("MVL0") + i, kSelf, kMixer, 0x1000);
        b.addValueOnLayer("BusLevel", numbered("Dsp%dRow2", n).c_str(), fourCharCode("MVL0") + i, kSelf, kMixer, 0);
        // Integer division makes two neighbouring strips share a mute: strips 1 and 2 use 4751,
        // strips 7 and 8 use 4754. The upper display row below is paired the same way.
        b.addValue(numbered("Mute%d", n).c_str(), 4751 + i / 2, kSelf, kMixer, 257);
        b.addValueOnLayer("BusLevel", numbered("Dsp%dRow1", n).c_str(), 4815 + i / 2, kSelf, kMixer, 0);
        // The dials have no function on this page, and the null tag is bound to them explicitly.
        b.addValueOnLayer("BusLevel", numbered("Dial%d", n).c_str(), kNull, kSelf, kRemote, 0x70000);
    }
    b.addValue("Fader9", 5007, kSelf, kMixer, 0);
    b.addValue("Touch9", 5007, kSelf, kMixer, 0x1000);
    b.addCommandOnLayer(kNoShift, "Studio", "Devices", "ZOV Outputs", 1);
    b.addCommandOnLayer(kShift, "Studio", "Windows", "Toggle ZOV Windows", 1);
    // This group has a single page and is given no page value, so the bank needs neither a
    // GroupBuilder nor the remote.
    auto* bus = new PKestranePageGroup("Bus", kPairedCellLayout, 0, 1);
    bus->addPage("BusLevel");
    b.addLayer("Bus");
    b.addPageGroup(bus);
    b.setCurrentGroup(1);
}

// Needs addStandardEntries first, so that the card becomes device 2 and kMixer refers to it
// throughout. Its tags are plain numbers laid out in regular steps, not four-character codes.
void buildCard(PKestraneRemoteBank& b, PKestraneRemote* remote)
{
    b.addDevice(PKestraneRemote::kCardDevice);
    addStrips(b, kMixer, {0, 256, 7, 8}, false);
    // The master is an ordinary value of channel 48, not of the device itself. That is why
    // PKestraneDS2416Bank::mapChannel has to take the shift out again for high channel numbers.
    b.addValue("Fader9", 0, 48, kMixer, 0);
    b.addValue("Touch9", 0, 48, kMixer, 0x1000);
    b.addValue("Write", 4015, kSelf, kMixer, 769);
    b.addValue("Read", 4016, kSelf, kMixer, 769);
    b.addCommandOnLayer(kNoShift, "Studio", "Devices", "DSP-Factory Input Mixer", 1);
    b.addCommandOnLayer(kShift, "Studio", "Windows", "Toggle ZOV Windows", 1);
    Keys keys = {{"Send Masters", "Send Masters"}, {"Send FX", "Send FX1"}, {"Routing", "Routing "}, {"Pan", "Pan "},
                 {"EQ1", "EQ1"}, {"EQ2", "EQ2"}, {"EQ3", "EQ3"}, {"EQ4", "EQ4"}, {"EQ", "EQ's"}, {"Aux", "FX Send"},
                 {"Dyn", "DynCompr"}};
    for (int32_t s = 1; s <= 6; ++s)
        keys.emplace_back(numbered("Aux%d", s), numbered("FX Send%d", s));
    addChannelKeys(b, keys);

    GroupBuilder g(b, remote, 2);
    g.faderSet("Pan ", 6, kMixer, {{"Pan Pan", 9, 0x40000}, {"Pan Stereo Link", 16, 0x70000}});
    g.faderSet("Routing ", 7, kMixer, {{"Routing Input Patch", 11, 0x60000}, {"Routing Stereo Mix", 59, 0x70000}});
    // Each band takes five tags from 20 on: frequency, gain, Q, one that is not bound here, then
    // bypass. Band 3 thus has 35, 36, 37 and 39.
    for (int32_t band = 0; band < 4; ++band) {
        const std::string group = numbered("EQ%d", band + 1);
        g.faderSet(group, band, kMixer,
                   {{named("%sGain", group), 21 + 5 * band, 0x40000},
                    {named("%sFreq", group), 20 + 5 * band, 0x30000},
                    {named("%sQ", group), 22 + 5 * band, 0x20000},
                    {named("%sBypass", group), 24 + 5 * band, 0x70000}});
    }
    // Sends take three tags each from 84 on: level, pre/post, enable. The second send has 87, 88
    // and 89.
    for (int32_t s = 0; s < 8; ++s) {
        const std::string group = numbered("FX Send%d", s + 1);
        g.faderSet(group, 8 + s, kMixer,
                   {{named("%sLevel", group), 84 + 3 * s, 0x10000},
                    {named("%sEnable", group), 86 + 3 * s, 0x70000},
                    {named("%sPre/Post", group), 85 + 3 * s, 0x70000}});
    }
    std::vector<Column> freqGain(8), bypassQ(8);
    for (int32_t band = 0; band < 4; ++band) {
        freqGain[size_t(2 * band)] = {20 + 5 * band, kSelected, kMixer, 0x30000};
        freqGain[size_t(2 * band + 1)] = {21 + 5 * band, kSelected, kMixer, 0x40000};
        bypassQ[size_t(2 * band)] = {24 + 5 * band, kSelected, kMixer, 0x70000};
        bypassQ[size_t(2 * band + 1)] = {22 + 5 * band, kSelected, kMixer, 0x20000};
    }
    g.selected("EQ's", 16, nullptr, {{"EQ'sFreq/Gain", freqGain}, {"EQ'sBypass/Q", bypassQ}});
    // Six sends are placed on eight dials, so these lists begin as null columns and dials 6 and 7
    // stay unused.
    std::vector<Column> level(8, kNullColumn), enable(8, kNullColumn), prePost(8, kNullColumn);
    for (int32_t d = 0; d < 6; ++d) {
        level[size_t(d)] = {84 + 3 * d, kSelected, kMixer, 0x10000};
        enable[size_t(d)] = {86 + 3 * d, kSelected, kMixer, 0x70000};
        prePost[size_t(d)] = {85 + 3 * d, kSelected, kMixer, 0x70000};
    }
    g.selected("FX Send", 17, nullptr, {{"FX SendLevel", level}, {"FX SendEnable", enable}, {"FX SendPre/Post", prePost}});
    for (int32_t k = 0; k < 2; ++k) {
        const std::string group = numbered("Send FX%d", k + 1);
        // The effects are addressed through channels 82 and 83 with parameter tags 2 to 15; tag 1
        // on the same channel is the group's target. Fixed channels like these rely on mapChannel
        // removing the shift.
        auto* effect = new PKestraneEffectPageGroup(group.c_str(), kOverviewCellLayout, 3, 2, g.page(25), kMixer,
                                                    82 + k, 2, 15, 4);
        effect->setTarget(1, kMixer, 82 + k);
        g.effect(effect, {{PKestraneRemote::kCardFXSendTag, kSelf, kRemote, 512}}, 0);
    }
    // One group per dynamics type; the type's dial chooses among them.
    for (int32_t t = 0; t < 6; ++t) {
        const std::string type = kDS2416DynamicsLayouts[t].name;
        // A type named "Compr" gives the group "DynCompr", which the "Dyn" key opens, and the page
        // "DynComprCompr". Changing a layout's name therefore changes what that key has to name.
        const std::string group = "Dyn" + type;
        const std::string page = group + type;
        // The group keeps a pointer into the layout table, whose first six entries must exist. All
        // six groups pass page value 19.
        auto* dynamics = new PKestraneDS2416DynamicsPageGroup(group.c_str(), kUniformCellLayout, 3, 2, g.page(19),
                                                              &kDS2416DynamicsLayouts[t]);
        b.addLayer(group.c_str());
        b.addLayer(page.c_str());
        for (int32_t dial = 0; dial < 8; ++dial)
            b.addDialEntries(page.c_str(), dial, kDial + dial, kSelf, kRemote, 0);
        dynamics->addPage(page.c_str());
        b.addPageGroup(dynamics);
    }
    b.setCurrentGroup(1);
}

} // namespace

// Shared by the ZOV mixer and card banks. The table is static, so the pointer stays valid and the
// caller must not free it; the count comes back through the parameter.
const PLedEntry* kestraneChannelLeds(int32_t& count)
{
    count = int32_t(std::size(kChannelLeds));
    return kChannelLeds;
}

// --- The mixer banks -----------------------------------------------------------------------

PKestraneZOVMixerBank::PKestraneZOVMixerBank(PKestraneRemote* remote, const char* name, int32_t pageSet,
                                             PKestraneChannelFilter* filter)
    : PKestraneRemoteBank(remote, remote ? remote->getControlMap() : nullptr), filter_(filter), pageSet_(pageSet)
{
    setName(name);
    // Without a remote the bank gets its name and filter but no entries, since the builders need
    // the remote for their page values.
    if (!remote)
        return;
    addStandardEntries(*this);
    if (!dynamic_cast<PKestraneMidiMixerBank*>(this))
        buildZovMixer(*this, remote, pageSet, false);
}

// The bank owns the filter handed to its constructor, so a filter must not be shared between
// banks. Deleting null is harmless, which covers a fader set bank that never found its mixer.
PKestraneZOVMixerBank::~PKestraneZOVMixerBank() { delete filter_; }

// Looks the mixer up by name on every call instead of keeping a pointer, and gives null when there
// is no studio.
PDevice* PKestraneZOVMixerBank::channelDevice() const
{
    PStudio* studio = PStudio::getStudio();
    return studio ? studio->findDeviceByName(kMixerDevice) : nullptr;
}

void PKestraneZOVMixerBank::countChannels() { channelCount_ = PKestraneChannelFilter::countPassing(filter_, channelDevice()); }

bool PKestraneZOVMixerBank::activate()
{
    // Counting comes before the base class activates, so that getChannelShiftRange already answers
    // with the current number of channels during activation.
    countChannels();
    return PKestraneRemoteBank::activate();
}

bool PKestraneZOVMixerBank::deactivate()
{
    // With a count of 0 an inactive bank reports a shift range of 0.
    channelCount_ = 0;
    return PKestraneRemoteBank::deactivate();
}

// How far the eight strips can move: 11 channels allow shifts from 0 to 3, and 8 or fewer allow
// none.
int32_t PKestraneZOVMixerBank::getChannelShiftRange() { return channelCount_ > 8 ? channelCount_ - 8 : 0; }

int32_t PKestraneZOVMixerBank::mapChannel(int32_t shiftedChannel, int32_t)
{
    // The position counts only channels that pass the filter, so strips show them without gaps. It
    // already includes the shift, which is why the second argument is not used.
    return PKestraneChannelFilter::passingChannel(filter_, channelDevice(), shiftedChannel);
}

const PLedEntry* PKestraneZOVMixerBank::getLedTable(int32_t& count) { return kestraneChannelLeds(count); }

// --- Fader Set -----------------------------------------------------------------------------

PKestraneZOVMixerSetBank::PKestraneZOVMixerSetBank(PKestraneRemote* remote)
    : PKestraneZOVMixerBank(remote, "Fader Set", 0, nullptr)
{
}

// Covers destruction while the bank is still active, when the selector has not been released by
// deactivate. The filter is left to the base class.
PKestraneZOVMixerSetBank::~PKestraneZOVMixerSetBank()
{
    if (selector_)
        selector_->release();
    if (set_) {
        // The bank must leave the set's dependents before giving up its reference, because the
        // release may destroy the set, and a remaining entry would point to a deleted bank.
        set_->removeDependent(this);
        set_->release();
    }
}

uint32_t PKestraneZOVMixerSetBank::readMask() const
{
    // Falls back to kAllChannels when there is no set, the set has no device or no attribute list
    // is returned.
    FAttributeList* attributes = set_ && set_->getDevice() ? set_->getAttributes(set_->getDevice(), false) : nullptr;
    int64_t mask = PKestraneChannelFilter::kAllChannels;
    if (attributes)
        attributes->getInt64(PTrackMixerAttributesSet::kFilterKey, mask);
    // The attribute is stored with 64 bits, but the filter works with the lower 32.
    return uint32_t(mask);
}

bool PKestraneZOVMixerSetBank::activate()
{
    // The set is looked up once and then kept across activations. If the mixer is missing, nothing
    // is stored and the next activation tries again.
    if (!set_) {
        PStudio* studio = PStudio::getStudio();
        if (auto* mixer = dynamic_cast<PTrackMixerDevice*>(studio ? studio->findDeviceByName(kMixerDevice) : nullptr))
            if (PTrackMixerAttributesSet* set = mixer->getAttributesSet(0)) {
                set_ = set;
                set_->retain();
                // From here on changes to the set reach update(), also between activations,
                // because deactivate does not undo this.
                set_->addDependent(this);
                // Created together with set_, so in this bank a filter exists exactly when a set
                // was found. The other methods test filter_ for that reason.
                filter_ = new PKestraneChannelFilter(int32_t(readMask()));
            }
    }
    // The assignment inside the condition is intended: it stores the preset value and retains it
    // only if there is one. Each activation takes its own reference, which deactivate returns.
    if (set_ && !selector_ && (selector_ = set_->getPresetValue()))
        selector_->retain();
    if (!filter_) {
        // Without a track mixer no channel passes.
        channelCount_ = 0;
        // Calls the remote bank's activate directly, passing over PKestraneZOVMixerBank::activate,
        // which would count channels with a null filter.
        return PKestraneRemoteBank::activate();
    }
    return PKestraneZOVMixerBank::activate();
}

bool PKestraneZOVMixerSetBank::deactivate()
{
    if (selector_)
        selector_->release();
    // Cleared so that the next activation fetches the preset value again and the destructor does
    // not release it twice.
    selector_ = nullptr;
    return PKestraneZOVMixerBank::deactivate();
}

int32_t PKestraneZOVMixerSetBank::mapChannel(int32_t shiftedChannel, int32_t shift)
{
    // Gives -1, no channel, until a filter exists.
    return filter_ ? PKestraneZOVMixerBank::mapChannel(shiftedChannel, shift) : -1;
}

void PKestraneZOVMixerSetBank::update(CmObject* sender, int32_t hint)
{
    // The test for a null sender is needed because set_ is null before the first successful
    // activation, and the two would compare equal.
    if (sender && sender == set_ && hint == 1) {
        // The order matters: the new mask must be in place before the channels are counted, and
        // the count must be right before deferChanged announces the change.
        if (filter_)
            filter_->mask = int32_t(readMask());
        countChannels();
        deferChanged(1);
    }
    PKestraneZOVMixerBank::update(sender, hint);
}

// --- Busses, MIDI, the card -----------------------------------------------------------------

PKestraneZOVBussesBank::PKestraneZOVBussesBank(PKestraneRemote* remote)
    : PKestraneRemoteBank(remote, remote ? remote->getControlMap() : nullptr)
{
    setName("Busses");
    if (!remote)
        return;
    // This bank does not derive from PKestraneZOVMixerBank, so it adds the shared entries itself.
    // They come first because buildBusses expects its device to be number 2.
    addStandardEntries(*this);
    buildBusses(*this);
}

PKestraneMidiMixerBank::PKestraneMidiMixerBank(PKestraneRemote* remote)
    : PKestraneZOVMixerBank(remote, "MIDI", 0, new PKestraneChannelFilter(16))
{
    if (remote)
        buildZovMixer(*this, remote, 0, true);
}

PDevice* PKestraneMidiMixerBank::channelDevice() const
{
    PStudio* studio = PStudio::getStudio();
    return studio ? studio->findDeviceByName(kMidiMixerDevice) : nullptr;
}

PKestraneDS2416Bank::PKestraneDS2416Bank(PKestraneRemote* remote, int32_t channels)
    : PKestraneRemoteBank(remote, remote ? remote->getControlMap() : nullptr), channelCount(channels)
{
    setName("DS2416");
    if (!remote)
        return;
    addStandardEntries(*this);
    buildCard(*this, remote);
}

// Turns a position that already includes the shift into a card channel. Low numbers come from
// strips and are mapped; higher ones are fixed channels such as the master, from which the shift
// is subtracted again.
int32_t PKestraneDS2416Bank::mapChannel(int32_t c, int32_t shift)
{
    if (channelCount == 24) {
        if (c < 20)
            return c;
        // On the smaller card, positions 20 to 23 are channels 40 to 43, so 21 becomes 41.
        if (c < 24)
            return c + 20;
        // With a shift of 8 the master's channel 48 arrives as 56 and leaves as 48 again.
        return c - shift;
    }
    return c < 48 ? c : c - shift;
}

const PLedEntry* PKestraneDS2416Bank::getLedTable(int32_t& count) { return kestraneChannelLeds(count); }

// The remote must not be null here, although the bank constructors accept that. The card may be
// null, and then its bank is left out.
void addKestraneBanks(PKestraneRemote* remote, PDevice* card)
{
    // Each bank gets a filter of its own, since it will delete it. The numbers are bit masks: -1
    // has all bits set, 2 is a single bit and 12 combines the bits 4 and 8.
    std::vector<PKestraneRemoteBank*> banks = {
        new PKestraneZOVMixerSetBank(remote),
        new PKestraneZOVMixerBank(remote, "Normal", 0, new PKestraneChannelFilter(-1)),
        new PKestraneZOVGroupBank(remote, "Groups", 1, new PKestraneChannelFilter(2)),
        new PKestraneZOVInstrBank(remote, "Instruments", 1, new PKestraneChannelFilter(12)),
        new PKestraneZOVBussesBank(remote),
        new PKestraneMidiMixerBank(remote),
    };
    // The card's bank works with two sizes only: more than 50 device channels select 48 strip
    // channels, anything else 24. mapChannel later depends on this number.
    if (card)
        banks.push_back(new PKestraneDS2416Bank(remote, card->getChannelCount() > 50 ? 48 : 24));
    for (PKestraneRemoteBank* bank : banks) {
        remote->addBank(bank);
        // Drops the reference from creation, leaving the bank to the remote. It has to follow
        // addBank, since releasing first could destroy the bank before it is added.
        bank->release();
    }
}

void registerKestraneBankClasses()
{
    registerClass<PKestraneZOVMixerBank>(PKestraneRemoteBank::classRecord(), nullptr);
    registerClass<PKestraneZOVMixerSetBank>(PKestraneZOVMixerBank::classRecord(), nullptr);
    registerClass<PKestraneZOVGroupBank>(PKestraneZOVMixerBank::classRecord(), nullptr);
    registerClass<PKestraneZOVInstrBank>(PKestraneZOVMixerBank::classRecord(), nullptr);
    registerClass<PKestraneZOVBussesBank>(PKestraneRemoteBank::classRecord(), nullptr);
    registerClass<PKestraneMidiMixerBank>(PKestraneRemoteBank::classRecord(), nullptr);
    registerClass<PKestraneDS2416Bank>(PKestraneRemoteBank::classRecord(), nullptr);
}

} // namespace lumetra
