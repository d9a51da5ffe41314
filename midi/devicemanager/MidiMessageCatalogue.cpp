/*
 * Keeps one shared list of ready-made filters for the program change, the controllers and their
 * 14-bit pairs, and hands them out by index or by role. build fills the list over a set of shared
 * slots and clear gives the filters back; two program-scope hooks set up by
 * registerMidiMessageCatalogue call them. The slots live apart from the list and outlast it. The
 * filter getters return borrowed pointers, so before build and after clear they give null.
 */
#include "midi/devicemanager/MidiMessageCatalogue.h"

#include <cstdio>
#include <vector>

#include "foundation/object/FInitializer.h"
#include "midi/devicemanager/MidiMessageFilter.h"
#include "foundation/text/UTranslator.h"

namespace lumetra {

namespace midi_catalogue {

namespace {

// Members are initialised in the order they are declared: fourteenBit is built from
// controllerValue and both alias values from fourteenBit, so none may move above what it uses.
struct Slots {
    MidiSimpleValue* channel = new MidiSimpleValue(4, 4, 0, 0, 0);
    MidiSimpleValue* controllerNumber = new MidiSimpleValue(7, 7, 0, 8, 1);
    MidiSimpleValue* controllerValue = new MidiSimpleValue(7, 7, kMidiMainValue, 9, 2);
    MidiSimpleValue* program = new MidiSimpleValue(7, 7, kMidiMainValue, 5, 1);
    MidiCombinedValue* fourteenBit = new MidiCombinedValue(kMidiMainValue, 10, controllerValue, controllerValue);
    MidiAliasValue* parameterNumber = new MidiAliasValue(0, fourteenBit, true);
    MidiAliasValue* dataValue = new MidiAliasValue(kMidiMainValue, fourteenBit, false);
};

// Made once and never destroyed: known messages and filters refer to them for ever.
Slots& slots()
{
    static Slots* shared = new Slots;
    return *shared;
}

// Two kinds of pointer live here. entries holds one counted reference per filter, and so do the
// five simple and combined fields; controllers and bankSelect14 only point at filters that entries
// already holds. clear relies on this split.
struct Catalogue {
    std::vector<MidiStandardMessageFilter*> entries;
    MidiSimpleMessageFilter* programChange = nullptr;
    MidiSimpleMessageFilter* controlChange = nullptr;
    MidiCombinedMessageFilter* dataEntry = nullptr;
    MidiCombinedMessageFilter* nrpnNumber = nullptr;
    MidiCombinedMessageFilter* rpnNumber = nullptr;
    MidiStandardMessageFilter* controllers[128] = {};
    MidiStandardMessageFilter* bankSelect14 = nullptr;
};

Catalogue& catalogue()
{
    static Catalogue* shared = new Catalogue;
    return *shared;
}

// Null means the number has no name here, not that it has no filter: 3 gives null, passes
// hasFilter, and build then calls it "CC: 3".
const char* controllerName(int32_t number)
{
    switch (number) {
    case 0: return "CC: BankSelect MSB";
    case 1: return "CC: Modulation";
    case 2: return "CC: Breath";
    case 4: return "CC: Foot";
    case 5: return "CC: Portamento Time";
    case 6: return "CC: DataEntry MSB";
    case 7: return "CC: Main Volume";
    case 8: return "CC: Balance";
    case 10: return "CC: Pan";
    case 11: return "CC: Expression";
    case 16: return "CC: Gen Purp 1";
    case 17: return "CC: Gen Purp 2";
    case 18: return "CC: Gen Purp 3";
    case 19: return "CC: Gen Purp 4";
    case 32: return "CC: BankSelect LSB";
    case 33: return "CC: Modulation LSB";
    case 34: return "CC: Breath LSB";
    case 36: return "CC: Foot LSB";
    case 37: return "CC: Porta LSB";
    case 38: return "CC: DataEntry LSB";
    case 39: return "CC: Main Volume LSB";
    case 40: return "CC: Balance LSB";
    case 42: return "CC: Pan LSB";
    case 43: return "CC: Expr LSB";
    case 64: return "CC: Hold 1";
    case 65: return "CC: Portamento";
    case 66: return "CC: Sostenuto";
    case 67: return "CC: Soft Pedal";
    case 68: return "CC: Legato FS";
    case 69: return "CC: Hold 2";
    case 71: return "CC: Harmonic Content";
    case 72: return "CC: Release Time";
    case 73: return "CC: Attack Time";
    case 74: return "CC: Brightness";
    case 80: return "CC: Gen Purp 5";
    case 81: return "CC: Gen Purp 6";
    case 82: return "CC: Gen Purp 7";
    case 83: return "CC: Gen Purp 8";
    case 84: return "CC: Portamento Control";
    case 91: return "CC: FX1 Reverb Send";
    case 92: return "CC: FX2 Send";
    case 93: return "CC: FX3 Chorus Send";
    case 94: return "CC: FX4 Variation Send";
    case 95: return "CC: FX5 Send";
    case 96: return "CC: Data Increment";
    case 97: return "CC: Data Decrement";
    case 98: return "CC: NRPN LSB";
    case 99: return "CC: NRPN MSB";
    case 100: return "CC: RPN LSB";
    case 101: return "CC: RPN MSB";
    case 120: return "CCMode: All Sound Off";
    case 121: return "CCMode: Reset All Controllers";
    case 123: return "CCMode: All Notes Off";
    case 124: return "CCMode: OMNI Off";
    case 125: return "CCMode: OMNI On";
    case 126: return "CCMode: MONO";
    case 127: return "CCMode: POLY";
    default: return nullptr;
    }
}

// Leaves out 21 of the 128 numbers: 9, 70, 122 and the 18 from 102 to 119. The numbers build pairs
// up later must pass, or a pair would get a null filter.
bool hasFilter(int32_t number) { return !(number == 9 || number == 70 || (number >= 102 && number <= 119) || number == 122); }

void add(MidiStandardMessageFilter* filter) { catalogue().entries.push_back(filter); }

MidiCombinedMessageFilter* fourteenBitPair(int32_t type, MidiMessageFilter* first, MidiMessageFilter* second)
{
    auto* combined = new MidiCombinedMessageFilter(type, first, second);
    combined->addValue(slots().fourteenBit);
    return combined;
}

// Uses up the caller's reference: the standard filter retains the filter first, and only then is
// it released. A caller that still needs the filter retains it beforehand, as build does for the
// program change.
MidiStandardMessageFilter* standardOver(MidiMessageFilter* filter, const char* name)
{
    auto* standard = new MidiStandardMessageFilter(filter, tr(name), -1);
    filter->release();
    return standard;
}

void releaseField(auto*& filter)
{
    if (filter)
        filter->release();
    filter = nullptr;
}

} // namespace

void build()
{
    Catalogue& c = catalogue();
    if (!c.entries.empty())
        return;
    Slots& s = slots();

    // Value and mask per byte: a status byte with high nibble 0xC and the low nibble left open,
    // then a data byte that needs only its top bit clear.
    const MidiPatternEntry program[] = {{0xC0, 0xF0}, {0x00, 0x80}};
    c.programChange = new MidiSimpleMessageFilter(program, 2);
    c.programChange->addValue(s.channel);
    c.programChange->addValue(s.program);
    c.programChange->retain(); // the list's standard filter holds one, the catalogue another
    add(standardOver(c.programChange, "Program Change"));

    const MidiPatternEntry control[] = {{0xB0, 0xF0}, {0x00, 0x80}, {0x00, 0x80}};
    // This template gets no entry of its own. The controller filters are made from clones of it,
    // so its slots must be added before the loop.
    c.controlChange = new MidiSimpleMessageFilter(control, 3);
    c.controlChange->addValue(s.channel);
    c.controlChange->addValue(s.controllerNumber);
    c.controlChange->addValue(s.controllerValue);

    // 107 numbers pass and follow the program change at positions 1 to 107. Skipped ones leave no
    // gap: controller 8 sits at 9 and controller 10 at 10.
    for (int32_t number = 0; number < 128; ++number) {
        if (!hasFilter(number))
            continue;
        char numbered[16];
        const char* name = controllerName(number);
        if (!name) {
            std::snprintf(numbered, sizeof numbered, "CC: %d", int(number));
            name = numbered;
        }
        const int32_t tag = number == 7 ? kVolumeTag : number == 10 ? kPanTag : -1;
        auto* filter = new MidiStandardMessageFilter(c.controlChange, tr(name),
                                                     s.controllerNumber, number, tag);
        c.controllers[number] = filter;
        add(filter);
    }

    // Type 0 sets no condition on which half comes first or on the gap between them. The two
    // arrangements become entries 108 and 109.
    c.bankSelect14 = standardOver(fourteenBitPair(0, c.controllers[0], c.controllers[32]), "Bank Select 14 Bit");
    add(c.bankSelect14);
    add(standardOver(fourteenBitPair(0, c.controllers[32], c.controllers[0]), "Bank Select 14 Bit MSB-LSB Swapped"));

    // Building blocks for the pairs below, without entries of their own; the catalogue keeps the
    // reference fourteenBitPair returns.
    c.dataEntry = fourteenBitPair(0, c.controllers[6], c.controllers[38]);
    c.nrpnNumber = fourteenBitPair(0, c.controllers[99], c.controllers[98]);
    c.rpnNumber = fourteenBitPair(0, c.controllers[101], c.controllers[100]);

    // The data entry must start after the parameter number in the buffer. The two pairs share one
    // dataEntry filter and end the list as entries 110 and 111.
    auto parameterPair = [&](MidiCombinedMessageFilter* number, const char* name) {
        auto* pair = new MidiCombinedMessageFilter(MidiCombinedMessageFilter::kSecondAfterFirst, number, c.dataEntry);
        pair->addValue(s.parameterNumber);
        pair->addValue(s.dataValue);
        add(standardOver(pair, name));
    };
    parameterPair(c.nrpnNumber, "NRPN + Data Entry 14 Bit");
    parameterPair(c.rpnNumber, "RPN + Data Entry 14 Bit");
}

// controllers and bankSelect14 own nothing, so they are nulled without a release; releasing them
// too would count the same filters down twice. The slots stay, and the emptied list lets build run
// again.
void clear()
{
    Catalogue& c = catalogue();
    for (MidiStandardMessageFilter* entry : c.entries)
        entry->release();
    c.entries.clear();
    for (auto*& controller : c.controllers)
        controller = nullptr;
    c.bankSelect14 = nullptr;
    releaseField(c.programChange);
    releaseField(c.controlChange);
    releaseField(c.dataEntry);
    releaseField(c.nrpnNumber);
    releaseField(c.rpnNumber);
}

int32_t getCount() { return int32_t(catalogue().entries.size()); }

MidiStandardMessageFilter* getEntry(int32_t index)
{
    const auto& entries = catalogue().entries;
    return index >= 0 && index < int32_t(entries.size()) ? entries[size_t(index)] : nullptr;
}

// The test also guards the array index, since no number outside 0 to 127 gets through.
MidiStandardMessageFilter* getController(int32_t number)
{
    if (number != 0 && number != 7 && number != 10 && number != 32)
        return nullptr;
    return catalogue().controllers[number];
}

MidiStandardMessageFilter* getBankSelect14() { return catalogue().bankSelect14; }
MidiSimpleMessageFilter* getProgramChangeFilter() { return catalogue().programChange; }
MidiSimpleMessageFilter* getControlChangeFilter() { return catalogue().controlChange; }

// The slot getters create the slots on first use, so they work before build and return the same
// objects after clear.
MidiSimpleValue* channelSlot() { return slots().channel; }
MidiSimpleValue* controllerNumberSlot() { return slots().controllerNumber; }
MidiSimpleValue* controllerValueSlot() { return slots().controllerValue; }
MidiSimpleValue* programSlot() { return slots().program; }
MidiValue* fourteenBitSlot() { return slots().fourteenBit; }
MidiValue* parameterNumberSlot() { return slots().parameterNumber; }
MidiValue* dataValueSlot() { return slots().dataValue; }

} // namespace midi_catalogue

namespace {

bool buildCatalogue()
{
    midi_catalogue::build();
    return true;
}

bool clearCatalogue()
{
    midi_catalogue::clear();
    return true;
}


} // namespace

// The hooks are function statics, so a second call does not construct them again.
void registerMidiMessageCatalogue()
{
    // Before the device manager's hook, which registers its entries.
    static FInitializer catalogueHook(&buildCatalogue, "MidiSimpleMessageFilter", nullptr, FHookScope::kProgram);
    static FTerminator catalogueEnd(&clearCatalogue, "MidiSimpleMessageFilter", FHookScope::kProgram);
}

} // namespace lumetra
