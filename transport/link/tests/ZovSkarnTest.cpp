#include "transport/link/ZovSkarn.h"

#include "engine/bsio/BsioHost.h"
#include "engine/bsio/SkarnChannel.h"
#include "persistence/archives/FBinaryArchive.h"
#include "foundation/settings/FDefaultPool.h"
#include "persistence/streams/FMemoryStream.h"
#include "transport/TGTransport.h"
#include "transport/TTimeDomain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

int32_t gNow = 0;
int32_t testClock() { return gNow; }

// A data packet as the link's channel hands it over: header words in host order.
std::vector<uint8_t> packetImage(uint32_t command, const uint8_t* payload, int32_t length, uint32_t sender)
{
    std::vector<uint8_t> packet(size_t(32 + length), 0);
    packet[0] = 0xB8;
    packet[1] = 0x3E;
    packet[2] = kSkarnDataPacket;
    const uint32_t header[6] = {uint32_t(length), kSkarnDataTag, 0, sender, command, 8};
    std::memcpy(packet.data() + 8, header, sizeof header);
    if (length > 0)
        std::memcpy(packet.data() + 32, payload, size_t(length));
    return packet;
}

// Stations whose commands reach the next one round the ring, through each one's receive
// ring and idle pass as on the real link.
class StationRing {
public:
    explicit StationRing(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            devices_.push_back(std::make_unique<ZovSkarn>());
            ZovSkarn* d = devices_.back().get();
            d->setStationWordForTest(0xFFFFFF00u | uint32_t(10 + i));
            d->setSendHookForTest(&StationRing::sent, this);
        }
    }
    ZovSkarn& operator[](size_t i) { return *devices_[i]; }
    size_t size() const { return devices_.size(); }

    // Carries packets and runs idle passes until nothing moves.
    void settle(int32_t passes = 200)
    {
        for (int32_t p = 0; p < passes; ++p) {
            std::deque<std::pair<size_t, std::vector<uint8_t>>> now;
            now.swap(pending_);
            for (auto& [to, packet] : now)
                ZovSkarn::onDataPacket(packet.data(), devices_[to].get());
            for (auto& d : devices_)
                d->idle();
            if (pending_.empty() && now.empty())
                return;
        }
    }

    // Sent, by command and the station that sent it.
    std::map<std::pair<uint32_t, size_t>, int32_t> counts;

private:
    static void sent(ZovSkarn* device, uint32_t command, const uint8_t* payload, int32_t length, uint32_t sender,
                     void* context)
    {
        auto* self = static_cast<StationRing*>(context);
        size_t from = 0;
        while (self->devices_[from].get() != device)
            ++from;
        ++self->counts[{command, from}];
        self->pending_.emplace_back((from + 1) % self->devices_.size(), packetImage(command, payload, length, sender));
    }

    std::vector<std::unique_ptr<ZovSkarn>> devices_;
    std::deque<std::pair<size_t, std::vector<uint8_t>>> pending_;
};

class ZovSkarnTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gNow = 1000;
        ZovSkarn::setClock(&testClock);
    }
    void TearDown() override { ZovSkarn::setClock(nullptr); }
};

std::vector<std::string> namesOf(ZovSkarn& d)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < d.getStationCount(); ++i)
        names.emplace_back(d.getStation(i)->name);
    return names;
}

TEST_F(ZovSkarnTest, TheRingOrderGivesEveryStationTheSameRowsInRingOrder)
{
    StationRing ring(3);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i].setActive(true);
    ring.settle();
    const std::vector<std::string> expected = {"Lumetra Kiv Mac (10)", "Lumetra Kiv Mac (11)", "Lumetra Kiv Mac (12)"};
    for (size_t i = 0; i < ring.size(); ++i) {
        SCOPED_TRACE(i);
        std::vector<std::string> names = namesOf(ring[i]);
        // Each station's list starts where its own token started: the same ring, rotated.
        ASSERT_EQ(names.size(), 3u);
        std::rotate(names.begin(), std::find(names.begin(), names.end(), expected[0]), names.end());
        EXPECT_EQ(names, expected);
        EXPECT_EQ(std::string(ring[i].getStation(ring[i].getMyIndex())->name), ring[i].getStationName());
    }
}

