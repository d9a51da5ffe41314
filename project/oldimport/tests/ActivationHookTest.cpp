/*
 * Builds song files in memory, imports them and checks what changes when the imported root is
 * first activated: drum maps reach their tracks, stored output names find ports, and the mixer
 * data is walked block by block. Most tests follow one path: lay out tracks, append chunks,
 * import, activate the root, compare, then remove the root so the next round starts without it.
 * The device data chunk steers the outcome, so cases differ mainly in whether it is there and
 * whether it opens with the mixer's tag. The mixer tests swap in a logging mixer through a global
 * maker, and its static log shows which blocks were reached and in what order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "devices/core/PDevice.h"
#include "devices/core/PMidiPort.h"
#include "devices/core/PPort.h"
#include "devices/core/PStudio.h"
#include "devices/core/PortReference.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrack.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "model/MFolderTrack.h"
#include "model/MProject.h"
#include "project/document/PArrangeSetup.h"
#include "project/document/PArrangement.h"
#include "project/document/PDrumMapPool.h"
#include "project/oldimport/PSongActivationHook.h"
#include "project/oldimport/tests/OldImportTestSupport.h"

namespace lumetra {
namespace {

using namespace oldtest;

// Attribute under which an imported track keeps its stored output name. Tests read it as a marker:
// still present after activation means no output matching ran, null means it did.
constexpr uint32_t kOutputId = eventAttributeId("outp");

// The song's device data chunk (id 04 00 "00") holding the bytes.
Bytes deviceChunk(const Bytes& content)
{
    Bytes chunks;
    // The literal is split in two because a hex escape takes every hex digit after it: written in
    // one piece, the zero byte and the two "0" characters would become a single escape.
    chunks.chunk("\x04\x00"
                 "00",
                 1, int32_t(content.size()), content);
    return chunks;
}

Bytes mixerData()
{
    // Only the opening tag and two zero words, with no blocks behind them. That is enough for the
    // data to count as the mixer's, which drum map and output tests need without a full setup.
    Bytes b;
    return b.id("VsCS").be32(0).be32(0);
}

RecordLayout trackOf(int32_t kind, int32_t number, const char* name)
{
    RecordLayout r;
    r.kind = kind;
    r.trackNumber = number;
    r.name = name;
    return r;
}

RecordLayout drumTrack(int32_t number, const char* name, int32_t map)
{
    RecordLayout r = trackOf(2, number, name);
    // The song's map number travels in this byte; -1 stands for a drum track without a map.
    r.byte68 = map;
    return r;
}

// Shared by the drum map, hook and output tests, and the base of the mixer tests, which need mapOf
// as well.
class ActivationHookTest : public OldImportFixture {
protected:
    // The map the track plays through, or (without a studio to connect it in) the one it
    // takes at its connection.
    std::string mapOf(size_t track)
    {
        // An event that is no MIDI track gives a null cast and ends as "", the same answer as a
        // MIDI track without a map. Callers that must tell the two apart need a check of their
        // own.
        auto* midi = dynamic_cast<MMidiTrackEvent*>(tracks()[track]);
        MMidiTrack* played = midi ? midi->getMidiTrack() : nullptr;
        if (!played)
            return "";
        // A connected map wins over the stored name; the name is the fallback, with null turned
        // into "" because a std::string cannot be built from a null pointer.
        if (PDrumMap* map = played->getDrumMap())
            return map->getName();
        return played->getDrumMapName() ? played->getDrumMapName() : "";
    }
};

// Covers map numbers below, inside and past the song's range, plus a track that is not set up as a
// drum track.
TEST_F(ActivationHookTest, TheFirstActivationGivesDrumTracksTheSongsMapByItsNumber)
{
    ArrangementLayout a;
    a.records = {drumTrack(0, "None", -1), drumTrack(1, "Zero", 0), drumTrack(2, "First", 1), drumTrack(3, "Third", 3),
                 drumTrack(4, "Past", 4)};
    RecordLayout plain;
    plain.trackNumber = 5;
    plain.name = "Plain";
    a.records.push_back(plain);
    // Four maps, numbered 0 to 3 in their order, beside the new project's GM map.
    const Bytes maps = songDrumMapChunks({{0, "Kick"}, {2, "Latin"}, {5, "Brush"}, {63, "Third"}});
    // A track's number counts positions in the song's list, not the numbers stored beside the
    // names. "First" asks for 1 and gets "Latin", the second entry, though that entry carries 2;
    // "Third" asks for 3 and gets the fourth entry. Number 4 has no entry and yields "", as do -1
    // and the plain track.
    const struct {
        const char* what;
        Bytes chunks;
        std::vector<std::string> maps;
    } cases[] = {
        {"a song without its device data: nothing", maps, {"", "", "", "", "", ""}},
        {"device data without the mixer's: the maps",
         Bytes(maps).append(deviceChunk(Bytes().be32(7))),
         {"", "Kick", "Latin", "Third", "", ""}},
        {"device data with the mixer's", Bytes(maps).append(deviceChunk(mixerData())), {"", "Kick", "Latin", "Third", "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(import(songWith(a, 14, c.chunks)));
        auto* pool = dynamic_cast<PDrumMapPool*>(root->getAttributes().getObject(PDrumMapLookup::kPoolKey));
        ASSERT_NE(pool, nullptr);
        // The four maps of the song plus the project's own. They are in the pool in every case,
        // even without device data; what the cases vary is whether the tracks get them.
        ASSERT_EQ(pool->countMaps(), 5);
        EXPECT_EQ(pool->getMapAt(1)->getSongSlot(), -1) << "the project's own GM map";
        ASSERT_EQ(tracks().size(), 6u);
        // Checked before activation so that the names found afterwards can only come from the
        // activation, not from the import.
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(mapOf(i), "") << "nothing before the activation";
        ASSERT_TRUE(MProject::instance().activateRoot(root));
        std::vector<std::string> maps;
        for (size_t i = 0; i < 6; ++i)
            maps.push_back(mapOf(i));
        EXPECT_EQ(maps, c.maps);
        // Each case imports a song of its own, so the activated root has to go before the next one
        // arrives.
        MProject::instance().removeRoot(root);
    }
}

TEST_F(ActivationHookTest, TheHookLeavesTheRootAtItsFirstActivation)
{
    ArrangementLayout a;
    a.records = {drumTrack(0, "Kit", 1)};
    ASSERT_TRUE(import(songWith(a, 14, deviceChunk(mixerData()))));
    // A hook of the test's own beside the import's: both leave at the first activation.
    auto* hook = new PSongActivationHook();
    root->addActivationHook(hook);
    EXPECT_TRUE(root->hasActivationHook(hook));
    ASSERT_TRUE(MProject::instance().activateRoot(root));
    EXPECT_FALSE(root->hasActivationHook(hook)) << "gone after the first activation";
    MProject::instance().removeRoot(root);
    // A root that goes before it was ever activated takes its hook along (the leak check
    // of the sanitizer build holds it to that).
    ASSERT_TRUE(import(songWith(a, 14, deviceChunk(mixerData()))));
    auto* track = tracks()[0];
    // An extra reference keeps the track alive past its document, so that its count can still be
    // read after everything else has let go.
    track->retain();
    for (PArrangement* made : documents)
        made->release();
    // The references were just given back by hand, so the fixture's members are emptied; otherwise
    // they would go on pointing at released objects.
    documents.clear();
    document = nullptr;
    root = nullptr;
    // The one reference left is the test's own, taken by retain above. A hook that still held the
    // track would make it 2.
    EXPECT_EQ(track->getRetainCount(), 1) << "the hook gave its reference back";
    track->release();
}

TEST_F(ActivationHookTest, AnOutputNameFindsItsPortByModelOrPortName)
{
    // The model name goes to the constructor and the port name is set apart from it, so a case can
    // match by one and not by the other.
    const auto port = [](const char* model, const char* name) {
        auto* made = new PPort(nullptr, model);
        made->setPortName(name);
        return made;
    };
    // 23 characters, and 25.
    const std::string name23 = "Expander Module Port AB";
    const std::string name25 = "Expander Module Port ABCD";
    // The order matters, since the first match wins. "synth out" fits ports 0 and 4 by model and
    // must give 0. Cut to 23 characters, the models of ports 1 and 2 are equal but for case, so
    // the 23-character name must give 1. The 25-character name reaches port 2 only through its
    // port name.
    std::vector<PPort*> ports = {port("Synth Out", "Port 1"), port("EXPANDER MODULE PORT AB and more", "Port 2"),
                                 port("Expander Module Port ABCD and more", "Expander Module Port ABCD"),
                                 port("Drums", "drums"), port("Synth Out", "Second Synth")};
    const struct {
        std::string stored;
        int32_t port; // index into ports, -1: none
    } cases[] = {
        {"synth out", 0},           // the first match, case ignored
        {name23, 1},                // 23 characters: the model name cut to 23
        {name23.substr(0, 22), -1}, // shorter names compare with the whole model name
        {name25, 2},                // longer than 23: only by the port name, never cut
        {"DRUMS", 3},
        {"Second Synth", 4},
        {"Nothing", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PPort* found = PSongActivationHook::findOutput(c.stored, ports);
        // An index of -1 means that no port may be found, so the expected pointer is null.
        EXPECT_EQ(found, c.port < 0 ? nullptr : ports[size_t(c.port)]);
    }
    // The vector holds plain pointers, so the references made by new are given back here.
    for (PPort* p : ports)
        p->release();
}

// The instrument slots of the test's ports.
std::map<const PPort*, int32_t> gSlots;
int32_t slotOf(const PPort* port)
{
    // A port that is not listed answers -1, meaning no instrument's input. find is used instead of
    // the index operator, which would insert the port with slot 0.
    const auto found = gSlots.find(port);
    return found == gSlots.end() ? -1 : found->second;
}

// The number in "(V…)" is the slot plus one: slot 1 answers to "Synth (V2)" and not to "Synth
// (V3)", slot 6 to "Sy (V7)". A model name taken whole ignores the slot, so "Piano (V4)" is found
// although its slot is 2, and "Piano (V3)" is not. Slot 32 would make "Strings (V33)", which must
// find nothing.
TEST_F(ActivationHookTest, AnInstrumentsInputIsNamedByItsSlot)
{
    const struct {
        const char* model;
        int32_t slot; // -1: no instrument's input
    } made[] = {
        {"Synth 1 Input, first of two", 1}, // longer than 20: cut, then its slot
        {"Syn", 6},                         // too short for the cut: cut (to what it has), then its slot
        {"Piano (V4)", 2},                  // 20 or shorter and long enough: its whole model name
        {"Organ (V1)", -1},                 // no instrument: its whole model name
        {"Strings Section Input Left", 32}, // a slot past 31 is no instrument slot
    };
    std::vector<PPort*> ports;
    for (const auto& m : made) {
        ports.push_back(new PPort(nullptr, m.model));
        // All ports share one port name that no case asks for, so every match has to come from the
        // model name and slot.
        ports.back()->setPortName("port");
        if (m.slot >= 0)
            gSlots[ports.back()] = m.slot;
    }
    const struct {
        const char* stored;
        int32_t port;
    } cases[] = {
        {"Synth (V2)", 0}, {"SYNTH (V2)", 0}, {"Synth (V3)", -1}, {"Sy (V7)", 1},   {"Piano (V4)", 2},
        {"Piano (V3)", -1}, {"Organ (V1)", 3}, {"Strings (V33)", -1}, {"(V2)", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(PSongActivationHook::findOutput(c.stored, ports, &slotOf),
                  c.port < 0 ? nullptr : ports[size_t(c.port)]);
    }
    // The keys are the ports released next. Left in the map, an old address could later give its
    // slot to an unrelated port allocated in the same place.
    gSlots.clear();
    for (PPort* p : ports)
        p->release();
}

TEST_F(ActivationHookTest, TheStoredOutputNameIsDroppedOnlyWithTheMixersData)
{
    ArrangementLayout a;
    RecordLayout keys;
    keys.name = "Keys";
    a.records = {keys};
    for (const bool mixer : {false, true}) {
        SCOPED_TRACE(mixer);
        // Both rounds carry a device data chunk; only its content differs. A lone word 1 is not
        // the mixer's tag, so the chunk's mere presence is shown not to drop the name.
        ASSERT_TRUE(import(songWith(a, 14, deviceChunk(mixer ? mixerData() : Bytes().be32(1)))));
        ASSERT_NE(tracks()[0]->getAttributes().getString(kOutputId), nullptr);
        ASSERT_TRUE(MProject::instance().activateRoot(root));
        // Compares two booleans: the attribute must be null exactly in the round with the mixer's
        // data.
        EXPECT_EQ(tracks()[0]->getAttributes().getString(kOutputId) == nullptr, mixer);
        MProject::instance().removeRoot(root);
    }
}

// A studio with one MIDI device whose inputs are "out-1" (the tracks' first output) and
// "Synth A".
class SongOutputsTest : public OldImportFixture {
protected:
    void SetUp() override
    {
        OldImportFixture::SetUp();
        // The global studio state is cleared before this studio is made and again after it is
        // deleted, so that nothing passes between tests in either direction.
        PStudio::resetGlobal();
        studio = new PStudio();
        auto* device = new PDevice("Test MIDI");
        first = new PMidiInput(device, "out-1");
        synth = new PMidiInput(device, "Synth A");
        // "out-1" is added before "Synth A", which makes it the first output that unmatched tracks
        // are expected to land on.
        device->addInput(first, true);
        device->addInput(synth, true);
        studio->addDevice(device, 0);
        studio->activate();
    }
    void TearDown() override
    {
        // The base teardown runs first, while the studio and its ports still exist; the studio is
        // taken apart only afterwards, the reverse of SetUp.
        OldImportFixture::TearDown();
        studio->deactivate();
        studio->clear();
        delete studio;
        PStudio::resetGlobal();
    }
    // The song's port names: 0 "Synth A", 1 "Nowhere", 2 none.
    static Bytes portNames()
    {
        Bytes names;
        // The names stand behind 256 zero bytes. Each is introduced by two bytes, 7 and 0,
        // followed by its seven characters; the last entry, 0xFF and 0, has no characters and is
        // the one without a name.
        names.zeros(256).u8(7).u8(0).text("Synth A", 7).u8(7).u8(0).text("Nowhere", 7).u8(0xFF).u8(0);
        Bytes chunks;
        return chunks.chunk("XZ05", 1, int32_t(names.size()), names);
    }
    // Where the track's output goes and what its connection names.
    std::string outputOf(MTrackEvent* event) const
    {
        auto* midi = dynamic_cast<MMidiTrackEvent*>(event);
        MMidiTrack* track = midi ? midi->getMidiTrack() : nullptr;
        if (!track)
            return "no MIDI track";
        const PortReference& connection = track->getPortReference();
        // The text gives the names the connection holds, then an arrow for each of the two inputs
        // really connected. "Lumetra/Synth A" is thus a name with no connection yet, "Test
        // MIDI/out-1 -> out-1" a working one, and a track wired to both inputs would show two
        // arrows and fail the comparison.
        std::string text = std::string(connection.deviceName.text()) + "/" + connection.portName.text();
        for (PPort* port : {first, synth})
            if (track->getOutputPort() && track->getOutputPort()->isConnectedTo(port))
                text += " -> " + std::string(port->getPortName().text());
        return text;
    }
    // The tracks' outputs the studio still waits to connect (the pending-connections
    // dialog's rows).
    int32_t pendingOutputs() const
    {
        // A record counts when its own port is an output and no peer has been found for it;
        // waiting inputs are left out.
        int32_t pending = 0;
        for (int32_t i = 0; i < studio->getConnectionCount(); ++i)
            if (const PConnection* record = studio->getConnection(i);
                record && record->ownPort && !record->ownPort->isInput() && !record->peerPort)
                ++pending;
        return pending;
    }

    PStudio* studio = nullptr;
    PMidiInput* first = nullptr;
    PMidiInput* synth = nullptr;
};

TEST_F(SongOutputsTest, TheSongsOutputNamesFindTheirPortsOrLeaveTheTracksOnTheFirstOutput)
{
    ArrangementLayout a;
    RecordLayout named = trackOf(1, 0, "Named");
    named.port = 0;
    RecordLayout lost = trackOf(1, 1, "Lost");
    lost.port = 1;
    RecordLayout unnamed = trackOf(2, 2, "Unnamed");
    unnamed.port = 2;
    // This track stores the same port as "Named" but is of kind 14, and it stays on the first
    // output even when the mixer's data is there: the name matching does not reach it.
    RecordLayout notation = trackOf(14, 3, "Notation");
    notation.port = 0;
    a.records = {named, lost, unnamed, notation};
    const std::string onFirst = "Test MIDI/out-1 -> out-1";
    const struct {
        const char* what;
        Bytes file;
        int32_t kind;
        std::vector<std::string> outputs;
    } cases[] = {
        {"the mixer's data: matched by name",
         songWith(a, 14, Bytes(portNames()).append(deviceChunk(mixerData()))),
         PLumetraSongFilter::kSong,
         {"Test MIDI/Synth A -> Synth A", onFirst, onFirst, onFirst}},
        {"device data without the mixer's: no matching",
         songWith(a, 14, Bytes(portNames()).append(deviceChunk(Bytes().be32(7)))),
         PLumetraSongFilter::kSong,
         {onFirst, onFirst, onFirst, onFirst}},
        {"no device data", songWith(a, 14, portNames()), PLumetraSongFilter::kSong, {onFirst, onFirst, onFirst, onFirst}},
        {"an arrangement file", a.build(), PLumetraSongFilter::kArrangement, {onFirst, onFirst, onFirst, onFirst}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A matched output becomes the studio's default: each import starts from out-1.
        studio->setDefaultMidiOutput(first);
        ASSERT_TRUE(import(c.file, c.kind));
        ASSERT_EQ(tracks().size(), 4u);
        // No arrow is expected here, as nothing is connected before the activation. An arrangement
        // file carries no port names, so its tracks show a numbered name instead.
        EXPECT_EQ(outputOf(tracks()[0]), c.kind == PLumetraSongFilter::kSong ? "Lumetra/Synth A" : "Lumetra/MIDI Out 0")
            << "before the activation: the song's own names";
        ASSERT_TRUE(MProject::instance().activateRoot(root));
        std::vector<std::string> outputs;
        for (MTrackEvent* track : tracks())
            outputs.push_back(outputOf(track));
        EXPECT_EQ(outputs, c.outputs);
        EXPECT_EQ(pendingOutputs(), 0) << "no import waits at the pending-connections dialog";
        MProject::instance().removeRoot(root);
    }
}

// A mixer that logs what the setup asks of it: each state is one 32-bit word of the data
// (-1 a state that cannot be read).
class LoggingMixer : public PSongMixer {
public:
    // Static because the mixer is created through the maker and the tests never hold the instance.
    // It therefore outlives each mixer and has to be cleared before every run that checks it.
    static inline std::vector<std::string> log;
    // -1 means that the switch was never set, which keeps "not called" apart from off (0) and on
    // (1).
    static inline int32_t switchValue = -1;
    static PSongMixer* make() { return new LoggingMixer; }

    // Moves the stream on by one 32-bit word. Every reading method takes exactly the bytes its
    // block holds for it, since the next tag is looked for right behind them.
    static int32_t word(FArchive& archive)
    {
        int32_t value = -1;
        archive.getStream()->readInt32(value);
        return value;
    }
    bool readMixerState(FArchive& archive) override
    {
        log.push_back("mixer " + std::to_string(word(archive)) + (importing_ ? " importing" : ""));
        return true;
    }
    bool readChannelState(FArchive& archive, MTrackEvent* track) override
    {
        // The word is read before the track is looked at, so a channel without a track, logged as
        // "dummy", consumes its data too. Returning false for -1 is what stops the setup in the
        // failing channel test.
        const int32_t state = word(archive);
        log.push_back(std::string(track ? track->getName() : "dummy") + " " + std::to_string(state));
        return state != -1;
    }
    void setImporting(bool on) override { importing_ = on; }
    void setMixerSwitch(bool on) override { switchValue = on ? 1 : 0; }
    MTrackEvent* readGroupChannel(FArchive& archive, MRoot* root, int32_t number) override
    {
        const int32_t state = word(archive);
        log.push_back("group " + std::to_string(number) + " " + std::to_string(state));
        // An unreadable group gives null and adds no track, though its word has been consumed and
        // logged.
        if (state == -1)
            return nullptr;
        auto* group = new MFolderTrack(root, ("Group " + std::to_string(number)).c_str());
        root->getNode()->addEvent(group);
        levels[group] = state;
        return group;
    }
    bool readGroupPartner(FArchive& archive, MTrackEvent* left) override
    {
        const int32_t state = word(archive);
        // The partner is folded into the left group as the whole-number mean: 40 and 60 give 50.
        // Without a left group the word is still read, and only the level is missing from the log.
        if (left)
            levels[left] = (levels[left] + state) / 2;
        log.push_back("partner " + std::to_string(state) + (left ? " level " + std::to_string(levels[left]) : ""));
        return state != -1;
    }
    bool applyEffectRecord(const PSongEffectRecord& record, FArchive& archive, MTrackEvent* track) override
    {
        log.push_back("effect " + record.name + " on " + track->getName() + " slot " + std::to_string(record.slot) +
                      " program " + std::to_string(record.program));
        // Refusing leaves the bank unread, so the caller has to step over it. An accepted effect
        // must read all dataLength bytes itself, or the walk would go on in the middle of the
        // bank.
        if (record.name != "Taken")
            return false;
        std::vector<uint8_t> bank(size_t(record.dataLength));
        return archive.getStream()->readBytes(bank.data(), record.dataLength);
    }
    bool readFinalEffect(FArchive& archive) override
    {
        log.push_back("final " + std::to_string(word(archive)) + (importing_ ? " importing" : ""));
        return true;
    }
    void showMessages() override { log.push_back("messages shown"); }

private:
    bool importing_ = false;
    std::map<MTrackEvent*, int32_t> levels;
};

// One "ChDy" record (version 1: the name as a length and its bytes) with a bank of `bank` bytes.
Bytes effectRecord(const std::string& name, int32_t channel, int32_t slot, int32_t bank)
{
    // Everything is written in the order the reader takes it: the name behind its length, then
    // channel, slot, the 16-bit program 7 that shows up in the log, and the bank behind its size.
    Bytes b;
    b.be32(0).be32(1).be32(0).be32(int32_t(name.size())).text(name, name.size());
    b.be32(0).be32(channel).be32(slot).be16(7).be16(0).be16(1).be32(bank).zeros(size_t(bank));
    return b;
}

// Describes one complete set of mixer blocks; a test changes the one field it is about and leaves
// the rest valid, so that a difference in the result comes from that field.
struct MixerSetup {
    int32_t channels = 3;                  // "VsCh" count; each state word is 100 + u
    int32_t failingChannel = -1;           // its state reads as -1
    int32_t edSize = 12;                   // "VsED" S
    int32_t rate = 48000;
    bool withMixerState = true;
    Bytes build() const
    {
        Bytes b;
        b.id("VsCS").be32(0).be32(0);
        if (withMixerState)
            b.id("VsMD").be32(11);
        // Two records, one the mixer accepts and one it refuses. Their banks hold 6 and 5 bytes,
        // so a bank skipped wrongly shifts all blocks behind it.
        b.id("ChDy").be32(2).be32(0).be32(0);
        b.append(effectRecord("Taken", 1, 2, 6)).append(effectRecord("Missing", 1, 3, 5));
        b.id("VsCh").be32(channels);
        for (int32_t u = 0; u < channels; ++u)
            b.be32(u == failingChannel ? -1 : 100 + u);
        // One device of one channel, dropped.
        b.id("VsRw").id("Th2d").be32(3).be32(1).be32(0).be32(0).be32(1).zeros(160);
        b.id("Th2c").be32(0).be32(0).be32(0).be32(0).be32(77).zeros(64);
        b.id("VsED").be32(edSize);
        const int32_t fields[] = {1, 0, rate};
        // Whole words are written while the size is not yet covered: size 11 still gets three
        // words (12 bytes) and size 13 gets four (16 bytes), so for those the data runs past the
        // stated size. The rate is the third word, bytes 8 to 11; words after it are filler.
        for (int32_t at = 0; at < edSize; at += 4)
            b.be32(at / 4 < 3 ? fields[at / 4] : 0x5A5A5A5A);
        // Three groups, of which the first two form a pair: 60 is the partner of 40, and 9 begins
        // a new pair that has no partner.
        b.id("VsGr").be32(3).be32(40).be32(60).be32(9);
        b.id("VsDi").be32(5).be32(3).zeros(3);
        return b;
    }
};

class MixerSetupTest : public ActivationHookTest {
protected:
    void SetUp() override
    {
        ActivationHookTest::SetUp();
        // The maker is global, so the former one is kept and put back in TearDown; otherwise later
        // tests would run with the logging mixer.
        savedMaker = PSongMixer::getMaker();
        PSongMixer::setMaker(&LoggingMixer::make);
        LoggingMixer::log.clear();
        LoggingMixer::switchValue = -1;
    }
    void TearDown() override
    {
        PSongMixer::setMaker(savedMaker);
        ActivationHookTest::TearDown();
    }
    static RecordLayout audioTrack(int32_t number, const char* name, int32_t channel)
    {
        RecordLayout r = trackOf(4, number, name);
        r.channel = channel;
        return r;
    }
    // The song of two audio tracks on mixer channel 1 and a MIDI track, activated.
    void activate(const Bytes& data)
    {
        ArrangementLayout a;
        RecordLayout keys;
        keys.trackNumber = 0;
        keys.name = "Keys";
        // "Bass" sits alone on channel 2 and no track uses channel 0, so one song covers a channel
        // with no track, with one and with two.
        a.records = {keys, audioTrack(1, "Vox", 1), audioTrack(2, "Vox Double", 1), audioTrack(3, "Bass", 2)};
        // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
        // with its own checks.
        ASSERT_TRUE(import(songWith(a, 14, deviceChunk(data))));
        ASSERT_TRUE(MProject::instance().activateRoot(root));
    }
    float sampleRate() const { return document->getSetup()->sampleRate; }
    void TearDownRoot() { MProject::instance().removeRoot(root); }

    PSongMixer::Maker savedMaker = nullptr;
};

TEST_F(MixerSetupTest, TheBlocksReachTheMixerInTheirOrder)
{
    activate(MixerSetup().build());
    // Channel 1 has one word in the data but two tracks, and both log 101: the state is read again
    // for each track of the channel. The effects on channel 1 go to "Vox" alone, the first of
    // them. Groups are numbered from 96, and 97 is missing because it was folded into 96 as its
    // partner.
    const std::vector<std::string> expected = {
        "mixer 11 importing", "dummy 100", "Vox 101", "Vox Double 101", "Bass 102",
        // The effects once the channels hold their states: the second's plug-in is not
        // there, so its bank is stepped over and the walk stays in place.
        "effect Taken on Vox slot 2 program 7", "effect Missing on Vox slot 3 program 7",
        "dummy 77", // a device channel of "VsRw", dropped
        "group 96 40", "partner 60 level 50", "group 98 9", "final 5 importing", "messages shown"};
    EXPECT_EQ(LoggingMixer::log, expected);
    EXPECT_EQ(LoggingMixer::switchValue, 1);
    EXPECT_FLOAT_EQ(sampleRate(), 48000.0f);
    EXPECT_FLOAT_EQ(float(root->getSampleRate()), 48000.0f);
    EXPECT_EQ(tracks().back()->getName(), std::string("Group 98")) << "group tracks join the project";
    EXPECT_EQ(tracks()[0]->getAttributes().getString(kOutputId), nullptr) << "the outputs were matched";
    TearDownRoot();
}

// The first word alone turns the switch on, so 4 bytes are enough for that, while the rate needs
// all 12. At size 0 neither is touched: the switch stays at -1 and the rate at 44100.
TEST_F(MixerSetupTest, TheSettingsBlockGivesTheRateFromTwelveBytesOn)
{
    const struct {
        int32_t size;
        int32_t switchValue;
        float rate;
    } cases[] = {{0, -1, 44100.0f}, {4, 1, 44100.0f}, {8, 1, 44100.0f}, {11, 1, 44100.0f}, {12, 1, 48000.0f},
                 {13, 1, 48000.0f}, {20, 1, 48000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // SetUp runs once per test, not once per case, so the static log and switch are reset by
        // hand in the loop.
        LoggingMixer::log.clear();
        LoggingMixer::switchValue = -1;
        MixerSetup setup;
        setup.edSize = c.size;
        activate(setup.build());
        EXPECT_EQ(LoggingMixer::switchValue, c.switchValue);
        EXPECT_FLOAT_EQ(sampleRate(), c.rate);
        ASSERT_FALSE(LoggingMixer::log.empty());
        // A size that is no multiple of four leaves the walk where the size says: only
        // whole words reach the next block in this fixture.
        if (c.size % 4 == 0) {
            // The last entry is "messages shown", so the one before it is the final block.
            // Counting back from the end needs a filled log, hence the check above.
            EXPECT_EQ(LoggingMixer::log.end()[-2], "final 5 importing") << "the blocks behind it are read";
        }
        TearDownRoot();
    }
}

TEST_F(MixerSetupTest, AtMostNinetySixChannelStatesAreRead)
{
    for (const int32_t count : {95, 96, 97, 120}) {
        SCOPED_TRACE(count);
        LoggingMixer::log.clear();
        MixerSetup setup;
        setup.channels = count;
        activate(setup.build());
        int32_t states = 0;
        // rfind at position 0 tests how the line begins, and each true adds 1. "Vox Double 101"
        // does not begin with "Vox 1", so channel 1 counts once, and "dummy 77" is left out as
        // well. A 97th state would be 196, also beginning with 1, so reading one too many would
        // show.
        for (const std::string& line : LoggingMixer::log)
            states += line.rfind("dummy 1", 0) == 0 || line.rfind("Vox 1", 0) == 0 || line.rfind("Bass 1", 0) == 0;
        EXPECT_EQ(states, std::min(count, 96));
        // Past 96 the remaining states stand where the next block is looked for.
        EXPECT_EQ(sampleRate(), count <= 96 ? 48000.0f : 44100.0f);
        TearDownRoot();
    }
}

TEST_F(MixerSetupTest, AChannelThatCannotBeReadStopsTheMixerPartButNotTheDrumMaps)
{
    ArrangementLayout a;
    a.records = {drumTrack(0, "Kit", 0), audioTrack(1, "Vox", 1)};
    MixerSetup setup;
    // The state of channel 1 becomes -1, so reading "Vox" fails after channel 0 has gone through;
    // effects, groups and the sample rate are never reached.
    setup.failingChannel = 1;
    ASSERT_TRUE(import(songWith(a, 14, Bytes(songDrumMapChunks({{0, "Kick"}})).append(deviceChunk(setup.build())))));
    ASSERT_TRUE(MProject::instance().activateRoot(root));
    EXPECT_EQ(LoggingMixer::log,
              (std::vector<std::string>{"mixer 11 importing", "dummy 100", "Vox -1", "messages shown"}))
        << "what was not loaded is shown though the setup stopped";
    EXPECT_FLOAT_EQ(sampleRate(), 44100.0f);
    EXPECT_NE(tracks()[0]->getAttributes().getString(kOutputId), nullptr) << "no output matching";
    EXPECT_EQ(mapOf(0), "Kick");
    TearDownRoot();
}

TEST_F(MixerSetupTest, WithoutAMixerItsBlocksAreMissing)
{
    // With no maker set, no mixer can be made. TearDown puts the saved maker back.
    PSongMixer::setMaker(nullptr);
    // The mixer's own state stands first: nothing after it is reached, the rate stays.
    activate(MixerSetup().build());
    EXPECT_FLOAT_EQ(sampleRate(), 44100.0f);
    TearDownRoot();
    // Without it, the effects block is read and "VsCh" waits for a mixer: again nothing.
    MixerSetup setup;
    // Leaves out the block that stopped the first round, so the walk gets as far as the effects
    // before it needs a mixer.
    setup.withMixerState = false;
    activate(setup.build());
    EXPECT_FLOAT_EQ(sampleRate(), 44100.0f);
    EXPECT_EQ(tracks()[0]->getAttributes().getString(kOutputId), nullptr) << "the outputs still";
    TearDownRoot();
    // Still empty after both rounds: no logging mixer was asked for anything.
    EXPECT_TRUE(LoggingMixer::log.empty());
}

} // namespace
} // namespace lumetra
