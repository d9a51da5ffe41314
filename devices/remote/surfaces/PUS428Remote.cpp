/*
 * Drives a control surface with faders, encoders, keys and lights from one static table of
 * controls. The constructor copies the table into a control map and builds a set of banks on it,
 * each binding the controls to transport, mixer and the remote's own values, with layers that give
 * the same keys several meanings. Input enters through handleControl, output leaves through
 * sendControl, which remembers every light's state and sends only changes. The faders cannot move
 * by themselves, so compare mode shows on lights whether a fader stands below or above its value.
 * Layer choices are remembered as modes and selected again after a bank change. The remembered
 * light states have to be cleared whenever the surface's real state is unknown.
 */
#include "devices/remote/surfaces/PUS428Remote.h"

#include "devices/core/PStudio.h"
#include "devices/midi/PRemoteControl.h"
#include "devices/remote/PUniRemoteControlMap.h"
#include "devices/remote/surfaces/SurfaceText.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace lumetra {

namespace {

using Entry = PUniRemoteControlEntry;
using Value = PUniRemoteBankValueEntry;
using surface::fourCharCode;
using surface::numbered;

constexpr uint32_t kPush = Value::kPushButton;
constexpr uint32_t kToggle = Value::kToggle;
constexpr uint32_t kNotAutomated = Value::kNotAutomated;
constexpr uint32_t kIn = Entry::kReceive;
constexpr uint32_t kOut = Entry::kTransmit;
constexpr uint8_t kLightHeader[] = {0xF0, 0x4E, 0x00, 0x12};
// Sent by update when compare mode is entered; leaving the mode sends no counterpart.
constexpr uint8_t kCompareOn[] = {0xF0, 0x4E, 0x00, 0x12, 0x10, 0xF7};

// Devices of every bank.
constexpr int32_t kTransport = 0;
// These numbers are positions in a bank's device list, so they depend on the order of the
// addDevice calls in startBank.
constexpr int32_t kMixer = 1;
constexpr int32_t kSelf = 2;
constexpr int32_t kSelected = Value::kSelectedChannel;
constexpr int32_t kWhole = Value::kDeviceItself;

// One run yields count controls with consecutive addresses: {"Mute %d", 8, 0, kIn} becomes "Mute
// 1" at address 0 up to "Mute 8" at address 7. The order of the runs fixes the control indexes,
// and the faders must stay first, since handleControl and sendControl take the indexes below
// kFaderCount for faders.
struct Run {
    const char* format; // "%d" takes 1.. ; names without it stand alone
    int32_t count;
    int32_t address; // the first; the rest follow in step
    uint32_t flags;
};

// The surface's controls in map order; addresses above 127 are light codes (group in the
// high byte, the light in the low one, 0xFF for a group of one).
constexpr Run kRuns[] = {
    {"Fader %d", 8, 64, kIn | kOut},
    {"Fader Master", 1, 75, kIn},
    {"Encoder %d", 3, 72, kIn | Entry::kRelative},
    {"Encoder 4", 1, 77, kIn | Entry::kRelative},
    {"Data Wheel", 1, 96, kIn | Entry::kRelative},
    {"Mute %d", 8, 0, kIn},
    {"Solo", 1, 42, kIn},
    {"Select %d", 8, 32, kIn},
    {"Rec Enable", 1, 41, kIn},
    {"EQ Hi", 1, 44, kIn},
    {"EQ HiMid", 1, 45, kIn},
    {"EQ LoMid", 1, 46, kIn},
    {"EQ Lo", 1, 47, kIn},
    {"Aux %d", 4, 48, kIn},
    {"Assign", 1, 52, kIn},
    {"F%d", 3, 53, kIn},
    {"Null", 1, 40, kIn},
    {"Bank Left", 1, 16, kIn},
    {"Bank Right", 1, 17, kIn},
    {"Rewind", 1, 19, kIn},
    {"Forward", 1, 20, kIn},
    {"Stop", 1, 21, kIn},
    {"Play", 1, 22, kIn},
    {"Record", 1, 23, kIn},
    {"Locator %d", 2, 24, kIn},
    {"Locator Set", 1, 26, kIn},
    {"Rewind LED", 1, 0x113, kOut},
    {"Forward LED", 1, 0x114, kOut},
    {"Stop LED", 1, 0x115, kOut},
    {"Play LED", 1, 0x116, kOut},
    {"Record LED", 1, 0x117, kOut},
    {"Mute %d LED", 8, 0x200, kOut},
    {"Solo LED", 1, 0x6FF, kOut},
    {"Select %d LED", 8, 0x300, kOut},
    {"Rec %d LED", 8, 0x400, kOut},
    {"EQ Hi LED", 1, 0x9FF, kOut},
    {"EQ HiMid LED", 1, 0xAFF, kOut},
    {"EQ LoMid LED", 1, 0xBFF, kOut},
    {"EQ Lo LED", 1, 0xCFF, kOut},
    {"Aux %d LED", 4, 0xD00, kOut},
    {"Assign LED", 1, 0xFFF, kOut},
    {"F%d LED", 3, 0xE00, kOut},
    {"Null LED", 1, 0x5FF, kOut},
    {"Bank Left LED", 1, 0x7FF, kOut},
    {"Bank Right LED", 1, 0x8FF, kOut},
};

std::vector<Entry> buildTable()
{
    std::vector<Entry> rows;
    rows.reserve(PUS428Remote::kControlCount);
    for (const Run& run : kRuns)
        for (int32_t i = 0; i < run.count; ++i) {
            // Numbers in names start at 1 while addresses start at the run's own: the third "Mute
            // %d LED" is "Mute 3 LED" at 0x202.
            const std::string name = std::strchr(run.format, '%') ? numbered(run.format, i + 1) : run.format;
            rows.emplace_back(name.c_str(), 176, 15, uint16_t(run.address + i), 127, run.flags);
        }
    return rows;
}

const std::vector<Entry>& table()
{
    // Built on first use and then kept for the program's life, so references given out by tableRow
    // stay valid.
    static const std::vector<Entry> rows = buildTable();
    return rows;
}

// Plain controls use addresses up to 127 and light codes start at 0x113, so the address alone
// tells them apart.
bool isLight(const Entry* control) { return control && control->status == 176 && control->address > 127; }

// The name, category and command a function button is created with. The position counts: command
// "F4" of the "Set Locator" layer reaches index 3, which is "F1+Set".
struct FunctionDefault {
    const char* name;
    const char* category;
    const char* command;
};
constexpr FunctionDefault kFunctions[PUS428Remote::kFunctionCount] = {
    {"F1", "Devices", "Mixer"}, {"F2", "Edit", "Open"},   {"F3", "File", "Close"},
    {"F1+Set", "", ""},         {"F2+Set", "File", "Close"}, {"F3+Set", "", ""},
};

// Runs from the highest band down, whereas kBandLayers runs from the lowest up. Tables indexed by
// band, such as MixerTags::bands, go with kBandLayers; using this one there would swap the bands.
constexpr const char* kEqKeys[4] = {"EQ Hi", "EQ HiMid", "EQ LoMid", "EQ Lo"};
// Parallel to kEqKeys: selectLayer lights the key at the index of the selected group, so "Generic
// 4-6" lights "EQ HiMid LED".
constexpr const char* kGenericGroups[4] = {"Generic 1-3", "Generic 4-6", "Generic 7-9", "Generic 10-12"};
// Band b's layer, b = 0 the lowest.
constexpr const char* kBandLayers[4] = {"EQ Lo", "EQ LoMid", "EQ HiMid", "EQ Hi"};

// The parameters a bank's mixer part binds; the card's differ from the mixer's.
struct MixerTags {
    // Both tables below fill this struct by position, so a field added or moved here has to be
    // added or moved in each of them too.
    int32_t fader;
    int32_t selectLight;
    int32_t recLight;
    // kWhole where the master belongs to the mixer device itself, or a channel number, as the
    // card's 48.
    int32_t masterChannel;
    int32_t masterTag;
    int32_t pan;
    // The second index is the encoder, 0 to 2, and the first follows kBandLayers, lowest band
    // first. The tags need not ascend: the card's lowest band is 21, 20, 22.
    int32_t bands[4][3]; // per band: the three encoders
    int32_t auxLevel[4];
    int32_t mute;
    int32_t solo;
    uint32_t soloFlags;
    uint32_t recEnableFlags; // of the "Rec Enable" key's commands
    int32_t recEnableTag;    // the select keys' on "Rec Enable"
    uint32_t recEnableSelectFlags;
    int32_t bandOn[4];
    int32_t auxOn[4];
};

// Adds the band or send number to the code, so band("EQG0", 3) is the code of "EQG0" plus 3. The
// parameter's array type takes literals of exactly four characters; another length does not
// compile.
constexpr int32_t band(const char (&code)[5], int32_t b) { return fourCharCode(code) + b; }

constexpr MixerTags kZovTags = {
    1025,
    4000,
    4002,
    kWhole,
    5007,
    1026,
    {{band("EQG0", 0), band("EQF0", 0), band("EQQ0", 0)},
     {band("EQG0", 1), band("EQF0", 1), band("EQQ0", 1)},
     {band("EQG0", 2), band("EQF0", 2), band("EQQ0", 2)},
     {band("EQG0", 3), band("EQF0", 3), band("EQQ0", 3)}},
    {band("FXG0", 0), band("FXG0", 1), band("FXG0", 2), band("FXG0", 3)},
    1027,
    1028,
    kPush | kToggle | kNotAutomated,
    0,
    4002,
    kPush | kToggle | kNotAutomated,
    {band("EQO0", 0), band("EQO0", 1), band("EQO0", 2), band("EQO0", 3)},
    {band("FXO0", 0), band("FXO0", 1), band("FXO0", 2), band("FXO0", 3)},
};

constexpr MixerTags kCardTags = {
    0,     4000, 4000, 48, 0, 9, {{21, 20, 22}, {26, 25, 27}, {31, 30, 32}, {36, 35, 37}}, {84, 87, 96, 99}, 7, 8,
    kPush | kToggle | kNotAutomated, kPush, 4000, kPush, {24, 29, 34, 39}, {86, 89, 98, 101},
};

// Adds entries to a bank; an entry whose control or layer is unknown is dropped.
class BankBuilder {
public:
    // The bank is only borrowed; it must outlive the builder, and the caller keeps its own
    // reference.
    explicit BankBuilder(PUniRemoteBank* bank) : bank_(bank) {}
    void value(const char* control, const char* layer, int32_t tag, int32_t channel, int32_t device, uint32_t flags)
    {
        place(control, layer, new Value(-1, tag, channel, device, flags));
    }
    void command(const char* control, const char* layer, const char* action, uint32_t flags,
                 const char* category = PUS428Remote::kCategory)
    {
        place(control, layer, new PUniRemoteBankCommandEntry(-1, category, action, flags));
    }

private:
    void place(const char* control, const char* layer, PUniDescription* entry)
    {
        // Layers come into being with their first entry, so a bank's layer order is the order in
        // which the parts below first mention them. A null layer puts the entry on the bank
        // without a layer.
        if (layer && bank_->findLayer(layer) < 0)
            bank_->addLayer(layer);
        const bool placed = layer ? bank_->addEntryOnLayer(layer, control, entry) : bank_->addEntry(control, entry);
        // An entry that was placed belongs to the bank; one that was refused is still ours and
        // would leak.
        if (!placed)
            delete entry;
    }
    PUniRemoteBank* bank_;
};

void addTransportPart(BankBuilder& b)
{
    b.value("Rewind", nullptr, 4020, kWhole, kTransport, kNotAutomated);
    b.value("Forward", nullptr, 4019, kWhole, kTransport, kNotAutomated);
    b.value("Play", nullptr, 4017, kWhole, kTransport, kPush | kNotAutomated);
    b.value("Stop", nullptr, 4018, kWhole, kTransport, kPush | kNotAutomated);
    b.value("Record", nullptr, 4021, kWhole, kTransport, kPush | kToggle | kNotAutomated);
    const struct {
        const char* light;
        int32_t tag;
    } lights[] = {{"Rewind LED", 4020}, {"Forward LED", 4019}, {"Stop LED", 4018}, {"Play LED", 4017}, {"Record LED", 4021}};
    // The lights bind the same tags as their keys but without the push flags, because they only
    // show the state.
    for (const auto& light : lights)
        b.value(light.light, nullptr, light.tag, kWhole, kTransport, kNotAutomated);
    b.command("Locator 1", "Locator", "To Left Locator", kPush, "Transport");
    b.command("Locator 2", "Locator", "To Right Locator", kPush, "Transport");
    // The action is the name of the other layer, and the same key in "Set Locator" names
    // "Locator". The two layers thus lead to each other.
    b.command("Locator Set", "Locator", "Set Locator", 0);
    b.command("Locator 1", "Set Locator", "Set Left Locator", kPush, "Transport");
    b.command("Locator 2", "Set Locator", "Set Right Locator", kPush, "Transport");
    b.command("Locator Set", "Set Locator", "Locator", 0);
    for (int32_t f = 1; f <= 3; ++f) {
        b.command(numbered("F%d", f).c_str(), "Locator", numbered("F%d", f).c_str(), kPush);
        // With the second layer active, F1 to F3 send "F4" to "F6", which handleControl turns into
        // the function buttons at indexes 3 to 5.
        b.command(numbered("F%d", f).c_str(), "Set Locator", numbered("F%d", f + 3).c_str(), kPush);
    }
    b.command("Bank Left", nullptr, "Bank Decrement", kPush);
    b.command("Bank Right", nullptr, "Bank Increment", kPush);
}

// The mixer part; channels[i] is fader i's channel.
void addMixerPart(BankBuilder& b, const int32_t (&channels)[8], const MixerTags& t)
{
    // Channels come from the array and need not be consecutive: in the card bank "DS2416
    // 17-20,FX-Ret" fader 5 gets channel 40.
    for (int32_t i = 0; i < 8; ++i)
        b.value(numbered("Fader %d", i + 1).c_str(), nullptr, t.fader, channels[i], kMixer, 0);
    // Device kSelf is the remote, so key and light reach compare_ through queryParameterKind5, and
    // update sees the key's change.
    b.value("Null", nullptr, PUS428Remote::kCompareTag, kWhole, kSelf, kPush | kToggle);
    b.value("Null LED", nullptr, PUS428Remote::kCompareTag, kWhole, kSelf, kPush | kToggle);
    for (int32_t i = 0; i < 8; ++i) {
        // The select and rec lights have two uses. In "No Compare" they show the mixer's state, in
        // "Compare" the loop below binds them to below_ and above_.
        b.value(numbered("Select %d LED", i + 1).c_str(), "No Compare", t.selectLight, channels[i], kMixer, kNotAutomated);
        b.value(numbered("Rec %d LED", i + 1).c_str(), "No Compare", t.recLight, channels[i], kMixer, kNotAutomated);
    }
    for (int32_t i = 0; i < 8; ++i) {
        // Light "Select 3 LED" has i = 2 and so shows below_[2], the result for the third fader.
        b.value(numbered("Select %d LED", i + 1).c_str(), "Compare", PUS428Remote::kFirstBelowTag + i, kWhole, kSelf,
                kNotAutomated);
        b.value(numbered("Rec %d LED", i + 1).c_str(), "Compare", PUS428Remote::kFirstAboveTag + i, kWhole, kSelf,
                kNotAutomated);
    }
    b.value("Fader Master", nullptr, t.masterTag, t.masterChannel, kMixer, 0);
    b.value("Encoder 4", nullptr, t.pan, kSelected, kMixer, 0);
    // The loop variable hides the function band within the loop. Encoders 1 to 3 are bound once
    // per band, each time on that band's layer.
    for (int32_t band = 0; band < 4; ++band)
        for (int32_t e = 0; e < 3; ++e)
            b.value(numbered("Encoder %d", e + 1).c_str(), kBandLayers[band], t.bands[band][e], kSelected, kMixer, 0);
    b.value("Data Wheel", "Shuttle", 4026, kWhole, kTransport, 0);
    for (int32_t n = 1; n <= 4; ++n)
        b.command(numbered("Aux %d", n).c_str(), "Shuttle", numbered("Aux %d", n).c_str(), kPush);
    for (int32_t n = 1; n <= 4; ++n) {
        const std::string layer = numbered("Aux %d", n);
        b.value("Data Wheel", layer.c_str(), t.auxLevel[n - 1], kSelected, kMixer, 0);
        // Every Aux layer repeats all four keys: on layer "Aux 2" the key "Aux 2" leads back to
        // "Shuttle", while the other three lead straight to their own layers.
        for (int32_t m = 1; m <= 4; ++m)
            b.command(numbered("Aux %d", m).c_str(), layer.c_str(), m == n ? "Shuttle" : numbered("Aux %d", m).c_str(),
                      kPush);
    }
    for (int32_t i = 0; i < 8; ++i) {
        // The eight keys and their lights are bound twice, here to mute and on layer "Solo" to
        // solo, and the "Solo" key changes between the layers.
        b.value(numbered("Mute %d", i + 1).c_str(), "Mute", t.mute, channels[i], kMixer, kPush | kToggle);
        b.value(numbered("Mute %d LED", i + 1).c_str(), "Mute", t.mute, channels[i], kMixer, 0);
    }
    b.command("Solo", "Mute", "Solo", kPush);
    for (int32_t i = 0; i < 8; ++i) {
        b.value(numbered("Mute %d", i + 1).c_str(), "Solo", t.solo, channels[i], kMixer, t.soloFlags);
        b.value(numbered("Mute %d LED", i + 1).c_str(), "Solo", t.solo, channels[i], kMixer, 0);
    }
    b.command("Solo", "Solo", "Mute", kPush);
    // "Select" and "Rec Enable" share the select keys in the same way. Neither layer is kept in a
    // mode by selectLayer, unlike mute, EQ and aux.
    for (int32_t i = 0; i < 8; ++i)
        b.value(numbered("Select %d", i + 1).c_str(), "Select", 4000, channels[i], kMixer, kPush | kNotAutomated);
    b.command("Rec Enable", "Select", "Rec Enable", t.recEnableFlags);
    for (int32_t i = 0; i < 8; ++i)
        b.value(numbered("Select %d", i + 1).c_str(), "Rec Enable", t.recEnableTag, channels[i], kMixer,
                t.recEnableSelectFlags);
    b.command("Rec Enable", "Rec Enable", "Select", t.recEnableFlags);
    // On "No Assign" the EQ and Aux keys choose what the encoders and the data wheel edit, each
    // action being the name of a layer.
    for (const char* key : kEqKeys)
        b.command(key, "No Assign", key, kPush);
    for (int32_t n = 1; n <= 4; ++n)
        b.command(numbered("Aux %d", n).c_str(), "No Assign", numbered("Aux %d", n).c_str(), kPush);
    // Here the lights follow no parameter: selectLayer switches them itself to mark the chosen
    // layer. On "Assign" the same lights are bound to the on/off values.
    for (const char* key : kBandLayers)
        b.command((std::string(key) + " LED").c_str(), "No Assign", "Empty", 0);
    for (int32_t n = 1; n <= 4; ++n)
        b.command(numbered("Aux %d LED", n).c_str(), "No Assign", "Empty", 0);
    b.command("Assign", "No Assign", "Assign", kPush);
    // On "Assign" the same keys switch the bands and sends of the selected channel on and off
    // instead of choosing a layer.
    for (int32_t band = 0; band < 4; ++band)
        b.value(kBandLayers[band], "Assign", t.bandOn[band], kSelected, kMixer, kPush | kToggle);
    for (int32_t n = 0; n < 4; ++n)
        b.value(numbered("Aux %d", n + 1).c_str(), "Assign", t.auxOn[n], kSelected, kMixer, kPush | kToggle);
    for (int32_t band = 0; band < 4; ++band)
        b.value((std::string(kBandLayers[band]) + " LED").c_str(), "Assign", t.bandOn[band], kSelected, kMixer, 0);
    for (int32_t n = 0; n < 4; ++n)
        b.value(numbered("Aux %d LED", n + 1).c_str(), "Assign", t.auxOn[n], kSelected, kMixer, 0);
    b.command("Assign", "Assign", "No Assign", kPush);
}

// Every bank's devices (transport, mixer, the remote itself) and locator layers.
template <class Bank>
Bank* startBank(const char* mixer, Bank* bank)
{
    // The order of these three calls gives the devices their numbers 0, 1 and 2, which kTransport,
    // kMixer and kSelf rely on.
    bank->addDevice("Transport");
    bank->addDevice(mixer);
    bank->addDevice(PUS428Remote::kDeviceClass);
    bank->addLayer("Locator");
    bank->addLayer("Set Locator");
    return bank;
}

} // namespace

