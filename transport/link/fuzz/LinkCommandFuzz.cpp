// Whatever another station sends: any command word, sender and payload, as the tap delivers
// data packets, parked in the device's receive ring and handled on its idle pass. What the
// device sends goes back to it, as on a station cabled to itself, so answers are handled too.
#include "engine/bsio/SkarnChannel.h"
#include "transport/link/ZovSkarn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace lumetra;

constexpr uint32_t kOwnWord = 0xFFFFFF0Au;
constexpr uint32_t kOtherWord = 0xFFFFFF14u;
constexpr uint32_t kCommands[] = {ZovSkarn::kHello,     ZovSkarn::kStationInfo, ZovSkarn::kRingOrder,
                                  ZovSkarn::kLocators,  ZovSkarn::kBandwidth,   ZovSkarn::kLeave,
                                  ZovSkarn::kTempo,     ZovSkarn::kSelfTest};

int32_t gNow = 0;
int32_t fuzzClock() { return gNow; }

std::vector<std::vector<uint8_t>> gSent;

// A data packet as the channel hands it over: the marker, the type, the header words in host
// order and the payload; the tap never delivers more than the channel's largest packet.
std::vector<uint8_t> packetOf(uint32_t command, const uint8_t* payload, uint32_t length, uint32_t sender)
{
    std::vector<uint8_t> packet(size_t(kSkarnDataHeaderBytes) + length, 0);
    packet[0] = 0xB8;
    packet[1] = 0x3E;
    packet[2] = kSkarnDataPacket;
    const uint32_t header[6] = {length, kSkarnDataTag, 0, sender, command, 8};
    std::memcpy(packet.data() + kSkarnLengthOffset, header, sizeof header);
    if (length > 0)
        std::memcpy(packet.data() + kSkarnDataOffset, payload, length);
    return packet;
}

void sent(ZovSkarn*, uint32_t command, const uint8_t* payload, int32_t length, uint32_t sender, void*)
{
    if (length < 0 || length > kSkarnMaxDataBytes)
        std::abort(); // the device sends nothing the channel cannot carry
    if (gSent.size() < 64)
        gSent.push_back(packetOf(command, payload, uint32_t(length), sender));
}

void check(const ZovSkarn& device)
{
    // The own index comes from the ring order's token, which may name this station before its
    // record arrived: it may lie past the list, never past the token.
    if (device.getStationCount() > ZovSkarn::kMaxStations || device.getMyIndex() >= ZovSkarn::kMaxStations ||
        device.getBandwidthBits() < 1 || device.getBandwidthBits() > 24)
        std::abort();
    for (int32_t i = 0; i < device.getStationCount(); ++i)
        if (std::strlen(device.getStation(i)->name) > 32)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerTransportLink(), true);
    (void)registered;
    gNow = 1000;
    ZovSkarn::setClock(&fuzzClock);
    gSent.clear();
    ZovSkarn device;
    device.setStationWordForTest(kOwnWord);
    device.setSendHookForTest(&sent, nullptr);
    // Each record: a selector byte (sender, command, self test), a 16-bit length, the payload.
    while (size >= 3) {
        const uint8_t selector = data[0];
        const uint32_t wanted = uint32_t(data[1]) | uint32_t(data[2]) << 8;
        data += 3;
        size -= 3;
        uint32_t sender = (selector & 3) == 0 ? kOwnWord : (selector & 3) == 1 ? kOtherWord : 0;
        if ((selector & 3) == 3 && size >= 4) {
            std::memcpy(&sender, data, 4);
            data += 4;
            size -= 4;
        }
        uint32_t command = kCommands[(selector >> 2) & 7];
        if ((selector & 0x60) == 0x60 && size >= 4) {
            std::memcpy(&command, data, 4);
            data += 4;
            size -= 4;
        }
        const uint32_t length = std::min<uint32_t>(std::min<uint32_t>(wanted, uint32_t(kSkarnMaxDataBytes)),
                                                   uint32_t(size));
        if (selector & 0x80) {
            if (device.isSelfTestOn())
                device.stopSelfTest();
            else
                device.startSelfTest();
        }
        std::vector<uint8_t> packet = packetOf(command, data, length, sender);
        data += length;
        size -= length;
        ZovSkarn::onDataPacket(packet.data(), &device);
        // The answers come round once more, then the clock moves past the self test's wait.
        for (int32_t pass = 0; pass < 4; ++pass) {
            std::vector<std::vector<uint8_t>> answers;
            answers.swap(gSent);
            for (const auto& answer : answers)
                ZovSkarn::onDataPacket(answer.data(), &device);
            device.idle();
            check(device);
        }
        gNow += 150;
        device.idle();
        check(device);
    }
    ZovSkarn::setClock(nullptr);
    return 0;
}
