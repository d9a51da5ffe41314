#include "platform/midi/SequencerEndpoints.h"

#include <alsa/asoundlib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumetra::midi {
namespace { namespace LUMETRA_UNIT {

SequencerEndpoint endpointAt(int32_t client, int32_t port, std::string clientName, std::string portName)
{
    SequencerEndpoint endpoint;
    endpoint.client = client;
    endpoint.port = port;
    endpoint.clientName = std::move(clientName);
    endpoint.portName = std::move(portName);
    return endpoint;
}

// Golden values of the unique-ID rule. Stored connections carry these numbers: a change
// here means every user's connections go pending.
TEST(SequencerEndpoints, UniqueIDsKeepTheirGoldenValues)
{
    struct Case {
        const char* client;
        const char* port;
        int32_t number;
        int32_t id;
    };
    const Case cases[] = {
        {"Midi Through", "Midi Through Port-0", 0, 1097225395},
        {"Synth", "MIDI 1", 0, 1223991215},
        {"Synth", "MIDI 1", 1, 1207213596}, // the port number counts
        {"VirMIDI 1-0", "VirMIDI 1-0", 0, 1157581403},
        {"\xC3\x84rger", "T\xC3\xBCren", 3, 189598149}, // UTF-8 bytes, as the sequencer gives them
        {"", "", 0, 607641129},
    };
    for (const Case& c : cases)
        EXPECT_EQ(baseUniqueID(c.client, c.port, c.number), c.id) << c.client << "/" << c.port;
    EXPECT_EQ(fnv1a32(""), 0x811C9DC5u);
    EXPECT_EQ(fnv1a32("a"), 0xE40C292Cu);
}

TEST(SequencerEndpoints, EveryIDIsPositive)
{
    const std::pair<uint32_t, int32_t> cases[] = {
        {0x00000000u, 1}, {0x80000000u, 1}, {0x00000001u, 1}, {0x80000001u, 1},
        {0x7FFFFFFFu, 0x7FFFFFFF}, {0xFFFFFFFFu, 0x7FFFFFFF}, {0x12345678u, 0x12345678}, {0x92345678u, 0x12345678},
    };
    for (const auto& [hash, id] : cases)
        EXPECT_EQ(positiveID(hash), id) << std::hex << hash;
}

TEST(SequencerEndpoints, CollisionsTakeTheNextFreeIDInEndpointOrder)
{
    struct Case {
        std::vector<int32_t> base;
        std::vector<int32_t> resolved;
    };
    const Case cases[] = {
        {{5, 5, 5}, {5, 6, 7}},
        {{6, 5, 5}, {6, 5, 7}}, // 6 is taken by an earlier endpoint
        {{5, 6, 5}, {5, 6, 7}},
        {{0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 1}}, // after the largest comes 1
        {{1, 0x7FFFFFFF, 0x7FFFFFFF}, {1, 0x7FFFFFFF, 2}},
        {{9, 4}, {9, 4}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> ids = c.base;
        resolveUniqueIDs(ids);
        EXPECT_EQ(ids, c.resolved);
    }

    // Two real names with one hash: the later endpoint (by port number) moves up one,
    // whichever order the scan found them in.
    ASSERT_EQ(baseUniqueID("Box", "Port 26943", 0), 642441021);
    ASSERT_EQ(baseUniqueID("Box", "Port 324100", 0), 642441021);
    std::vector<SequencerEndpoint> endpoints(2);
    endpoints[0] = endpointAt(20, 0, "Box", "Port 324100");
    endpoints[1] = endpointAt(16, 0, "Box", "Port 26943");
    identifyEndpoints(endpoints);
    EXPECT_EQ(endpoints[0].portName, "Port 26943");
    EXPECT_EQ(endpoints[0].uniqueID, 642441021);
    EXPECT_EQ(endpoints[1].uniqueID, 642441022);
}

TEST(SequencerEndpoints, DisplayNamesTakeTheClientNameOnlyWhenPortNamesClash)
{
    std::vector<SequencerEndpoint> endpoints = {
        endpointAt(24, 1, "Keys", "MIDI 2"),
        endpointAt(24, 0, "Keys", "MIDI 1"),
        endpointAt(20, 0, "Drums", "MIDI 1"),
        endpointAt(14, 0, "Midi Through", "Midi Through Port-0"),
        endpointAt(28, 0, "Keys", "MIDI 1"), // a second program of the same name
    };
    identifyEndpoints(endpoints);
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {14, "Midi Through Port-0"}, {20, "Drums: MIDI 1"}, {24, "Keys: MIDI 1"}, {24, "MIDI 2"}, {28, "Keys: MIDI 1"},
    };
    ASSERT_EQ(endpoints.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(endpoints[i].client, expected[i].first) << i;
        EXPECT_EQ(endpoints[i].displayName, expected[i].second) << i;
    }
    // Client numbers never enter the ID, so the two "Keys" ports collide and the later
    // takes the next one.
    EXPECT_EQ(endpoints[4].uniqueID, endpoints[2].uniqueID + 1);
}

TEST(SequencerEndpoints, OnlyOtherClientsExportedPortsServe)
{
    constexpr uint32_t kRead = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    constexpr uint32_t kWrite = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    const std::vector<int32_t> own = {128};
    struct Case {
        int32_t client;
        uint32_t caps;
        bool source;
        bool destination;
    };
    const Case cases[] = {
        {14, kRead | kWrite, true, true},
        {20, kRead, true, false},
        {20, kWrite, false, true},
        {20, SND_SEQ_PORT_CAP_READ, false, false},  // cannot be subscribed to
        {20, SND_SEQ_PORT_CAP_WRITE, false, false},
        {20, kRead | kWrite | SND_SEQ_PORT_CAP_NO_EXPORT, false, false},
        {0, kRead | kWrite, false, false},   // the system client
        {128, kRead | kWrite, false, false}, // our own client
        {129, kRead, true, false},
    };
    for (const Case& c : cases) {
        const PortCapabilities kind = classifyPort(c.client, c.caps, own);
        EXPECT_EQ(kind.source, c.source) << c.client << " " << c.caps;
        EXPECT_EQ(kind.destination, c.destination) << c.client << " " << c.caps;
    }
}

TEST(SequencerEndpoints, NameFieldsAreBoundedAtSixtyFourBytes)
{
    // A field that another program filled to the brim, with bytes after it.
    char field[80];
    std::memset(field, 'x', sizeof field);
    EXPECT_EQ(boundedName(field).size(), 64u);
    field[64] = 0;
    EXPECT_EQ(boundedName(field).size(), 64u);
    field[63] = 0;
    EXPECT_EQ(boundedName(field).size(), 63u);
    field[0] = 0;
    EXPECT_EQ(boundedName(field), "");
    EXPECT_EQ(boundedName(nullptr), "");
}

TEST(SequencerEndpoints, OutsideNamesConvertToTheApplicationEncoding)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Synth", "Synth"},
        {"Gr\xC3\xBC\xC3\x9F" "e", "Gr\x9F\xA7" "e"}, // ü ß in Mac Roman
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},          // no Mac Roman form
        {"a\xFF" "b", "a?b"},                        // not UTF-8
        {"cut \xC3", "cut ?"},                       // a character cut by the 64-byte bound
        {"%s%n%d", "%s%n%d"},                        // text, never a format
    };
    for (const auto& [utf8, shown] : cases)
        EXPECT_EQ(applicationTextOf(utf8), shown);
    // The display name converts too.
    std::vector<SequencerEndpoint> endpoints = {endpointAt(20, 0, "K", "\xC3\x9C" "ber")};
    identifyEndpoints(endpoints);
    EXPECT_EQ(endpoints[0].displayName, "\x86" "ber");
}