CmObject* PUS428RemoteZOVBank::clone() const
{
    // The map, the name and firstChannel go in through the constructor; the entries follow
    // separately.
    auto* copy = new PUS428RemoteZOVBank(getControlMap(), getName().text(), firstChannel);
    copyEntriesInto(*copy);
    return copy;
}

// The index is not checked and has to lie between 0 and kControlCount - 1.
const PUniRemoteControlEntry& PUS428Remote::tableRow(int32_t index) { return table()[size_t(index)]; }

PUS428Remote::PUS428Remote() : PUniRemote(kDeviceClass)
{
    setActionCategory(kCategory);
    compare_.setType(UValue::kTypeOnOff);
    for (int32_t i = 0; i < kFaderCount; ++i) {
        below_[size_t(i)].setType(UValue::kTypeOnOff);
        above_[size_t(i)].setType(UValue::kTypeOnOff);
    }
    auto* map = new PUniRemoteControlMap(kDeviceClass);
    // Each remote's map gets its own copies, since the static table is shared by all remotes and
    // constant.
    for (const Entry& row : table())
        map->addControl(new Entry(row));
    // Has to come before buildBanks, which reads the map back and gives it to each bank.
    setControlMap(map);
    buildBanks();
    for (int32_t n = 0; n < kFunctionCount; ++n) {
        // The pointer stored here keeps a reference of its own, which the destructor releases.
        functions_[size_t(n)] = new PRemoteCommandButton(kFunctions[n].name, kFunctions[n].category, kFunctions[n].command);
        addCommandButton(functions_[size_t(n)]);
    }
}

