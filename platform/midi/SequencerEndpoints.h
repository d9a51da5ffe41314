#pragma once
// What the ALSA sequencer backend makes of other programs' ports: which of them are sources
// and destinations, their names as the program shows them, and their unique IDs. Nothing
// here talks to the sequencer, so all of it runs without a device.
//
// The unique ID is a contract with every stored connection: the driver names a socket by
// "%d" of it, and a document finds its endpoint again by that name. The rule:
//   1. FNV-1a, 32 bits (offset basis 0x811C9DC5, prime 0x01000193), over the UTF-8 bytes of
//      client name + "/" + port name + "/" + the port number in decimal (names as the
//      sequencer gives them, each bounded to kNameCapacity bytes);
//   2. AND 0x7FFFFFFF, and a result of 0 becomes 1, so every ID is positive;
//   3. within one direction (sources, or destinations) of one scan, in endpoint order, an
//      endpoint whose ID an earlier one took takes ID + 1 (after 0x7FFFFFFF comes 1) until
//      it finds a free one.
// Client numbers never enter the ID: the sequencer hands them out afresh on every run.
// Changing any step turns every user's stored connections into pending ones.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumetra::midi {

// The sequencer's client and port names are fixed 64-byte fields.
constexpr size_t kNameCapacity = 64;

// The sequencer's client number of its own system client (timer and announce ports).
constexpr int32_t kSystemClient = 0;

// The bytes of a name field, up to its first NUL and never past `capacity` bytes: other
// programs fill these fields, so nothing trusts them to be terminated.
std::string boundedName(const char* field, size_t capacity = kNameCapacity);

// Outside text (UTF-8, possibly broken) in the application's encoding: a character the
// encoding lacks and a byte that is not UTF-8 each become '?'.
std::string applicationTextOf(std::string_view utf8);
// An application text as UTF-8 for the sequencer, cut at a character boundary so that it
// fits a name field with its terminating NUL.
std::string sequencerNameOf(std::string_view applicationText);

uint32_t fnv1a32(std::string_view bytes);
// Steps 1 and 2 of the rule.
int32_t baseUniqueID(std::string_view clientName, std::string_view portName, int32_t portNumber);
// Step 2 alone: a 32-bit hash as a positive ID.
int32_t positiveID(uint32_t hash);
// Step 3 over base IDs in endpoint order.
void resolveUniqueIDs(std::vector<int32_t>& ids);

// Which direction a port serves.
struct PortCapabilities {
    bool source = false;      // READ and SUBS_READ
    bool destination = false; // WRITE and SUBS_WRITE
};
// `capability` is the port's ALSA capability word. Ports of the system client, of the
// program's own clients and ports marked NO_EXPORT serve neither.
PortCapabilities classifyPort(int32_t client, uint32_t capability, const std::vector<int32_t>& ownClients);

struct SequencerEndpoint {
    int32_t client = 0;
    int32_t port = 0;
    std::string clientName; // as the sequencer gives it (UTF-8), bounded
    std::string portName;
    // Made by identifyEndpoints:
    int32_t uniqueID = 0;
    std::string displayName; // in the application's encoding
};

// Orders one direction's endpoints by client number, then port number, and gives each its
// unique ID and display name: the port name, or, when another endpoint of the direction
// has a port of the same name, the client name, ": " and the port name.
void identifyEndpoints(std::vector<SequencerEndpoint>& endpoints);

// Whether a user's "client:port" (UTF-8) names the endpoint, as the sequencer's own tools
// take it: each side the number or the name (a name may hold ':', so every ':' is tried).
bool isNamedBy(const SequencerEndpoint& endpoint, std::string_view name);

} // namespace lumetra::midi