TEST_F(ZovSkarnTest, OneStationCabledToItselfListsItselfAndPassesTheSelfTest)
{
    StationRing ring(1);
    ring[0].setActive(true);
    ring.settle();
    ASSERT_EQ(ring[0].getStationCount(), 1);
    EXPECT_STREQ(ring[0].getStation(0)->name, "Lumetra Kiv Mac (10)");
    EXPECT_EQ(ring[0].getMyIndex(), 0);
    // Its own hello is not passed on, but starts the two rounds of the ring order.
    EXPECT_EQ((ring.counts[{ZovSkarn::kHello, 0}]), 1);
    EXPECT_EQ((ring.counts[{ZovSkarn::kRingOrder, 0}]), 2);

    ring[0].startSelfTest();
    for (int32_t step = 0; step < 40; ++step) {
        ring.settle(1);
        gNow += ZovSkarn::kAnswerDelayMs + 1;
    }
    uint32_t sent = 0, received = 0, errors = 0;
    ring[0].getSelfTestCounts(&sent, &received, &errors);
    EXPECT_GE(sent, 20u);
    EXPECT_GE(received + 1, sent);
    EXPECT_LE(received, sent);
    EXPECT_EQ(errors, 0u);
    ring[0].stopSelfTest();
    ring[0].getSelfTestCounts(&sent, &received, &errors);
    EXPECT_EQ(sent + received + errors, 0u);
}

TEST_F(ZovSkarnTest, AnUnansweredTestPacketCountsAnErrorAfter200msAndGoesAgain)
{
    ZovSkarn device;
    device.setStationWordForTest(0xFFFFFF0A);
    int32_t sends = 0;
    device.setSendHookForTest([](ZovSkarn*, uint32_t command, const uint8_t*, int32_t, uint32_t, void* c) {
        if (command == ZovSkarn::kSelfTest)
            ++*static_cast<int32_t*>(c);
    }, &sends);
    device.startSelfTest(); // no engine: latencies 0, the timeout is raised to 200 ms
    struct Step {
        int32_t at;
        int32_t sends;
        uint32_t errors;
    } steps[] = {{199, 1, 0}, {200, 1, 0}, {201, 2, 1}};
    const int32_t start = gNow;
    for (const Step& s : steps) {
        gNow = start + s.at;
        device.idle();
        uint32_t sent = 0, received = 0, errors = 0;
        device.getSelfTestCounts(&sent, &received, &errors);
        EXPECT_EQ(sends, s.sends) << s.at;
        EXPECT_EQ(errors, s.errors) << s.at;
    }
}

TEST_F(ZovSkarnTest, LocatorsAndTempoTravelButAreNotTakenOrPassedOnWhenTheyComeBack)
{
    StationRing ring(3);
    for (size_t i = 0; i < ring.size(); ++i)
        ring[i].setActive(true);
    ring.settle();
    ring.counts.clear();
    TGTransport& transport = gTransport();
    const double rate = transport.getSampleRate();
    transport.setLocators(TTime(gSecondsDomain, 2.0), TTime(gSecondsDomain, 6.0));
    ring[0].sendLocators(false);
    ring[0].sendTempo(true);
    // What the others apply from station 0 is what station 0 sent: moved away first to see it.
    transport.setLocators(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 1.0));
    ring.settle();
    for (uint32_t command : {uint32_t(ZovSkarn::kLocators), uint32_t(ZovSkarn::kTempo)}) {
        SCOPED_TRACE(command);
        EXPECT_EQ((ring.counts[{command, 0}]), 1) << "sent once, not passed on when it came back";
        EXPECT_EQ((ring.counts[{command, 1}]), 1);
        EXPECT_EQ((ring.counts[{command, 2}]), 1);
    }
    EXPECT_NEAR(transport.getLeftLocator().convertInto(gSecondsDomain), std::floor(2.0 * rate + 0.5) / rate, 1e-9);
    EXPECT_NEAR(transport.getRightLocator().convertInto(gSecondsDomain), std::floor(6.0 * rate + 0.5) / rate, 1e-9);
    // Unchanged locators are not sent again.
    ring.counts.clear();
    ring[0].sendLocators(false);
    ring.settle();
    EXPECT_EQ((ring.counts[{uint32_t(ZovSkarn::kLocators), 0}]), 0);
    ring[0].sendLocators(true); // forced
    ring.settle();
    EXPECT_EQ((ring.counts[{uint32_t(ZovSkarn::kLocators), 0}]), 1);
}