PUS428Remote::~PUS428Remote()
{
    // Goes first, while the values and lights_ still exist. Within a destructor the call resolves
    // to this class's version, which darkens the surface if it is active.
    deactivatePorts(false);
    // Without an owner the values no longer report to this remote while it is being taken apart.
    compare_.setOwner(nullptr, 0);
    for (int32_t i = 0; i < kFaderCount; ++i) {
        below_[size_t(i)].setOwner(nullptr, 0);
        above_[size_t(i)].setOwner(nullptr, 0);
        memory_[size_t(i)].setOwner(nullptr, 0);
    }
    for (PRemoteCommandButton* button : functions_)
        button->release();
}

void PUS428Remote::buildBanks()
{
    PUniRemoteControlMap* map = getControlMap();
    const struct {
        const char* format;
        int32_t banks;
        int32_t first;
    } kinds[] = {{"ZOV Mixer %d-%d", 12, 0}, {"ZOV Group %d-%d", 2, 96}, {"ZOV Instr %d-%d", 8, 112}};
    // Twelve, two and eight banks make 22, covering channels 0 to 95, 96 to 111 and 112 to 175
    // without gaps.
    for (const auto& kind : kinds)
        for (int32_t k = 0; k < kind.banks; ++k) {
            char name[32];
            // Names count from 1 within each kind while channels run on: the second group bank is
            // "ZOV Group 9-16" and starts at channel 96 + 8 = 104.
            std::snprintf(name, sizeof name, kind.format, int(8 * k + 1), int(8 * k + 8));
            const int32_t first = kind.first + 8 * k;
            auto* bank = startBank("ZOV Mixer", new PUS428RemoteZOVBank(map, name, first));
            BankBuilder builder(bank);
            addTransportPart(builder);
            int32_t channels[8];
            for (int32_t i = 0; i < 8; ++i)
                channels[i] = first + i;
            addMixerPart(builder, channels, kZovTags);
            addBank(bank);
            // The bank was handed to addBank, so the reference from its creation is given up here.
            bank->release();
        }
    // The card is looked for once, by its exact name; without it there are no card banks.
    PStudio* studio = PStudio::getStudio();
    PDevice* card = studio ? studio->findDeviceByName(kCardDevice) : nullptr;
    if (!card)
        return;
    struct CardBank {
        const char* name;
        int32_t channels[8];
    };
    static const CardBank kSmall[] = {{"DS2416 1-8", {0, 1, 2, 3, 4, 5, 6, 7}},
                                      {"DS2416 9-16", {8, 9, 10, 11, 12, 13, 14, 15}},
                                      {"DS2416 17-20,FX-Ret", {16, 17, 18, 19, 40, 41, 42, 43}}};
    static const CardBank kLarge[] = {{"DS2416 1-8", {0, 1, 2, 3, 4, 5, 6, 7}},
                                      {"DS2416 9-16", {8, 9, 10, 11, 12, 13, 14, 15}},
                                      {"DS2416 17-24", {16, 17, 18, 19, 20, 21, 22, 23}},
                                      {"DS2416 25-32", {24, 25, 26, 27, 28, 29, 30, 31}},
                                      {"DS2416 33-40", {32, 33, 34, 35, 36, 37, 38, 39}},
                                      {"DS2416 FX-Ret", {40, 41, 42, 43, 44, 45, 46, 47}}};
    // The channel count chooses the layout: six banks that reach channel 47, or three, the last of
    // which joins channels 16 to 19 with 40 to 43.
    const bool large = card->getChannelCount() >= kLargeCardChannels;
    const CardBank* banks = large ? kLarge : kSmall;
    const int32_t count = large ? 6 : 3;
    for (int32_t k = 0; k < count; ++k) {
        // The card's name also serves as the name of the mixer device, so kMixer means the card in
        // these banks.
        auto* bank = startBank(kCardDevice, new PUS428RemoteBank(map, banks[k].name));
        BankBuilder builder(bank);
        addTransportPart(builder);
        addMixerPart(builder, banks[k].channels, kCardTags);
        addBank(bank);
        bank->release();
    }
}