TEST(SequencerEndpoints, OurNamesGoOutAsUtf8ThatFitsTheField)
{
    EXPECT_EQ(sequencerNameOf("Brevant MIDI Client"), "Brevant MIDI Client");
    EXPECT_EQ(sequencerNameOf("Caf\x8E"), "Caf\xC3\xA9"); // é
    // 63 bytes fit beside the NUL; a two-byte character that would pass them goes whole.
    EXPECT_EQ(sequencerNameOf(std::string(62, 'a')).size(), 62u);
    EXPECT_EQ(sequencerNameOf(std::string(63, 'a')).size(), 63u);
    EXPECT_EQ(sequencerNameOf(std::string(64, 'a')).size(), 63u);
    EXPECT_EQ(sequencerNameOf(std::string(62, 'a') + "\x8E"), std::string(62, 'a'));
    EXPECT_EQ(sequencerNameOf(std::string(61, 'a') + "\x8E"), std::string(61, 'a') + "\xC3\xA9");
}

TEST(SequencerEndpoints, ClientAndPortAreNamedByNumberOrByName)
{
    const SequencerEndpoint through = endpointAt(14, 0, "Midi Through", "Midi Through Port-0");
    const SequencerEndpoint synth = endpointAt(128, 3, "Synth: Bänke", "Out:2");
    const struct {
        const SequencerEndpoint& endpoint;
        const char* name;
        bool names;
    } cases[] = {
        {through, "14:0", true},
        {through, "Midi Through:0", true},
        {through, "14:Midi Through Port-0", true},
        {through, "Midi Through:Midi Through Port-0", true},
        {through, "14:1", false},
        {through, "15:0", false},
        {through, "014:00", true},   // numbers, as the sequencer's tools read them
        {through, "14", false},      // no port
        {through, "14:", false},
        {through, ":0", false},
        {through, "Midi Through Port-0", false},
        {through, "midi through:0", false}, // names match exactly
        {synth, "Synth: Bänke:Out:2", true}, // ':' inside both names
        {synth, "128:Out:2", true},
        {synth, "Synth: Bänke:3", true},
        {synth, "Synth: Bänke:Out", false},
        {synth, "128:3:", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isNamedBy(c.endpoint, c.name), c.names) << c.name;
}

}} // namespace
} // namespace lumetra::midi