TEST_F(ZovSkarnTest, AReceivedBandwidthIsLimitedToWhatTheLinkCarries)
{
    struct Case {
        uint32_t bits;
        int32_t kept;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {23, 23}, {24, 24}, {25, 24}, {30, 24}, {0xFFFFFFFF, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bits);
        ZovSkarn device;
        device.setStationWordForTest(0xFFFFFF0A);
        int32_t passedOn = 0;
        device.setSendHookForTest([](ZovSkarn*, uint32_t command, const uint8_t*, int32_t, uint32_t, void* c) {
            if (command == ZovSkarn::kBandwidth)
                ++*static_cast<int32_t*>(c);
        }, &passedOn);
        uint8_t payload[8] = {};
        skarnWriteLittle32(payload + 4, k.bits);
        device.handlePacket(packetImage(ZovSkarn::kBandwidth, payload, 8, 0xFFFFFF0B).data());
        EXPECT_EQ(device.getBandwidthBits(), k.kept);
        EXPECT_EQ(passedOn, 1);
        // Its own comes back: not applied, not passed on.
        skarnWriteLittle32(payload + 4, 7);
        device.handlePacket(packetImage(ZovSkarn::kBandwidth, payload, 8, 0xFFFFFF0A).data());
        EXPECT_EQ(device.getBandwidthBits(), k.kept);
        EXPECT_EQ(passedOn, 1);
    }
}

TEST_F(ZovSkarnTest, AFullReceiveRingDropsTheNewestPacketAndKeepsWhatWaits)
{
    ZovSkarn device;
    device.setStationWordForTest(0xFFFFFF0A);
    device.setSendHookForTest([](ZovSkarn*, uint32_t, const uint8_t*, int32_t, uint32_t, void*) {}, nullptr);
    // Unknown commands are only counted; each entry takes 32 + 16320 bytes: 16 fit.
    std::vector<uint8_t> data(size_t(kSkarnMaxDataBytes), 0x11);
    const std::vector<uint8_t> big = packetImage(999, data.data(), kSkarnMaxDataBytes, 0xFFFFFF0B);
    for (int32_t i = 0; i < 16; ++i)
        ZovSkarn::onDataPacket(big.data(), &device);
    EXPECT_EQ(device.getDroppedPackets(), 0u);
    ZovSkarn::onDataPacket(big.data(), &device); // the 17th: no room
    EXPECT_EQ(device.getDroppedPackets(), 1u);
    device.idle();
    EXPECT_EQ(device.getReceiveCount(), 16u);
    // Room again: the next goes in at the start of the block and is read from there.
    for (int32_t i = 0; i < 3; ++i)
        ZovSkarn::onDataPacket(big.data(), &device);
    device.idle();
    EXPECT_EQ(device.getReceiveCount(), 19u);
    EXPECT_EQ(device.getDroppedPackets(), 1u);
}

TEST_F(ZovSkarnTest, StationInfoIsStoredUpTo64StationsAndAlwaysPassedOn)
{
    ZovSkarn device;
    device.setStationWordForTest(0xFFFFFF0A);
    int32_t passedOn = 0;
    device.setSendHookForTest([](ZovSkarn*, uint32_t command, const uint8_t*, int32_t, uint32_t, void* c) {
        if (command == ZovSkarn::kStationInfo)
            ++*static_cast<int32_t*>(c);
    }, &passedOn);
    uint8_t info[ZovSkarn::kInfoBytes] = {};
    info[47] = 1;
    for (uint32_t i = 0; i < 65; ++i) {
        std::snprintf(reinterpret_cast<char*>(info + 48), 32, "Station %u", i);
        device.handlePacket(packetImage(ZovSkarn::kStationInfo, info, sizeof info, 0x100u + i).data());
        EXPECT_EQ(device.getStationCount(), int32_t(std::min(i + 1, 64u))) << i;
    }
    EXPECT_EQ(passedOn, 65);
    EXPECT_STREQ(device.getStation(63)->name, "Station 63");
}