PRemoteCommandButton* PUS428Remote::getFunctionCommand(int32_t index) const
{
    return index >= 0 && index < kFunctionCount ? functions_[size_t(index)] : nullptr;
}

bool PUS428Remote::isLightOn(int32_t index) const
{
    return index >= 0 && index < kControlCount && lights_[size_t(index)];
}

// Makes the remote's own values reachable by tag, so bank entries on device kSelf can bind them
// like any parameter. The offset within a range is the fader's index: kFirstAboveTag + 5 gives
// above_[5]. Other tags go to the base class.
UValue* PUS428Remote::queryParameterKind5(int32_t tag)
{
    if (tag == kCompareTag)
        return &compare_;
    if (tag >= kFirstBelowTag && tag < kFirstBelowTag + kFaderCount)
        return &below_[size_t(tag - kFirstBelowTag)];
    if (tag >= kFirstAboveTag && tag < kFirstAboveTag + kFaderCount)
        return &above_[size_t(tag - kFirstAboveTag)];
    if (tag >= kFirstMemoryTag && tag < kFirstMemoryTag + kFaderCount)
        return &memory_[size_t(tag - kFirstMemoryTag)];
    return PUniRemote::queryParameterKind5(tag);
}

UView* PUS428Remote::createView(int32_t kind)
{
    // The setup page is taken from PRemote directly, passing over PUniRemote's version.
    return kind == kSetupPageKind ? PRemote::createView(kind) : PUniRemote::createView(kind);
}

