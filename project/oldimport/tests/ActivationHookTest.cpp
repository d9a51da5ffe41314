#include <gtest/gtest.h>

#include <map>

#include "devices/core/PPort.h"
#include "midi/setup/PDrumMap.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MProject.h"
#include "project/document/PDrumMapPool.h"
#include "project/oldimport/PSongActivationHook.h"
#include "project/oldimport/tests/OldImportTestSupport.h"

namespace lumetra {
namespace {

using namespace oldtest;

constexpr uint32_t kOutputId = eventAttributeId("outp");

// The song's device data chunk (id 04 00 "00") holding the bytes.
Bytes deviceChunk(const Bytes& content)
{
    Bytes chunks;
    chunks.chunk("\x04\x00"
                 "00",
                 1, int32_t(content.size()), content);
    return chunks;
}

Bytes mixerData()
{
    Bytes b;
    return b.id("VsCS").be32(0).be32(0);
}

RecordLayout drumTrack(int32_t number, const char* name, int32_t map)
{
    RecordLayout r;
    r.kind = 2;
    r.trackNumber = number;
    r.name = name;
    r.byte68 = map;
    return r;
}

class ActivationHookTest : public OldImportFixture {
protected:
    // The map the track plays through, or (without a studio to connect it in) the one it
    // takes at its connection.
    std::string mapOf(size_t track)
    {
        auto* midi = dynamic_cast<MMidiTrackEvent*>(tracks()[track]);
        MMidiTrack* played = midi ? midi->getMidiTrack() : nullptr;
        if (!played)
            return "";
        if (PDrumMap* map = played->getDrumMap())
            return map->getName();
        return played->getDrumMapName() ? played->getDrumMapName() : "";
    }
};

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
        ASSERT_EQ(pool->countMaps(), 5);
        EXPECT_EQ(pool->getMapAt(1)->getSongSlot(), -1) << "the project's own GM map";
        ASSERT_EQ(tracks().size(), 6u);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_EQ(mapOf(i), "") << "nothing before the activation";
        ASSERT_TRUE(MProject::instance().activateRoot(root));
        std::vector<std::string> maps;
        for (size_t i = 0; i < 6; ++i)
            maps.push_back(mapOf(i));
        EXPECT_EQ(maps, c.maps);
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
    track->retain();
    for (PArrangement* made : documents)
        made->release();
    documents.clear();
    document = nullptr;
    root = nullptr;
    EXPECT_EQ(track->getRetainCount(), 1) << "the hook gave its reference back";
    track->release();
}

TEST_F(ActivationHookTest, AnOutputNameFindsItsPortByModelOrPortName)
{
    const auto port = [](const char* model, const char* name) {
        auto* made = new PPort(nullptr, model);
        made->setPortName(name);
        return made;
    };
    // 23 characters, and 25.
    const std::string name23 = "Expander Module Port AB";
    const std::string name25 = "Expander Module Port ABCD";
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
        EXPECT_EQ(found, c.port < 0 ? nullptr : ports[size_t(c.port)]);
    }
    for (PPort* p : ports)
        p->release();
}

// The instrument slots of the test's ports.
std::map<const PPort*, int32_t> gSlots;
int32_t slotOf(const PPort* port)
{
    const auto found = gSlots.find(port);
    return found == gSlots.end() ? -1 : found->second;
}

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
        ASSERT_TRUE(import(songWith(a, 14, deviceChunk(mixer ? mixerData() : Bytes().be32(1)))));
        ASSERT_NE(tracks()[0]->getAttributes().getString(kOutputId), nullptr);
        ASSERT_TRUE(MProject::instance().activateRoot(root));
        EXPECT_EQ(tracks()[0]->getAttributes().getString(kOutputId) == nullptr, mixer);
        MProject::instance().removeRoot(root);
    }
}

} // namespace
} // namespace lumetra
