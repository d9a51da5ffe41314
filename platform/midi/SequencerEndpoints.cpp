/*
 * Turns sequencer ports into endpoints with stable IDs and readable names. Names are converted
 * between UTF-8 and Mac Roman, and IDs are hashed from the client name, port name and port number.
 * Identification sorts the endpoints first, because both their index and the settling of equal IDs
 * depend on that order. A separate matcher finds an endpoint by "client:port" text, using its raw
 * names and numbers, not the display name.
 */
#include "platform/midi/SequencerEndpoints.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "platform/textcodec/TextCodec.h"

namespace lumetra::midi {

std::string boundedName(const char* field, size_t capacity)
{
    if (!field)
        return {};
    const void* end = std::memchr(field, 0, capacity);
    // A field filled to its last byte has no terminator; its whole capacity is then the name.
    const size_t length = end ? size_t(static_cast<const char*>(end) - field) : capacity;
    return std::string(field, length);
}

std::string applicationTextOf(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t codePoint = 0;
        unsigned char byte = 0;
        if (!textcodec::nextUtf8(utf8, pos, codePoint)) {
            ++pos; // a broken byte shows as one mark and the rest still reads
            out.push_back('?');
        } else if (textcodec::unicodeToMacRoman(codePoint, byte)) {
            out.push_back(char(byte));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

std::string sequencerNameOf(std::string_view applicationText)
{
    std::string utf8;
    // Text that can't be decoded gives an empty name, not a partial one.
    if (!textcodec::decodeToUtf8(applicationText, textcodec::kMacRoman, utf8))
        utf8.clear();
    // Leaves one byte of the capacity for the terminator.
    const size_t limit = kNameCapacity - 1;
    if (utf8.size() > limit) {
        size_t cut = limit;
        // Back to the first byte of a character.
        while (cut > 0 && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
            --cut;
        utf8.resize(cut);
    }
    return utf8;
}

// The 32-bit FNV-1a hash: xor first, then multiply, with unsigned wraparound. IDs derive from it,
// so any change here changes them all.
uint32_t fnv1a32(std::string_view bytes)
{
    uint32_t hash = 0x811C9DC5u;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x01000193u;
    }
    return hash;
}

int32_t positiveID(uint32_t hash)
{
    // Dropping the top bit keeps the ID positive, and 0 is moved to 1: both 0 and 0x80000000 give
    // 1.
    const int32_t id = int32_t(hash & 0x7FFFFFFFu);
    return id == 0 ? 1 : id;
}

// The client's number is left out, so the ID stays the same when the client gets another number.
// The separators keep "ab" with "c" apart from "a" with "bc": "ab/c/0" against "a/bc/0".
int32_t baseUniqueID(std::string_view clientName, std::string_view portName, int32_t portNumber)
{
    std::string key;
    key.reserve(clientName.size() + portName.size() + 16);
    key.append(clientName);
    key.push_back('/');
    key.append(portName);
    key.push_back('/');
    key.append(std::to_string(portNumber));
    return positiveID(fnv1a32(key));
}

// Earlier entries keep their ID and later ones move up to the next free one, so the result depends
// on the order: 5, 5, 6 becomes 5, 6, 7. After the largest value the search goes on at 1, never at
// 0 or a negative number.
void resolveUniqueIDs(std::vector<int32_t>& ids)
{
    std::unordered_set<int32_t> taken;
    taken.reserve(ids.size() * 2);
    for (int32_t& id : ids) {
        // Fewer endpoints than IDs, so a free one is always found.
        while (taken.count(id))
            id = id == 0x7FFFFFFF ? 1 : id + 1;
        taken.insert(id);
    }
}

PortCapabilities classifyPort(int32_t client, uint32_t capability, const std::vector<int32_t>& ownClients)
{
    if (client == kSystemClient || (capability & SND_SEQ_PORT_CAP_NO_EXPORT) ||
        std::find(ownClients.begin(), ownClients.end(), client) != ownClients.end())
        return {};
    constexpr uint32_t kRead = SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ;
    constexpr uint32_t kWrite = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    // Both bits of a pair are needed: a port that can be read but not subscribed to is no source.
    // One port may be source and destination at once.
    return PortCapabilities{(capability & kRead) == kRead, (capability & kWrite) == kWrite};
}

void identifyEndpoints(std::vector<SequencerEndpoint>& endpoints)
{
    std::stable_sort(endpoints.begin(), endpoints.end(), [](const SequencerEndpoint& a, const SequencerEndpoint& b) {
        return a.client != b.client ? a.client < b.client : a.port < b.port;
    });
    std::vector<int32_t> ids;
    ids.reserve(endpoints.size());
    std::unordered_map<std::string, int32_t> portNames;
    for (const SequencerEndpoint& e : endpoints) {
        ids.push_back(baseUniqueID(e.clientName, e.portName, e.port));
        // All names are counted before any display name is made, so the first of two equal names
        // gets its prefix too.
        ++portNames[e.portName];
    }
    resolveUniqueIDs(ids);
    for (size_t i = 0; i < endpoints.size(); ++i) {
        SequencerEndpoint& e = endpoints[i];
        e.uniqueID = ids[i];
        // Two ports "Out" of clients "A" and "B" show as "A: Out" and "B: Out"; a port name that
        // occurs once stays bare.
        const std::string shown = portNames[e.portName] > 1 ? e.clientName + ": " + e.portName : e.portName;
        e.displayName = applicationTextOf(shown);
    }
}

namespace {

// One side of "client:port": a decimal number names by number, anything else by name.
bool namesSide(std::string_view side, int32_t number, const std::string& name)
{
    // Nine digits always fit an int32_t; a longer run of digits is compared as a name.
    if (side.empty() || side.size() > 9 || side.find_first_not_of("0123456789") != std::string_view::npos)
        return side == name;
    int32_t value = 0;
    for (char digit : side)
        value = value * 10 + (digit - '0');
    return value == number;
}

} // namespace

bool isNamedBy(const SequencerEndpoint& endpoint, std::string_view name)
{
    // Names may contain colons themselves, so each one is tried as the separator: "A:B:0" is read
    // as "A" and "B:0", then as "A:B" and port 0.
    for (size_t colon = name.find(':'); colon != std::string_view::npos; colon = name.find(':', colon + 1))
        if (namesSide(name.substr(0, colon), endpoint.client, endpoint.clientName) &&
            namesSide(name.substr(colon + 1), endpoint.port, endpoint.portName))
            return true;
    return false;
}

} // namespace lumetra::midi