// --- Lights ------------------------------------------------------------------------------

void PUS428Remote::sendLight(int32_t address, bool on)
{
    // Exactly the longest message: four header bytes, group, light, state and end. A longer header
    // or another field needs a larger buffer.
    uint8_t bytes[8];
    int32_t length = 0;
    for (uint8_t b : kLightHeader)
        bytes[length++] = b;
    bytes[length++] = uint8_t((address >> 8) & 0x7F);
    // A low byte of 0xFF marks a group with a single light, and the light byte is left out.
    // Switching on 0x203 sends F0 4E 00 12 02 03 7F F7, while 0x6FF sends F0 4E 00 12 06 7F F7.
    if ((address & 0xFF) != 0xFF)
        bytes[length++] = uint8_t(address & 0x7F);
    bytes[length++] = on ? 0x7F : 0x00;
    bytes[length++] = 0xF7;
    sendSysex(bytes, length);
}

void PUS428Remote::setLight(const char* name, bool on)
{
    PUniRemoteControlMap* map = getControlMap();
    const int32_t index = map ? map->findControlByName(name) : -1;
    // Goes through sendControl so that lights_ stays right and repeats are dropped. A name the map
    // does not know is ignored.
    if (index >= 0)
        sendControl(map->getControl(index), index, on ? 127 : 0);
}