TEST_F(ZovSkarnTest, ARingTokenWithACountOutside0To63IsIgnored)
{
    struct Case {
        int16_t count;
        bool passedOn;
    } cases[] = {{-1, false}, {0, true}, {62, true}, {63, true}, {64, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.count);
        ZovSkarn device;
        device.setStationWordForTest(0xFFFFFF0A);
        int32_t passedOn = 0;
        device.setSendHookForTest([](ZovSkarn*, uint32_t command, const uint8_t*, int32_t, uint32_t, void* c) {
            if (command == ZovSkarn::kRingOrder)
                ++*static_cast<int32_t*>(c);
        }, &passedOn);
        uint8_t token[ZovSkarn::kTokenBytes] = {};
        std::memcpy(token + 2, &k.count, 2);
        device.handlePacket(packetImage(ZovSkarn::kRingOrder, token, sizeof token, 0xFFFFFF0B).data());
        EXPECT_EQ(passedOn, k.passedOn ? 1 : 0);
    }
}

TEST_F(ZovSkarnTest, AUserNamedStationKeepsItsNameThroughTheRingOrder)
{
    StationRing ring(2);
    ring[1].setStationName("Studio B");
    ring[0].setActive(true);
    ring[1].setActive(true);
    ring.settle();
    std::vector<std::string> names = namesOf(ring[0]);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_NE(std::find(names.begin(), names.end(), "Studio B"), names.end());
    EXPECT_STREQ(ring[1].getStationName(), "Studio B");
    EXPECT_STREQ(ring[0].getStationName(), "Lumetra Kiv Mac (10)");
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST_F(ZovSkarnTest, StoredBandwidthIsLimitedTo1Through24)
{
    struct Case {
        int32_t stored, read;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {23, 23}, {24, 24}, {25, 24}, {30, 24}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stored);
        FDefaultPool::setInt(ZovSkarn::kSettingsSection, "BandwidthBits", k.stored);
        ZovSkarn device;
        device.setSendHookForTest([](ZovSkarn*, uint32_t, const uint8_t*, int32_t, uint32_t, void*) {}, nullptr);
        device.activatePorts();
        EXPECT_EQ(device.getBandwidthBits(), k.read);
        device.deactivatePorts(false);
    }
    FDefaultPool::removeSection(ZovSkarn::kSettingsSection, 0);
}

TEST_F(ZovSkarnTest, OnlineSwitchesTheLinkOnFirstAndActiveOffTakesOnlineWithIt)
{
    ZovSkarn device;
    device.setStationWordForTest(0xFFFFFF0A);
    device.setSendHookForTest([](ZovSkarn*, uint32_t, const uint8_t*, int32_t, uint32_t, void*) {}, nullptr);
    device.setOnline(true);
    EXPECT_TRUE(device.isLinkActive());
    EXPECT_TRUE(device.isOnline());
    EXPECT_TRUE(bsioHost().skarnChannel().followsSync());
    device.setActive(false);
    EXPECT_FALSE(device.isOnline());
    EXPECT_FALSE(bsioHost().skarnChannel().followsSync());
}

TEST_F(ZovSkarnTest, LeavingSaysGoodbyeAndSwitchesTheLinkOffOnceItHasGoneWithoutWaiting)
{
    ZovSkarn device;
    device.setStationWordForTest(0xFFFFFF0A);
    std::vector<uint32_t> commands;
    device.setSendHookForTest([](ZovSkarn*, uint32_t command, const uint8_t*, int32_t, uint32_t, void* c) {
        static_cast<std::vector<uint32_t>*>(c)->push_back(command);
    }, &commands);
    device.setActive(true);
    ASSERT_TRUE(bsioHost().skarnChannel().isActive());
    commands.clear();
    const int32_t start = gNow;
    device.setActive(false);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.front(), uint32_t(ZovSkarn::kLeave));
    EXPECT_EQ(gNow, start) << "nothing waited";
    struct Step {
        int32_t at;
        bool linkOn;
    } steps[] = {{249, true}, {250, false}};
    for (const Step& s : steps) {
        gNow = start + s.at;
        device.idle();
        EXPECT_EQ(bsioHost().skarnChannel().isActive(), s.linkOn) << s.at;
    }
}