void PUS428Remote::sendControl(PUniRemoteControlEntry* control, int32_t index, uint32_t value)
{
    if (!control)
        return;
    // Tested before the lights and before the base class: a fader's value is stored and nothing is
    // sent.
    if (index >= 0 && index < kFaderCount) {
        // The faders have no motors: what the value is, compare mode measures against.
        memory_[size_t(index)].setValue(int32_t(value));
        return;
    }
    if (isLight(control)) {
        const bool on = value != 0;
        // A light already in the wanted state is not sent again. This holds only while lights_
        // matches the surface, so each place where the match is lost has to clear the array.
        if (index < 0 || index >= kControlCount || lights_[size_t(index)] == on)
            return;
        lights_[size_t(index)] = on;
        sendLight(control->address, on);
        return;
    }
    PUniRemote::sendControl(control, index, value);
}

// --- Input -------------------------------------------------------------------------------

void PUS428Remote::handleControl(int32_t index, uint32_t value)
{
    if (index >= 0 && index < kFaderCount) {
        // In compare mode this block is skipped, so moving a fader leaves its parameter alone and
        // only updates the two comparisons.
        if (!compare_.getValue()) {
            // The fader now stands where its value is: that is what compare mode measures
            // against later, not the value last sent before the move.
            PUniRemote::handleControl(index, value);
            // A fader without a bound value leaves the memory as it was.
            if (getBoundValue(index))
                memory_[size_t(index)].setValue(int32_t(getSentValue(index)));
        }
        const int32_t m = memory_[size_t(index)].getValue();
        // Both comparisons include equality: with 64 remembered, a fader at 50 sets below only, at
        // 90 above only, and at 64 both, which marks the matching position.
        below_[size_t(index)].setValue(m >= int32_t(value) ? 1 : 0);
        above_[size_t(index)].setValue(int32_t(value) >= m ? 1 : 0);
        return;
    }
    // The master has no memory to compare with, so its movements are dropped while comparing.
    if (index == kMasterFader && compare_.getValue())
        return;
    PUniRemoteBank* bank = getCurrentBank();
    if (auto* command = bank ? dynamic_cast<PUniRemoteBankCommandEntry*>(bank->getEntry(index, -1)) : nullptr) {
        // Only push button commands have a release. Value 0 skips the function handling then and
        // goes on to the base class.
        const bool release = value == 0 && (command->flags & PUniRemoteBankCommandEntry::kPushButton);
        const char* name = command->action.text();
        if (!release && command->category.compare(CmStr(kCategory)) == 0 && name[0] == 'F') {
            char* end = nullptr;
            const long n = std::strtol(name + 1, &end, 10);
            // Accepts an F followed by a number and nothing else, from 1 to kFunctionCount. "F5"
            // presses the button at index 4; anything else starting with F is left to the base
            // class.
            if (end != name + 1 && *end == 0 && n >= 1 && n <= kFunctionCount) {
                // An unassigned function does nothing.
                PRemoteCommandButton* function = functions_[size_t(n - 1)];
                if (*function->getCategory() && *function->getCommand())
                    function->press(true);
                // Returns for an empty function as well, so the base class never gets the press of
                // a function command.
                return;
            }
        }
    }
    PUniRemote::handleControl(index, value);
}

// --- Modes -------------------------------------------------------------------------------

void PUS428Remote::update(CmObject* sender, int32_t hint)
{
    // compareActive_ records which layer was last selected, and the layer changes only when it
    // disagrees with the value. selectBank makes use of this to force a new selection.
    if (sender == &compare_ && hint == UValue::kHintChanged) {
        if (compare_.getValue() == 0 && compareActive_) {
            selectLayer("No Compare");
            compareActive_ = false;
        } else if (compare_.getValue() != 0 && !compareActive_) {
            selectLayer("Compare");
            compareActive_ = true;
            sendSysex(kCompareOn, int32_t(sizeof kCompareOn));
        }
    }
    PUniRemote::update(sender, hint);
}

bool PUS428Remote::selectLayer(const char* name)
{
    // The lights and the mode change only after the base class has accepted the layer; a refused
    // name leaves both as they were.
    if (!PUniRemote::selectLayer(name))
        return false;
    const std::string layer = name ? name : "";
    auto contains = [&layer](const char* part) { return layer.find(part) != std::string::npos; };
    if (contains("EQ")) {
        // Compares whole names, since "EQ Hi" is also the beginning of "EQ HiMid" and a partial
        // match would light both.
        for (const char* key : kEqKeys)
            setLight((std::string(key) + " LED").c_str(), layer == key);
        eqMode_ = name;
    } else if (contains("Aux") || layer == "Shuttle") {
        // "Shuttle" belongs to this group as the state with no send chosen: it equals none of the
        // four names, so all the Aux lights go out.
        for (int32_t n = 1; n <= 4; ++n)
            setLight(numbered("Aux %d LED", n).c_str(), layer == numbered("Aux %d", n));
        auxMode_ = name;
    } else if (layer == "Mute" || layer == "Solo") {
        setLight("Solo LED", layer == "Solo");
        muteMode_ = name;
    } else if (contains("Assign")) {
        // The partial match also lets "No Assign" in, for which the light goes out.
        setLight("Assign LED", layer == "Assign");
        if (layer == "No Assign") {
            // Copies: each selection below sets its mode again.
            const std::string eq = eqMode_.text();
            const std::string aux = auxMode_.text();
            // While "Assign" was active the lights showed on/off values. Selecting both modes
            // again puts the marks for the chosen EQ and aux layers back.
            selectLayer(eq.c_str());
            selectLayer(aux.c_str());
        }
    } else if (contains("Generic")) {
        for (int32_t k = 0; k < 4; ++k)
            setLight((std::string(kEqKeys[k]) + " LED").c_str(), layer == kGenericGroups[k]);
        eqMode_ = name;
    }
    return true;
}