// The deck closing the engine: the goodbye goes out at once and the others forget this
// station, which stays Active for the engine opened next (a driver change keeps the link).
TEST_F(ZovSkarnTest, ClosingTheEngineSaysGoodbyeAndKeepsTheDeviceActive)
{
    for (const bool active : {true, false}) {
        ZovSkarn device;
        device.setStationWordForTest(0xFFFFFF0A);
        std::vector<uint32_t> commands;
        device.setSendHookForTest([](ZovSkarn*, uint32_t command, const uint8_t*, int32_t, uint32_t, void* c) {
            static_cast<std::vector<uint32_t>*>(c)->push_back(command);
        }, &commands);
        device.setActive(active);
        commands.clear();
        const int32_t start = gNow;
        device.engineClosing();
        EXPECT_EQ(commands, active ? std::vector<uint32_t>{uint32_t(ZovSkarn::kLeave)} : std::vector<uint32_t>{})
            << active;
        EXPECT_EQ(device.isLinkActive(), active);
        EXPECT_EQ(device.getStationCount(), 0) << active;
        // No later idle pass switches the link off as a goodbye's end would.
        gNow = start + 1000;
        device.idle();
        EXPECT_EQ(bsioHost().skarnChannel().isActive(), active) << active;
        device.setActive(false);
        gNow = start + 2000;
        device.idle();
    }
}

}} // namespace
} // namespace lumetra

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// The stored form: 'Tarq', the ports and offset, the flags, the driver's layout and name,
// the bandwidth, a reserved word and 64 zero bytes, all big-endian.
std::vector<uint8_t> storedForm(int32_t tag, int32_t input, int32_t output, uint8_t active, int32_t bits)
{
    std::vector<uint8_t> bytes;
    auto word = [&](int32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(uint32_t(v) >> shift));
    };
    word(tag);
    word(input);
    word(output);
    word(-300);
    bytes.insert(bytes.end(), {active, 1, 1, 0});
    word(0);
    word(0);
    bytes.resize(bytes.size() + 64, 0); // no driver
    word(bits);
    word(0);
    bytes.resize(bytes.size() + 64, 0);
    return bytes;
}

TEST_F(ZovSkarnTest, TheStoredFormKeepsItsLayoutAndPortsOfAnotherDriverSwitchTheLinkOff)
{
    ZovSkarn device;
    device.setSendHookForTest([](ZovSkarn*, uint32_t, const uint8_t*, int32_t, uint32_t, void*) {}, nullptr);
    device.setTransmitTimeOffset(-300);
    device.setBandwidthBits(7);
    FMemoryStream out;
    FBinaryArchive writing(&out, true);
    ASSERT_TRUE(device.write(writing));
    ASSERT_EQ(out.getSize(), 164);
    out.rewind();
    std::vector<uint8_t> written(164);
    ASSERT_TRUE(out.readBytes(written.data(), 164));
    std::vector<uint8_t> expected = storedForm(ZovSkarn::kStreamTag, 0, 0, 0, 7);
    expected[17] = 0; // not Online
    EXPECT_EQ(written, expected);

    struct Case {
        int32_t tag, bits;
        bool read;
        int32_t keptBits;
    } cases[] = {{ZovSkarn::kStreamTag, 30, true, 24}, {ZovSkarn::kStreamTag, 0, true, 1},
                 {ZovSkarn::kStreamTag, 12, true, 12}, {0x54617272, 12, false, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bits);
        ZovSkarn reader;
        reader.setSendHookForTest([](ZovSkarn*, uint32_t, const uint8_t*, int32_t, uint32_t, void*) {}, nullptr);
        reader.setBandwidthBits(5);
        std::vector<uint8_t> bytes = storedForm(k.tag, 3, 5, 1, k.bits);
        FMemoryStream in(bytes.data(), int64_t(bytes.size()));
        FBinaryArchive reading(&in, false);
        EXPECT_EQ(reader.read(reading), k.read);
        EXPECT_EQ(reader.getBandwidthBits(), k.keptBits);
        // No driver reports the stored channels in use: the ports are cleared, the link off.
        EXPECT_EQ(reader.getInputPort(), 0);
        EXPECT_EQ(reader.getOutputPort(), 0);
        EXPECT_FALSE(reader.isLinkActive());
    }
}

}} // namespace
} // namespace lumetra