void PUS428Remote::selectBank(int32_t index)
{
    // The new bank has to be current first, because the layers selected below are looked up in it.
    PUniRemote::selectBank(index);
    for (CmStr* mode : {&muteMode_, &eqMode_, &auxMode_}) {
        // A copy, because selectLayer assigns to the very mode this text comes from.
        const std::string name = mode->text();
        selectLayer(name.c_str());
    }
    // Compare mode again in the new bank: the value's change selects its layer.
    if (compareActive_) {
        // Set to the opposite of the real state on purpose, so that update finds a difference and
        // selects the layer in the new bank. In compare mode this also sends kCompareOn again.
        compareActive_ = false;
        compare_.changeValue(1);
    } else {
        compareActive_ = true;
        compare_.changeValue(0);
    }
    const int32_t current = getBankValue() ? getBankValue()->getValue() : 0;
    // Each light shows that there is a bank on that side: at bank 0 the left one is dark, at the
    // highest the right one. Without a bank value the left is dark and the right lit.
    setLight("Bank Left LED", current != 0);
    setLight("Bank Right LED", !getBankValue() || current != getBankValue()->getMax());
}

// --- Connection --------------------------------------------------------------------------

bool PUS428Remote::activatePorts()
{
    // A new connection: whatever the surface shows, each light that is on is sent once.
    lights_.fill(false);
    // The values get their owner and tags before the base class opens the ports, so a change made
    // during that call already reaches this remote.
    compare_.setOwner(this, kCompareTag);
    for (int32_t i = 0; i < kFaderCount; ++i) {
        below_[size_t(i)].setOwner(this, kFirstBelowTag + i);
        above_[size_t(i)].setOwner(this, kFirstAboveTag + i);
        memory_[size_t(i)].setOwner(this, kFirstMemoryTag + i);
        // Matches the range of the fader positions that handleControl compares with it.
        memory_[size_t(i)].setMax(127);
    }
    return PUniRemote::activatePorts();
}

bool PUS428Remote::reset(bool flag)
{
    // The ports open again (the setup's Apply): the surface may show anything.
    lights_.fill(false);
    // Runs after the clearing, since a light set during this call would otherwise be dropped as a
    // repeat.
    return PUniRemote::reset(flag);
}

bool PUS428Remote::deactivatePorts(bool flag)
{
    // Has to happen before the base class closes the ports. sendLight is called directly, past the
    // check in sendControl, so lights remembered as off get their message too.
    if (isActive()) {
        for (int32_t i = 0; i < kControlCount; ++i) {
            const Entry& row = tableRow(i);
            if (row.flags & kOut)
                sendLight(row.address, false);
        }
        // The surface is dark now: a reconnect lights again whatever is on.
        lights_.fill(false);
    }
    return PUniRemote::deactivatePorts(flag);
}

// --- Registration ------------------------------------------------------------------------

namespace {

// The factory needs no context, so its argument stays unnamed.
CmObject* makeUS428Remote(CmObject*) { return new PUS428Remote; }

bool registerUS428Component()
{
    // Enters the remote as a device class under its own name, with any number of instances
    // allowed.
    FComponentManager::registerComponent("Device Class", PUS428Remote::kDeviceClass, FComponent::kAnyNumber,
                                         &makeUS428Remote);
    return true;
}

} // namespace

void registerUS428RemoteClasses()
{
    // Base before derived: PUS428RemoteZOVBank is registered with the record of PUS428RemoteBank
    // as its parent.
    registerClass<PUS428RemoteBank>(FShared::classRecord(), &createDefaultInstance<PUS428RemoteBank>);
    registerClass<PUS428RemoteZOVBank>(PUS428RemoteBank::classRecord(), &createDefaultInstance<PUS428RemoteZOVBank>);
    registerClass<PUS428Remote>(PUniRemote::classRecord(), &createDefaultInstance<PUS428Remote>);
}

// Only fills the terminator's place; it reports success and touches nothing.
bool nothingToShutDown() { return true; }

void registerUS428RemoteHooks()
{
    // Both objects are local statics, so they are made on the first call and further calls
    // register nothing again.
    static FInitializer start(&registerUS428Component, "PUS428Remote");
    static FTerminator stop(&nothingToShutDown, "PUS428Remote");
}

} // namespace lumetra
