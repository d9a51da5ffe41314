// The HUI remote against a scripted surface on the virtual loopback: faders, meters, the
// time code and strip displays, the keypad, V-pots, shifting and the ping that watches the
// connection, each with the bytes it sends computed by hand.
#include <gtest/gtest.h>

#include "devices/remote/surfaces/PHuiRemote.h"
#include "devices/remote/surfaces/tests/SurfaceTestSupport.h"
#include "foundation/messaging/FDependencies.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GCommand.h"
#include "framework/GCommandManager.h"
#include "model/MMarkerEvent.h"
#include "model/MMarkerTrackEvent.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PMarkerDevice.h"
#include "transport/TGTransport.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

double gSeconds = 0;
double testSeconds() { return gSeconds; }

// A switch: zone, then port with bit 6 when pressed.
Messages press(uint8_t zone, uint8_t port, bool pressed = true, uint8_t channel = 0)
{
    return {{uint8_t(0xB0 | channel), 0x0F, zone}, {uint8_t(0xB0 | channel), 0x2F, uint8_t(port | (pressed ? 0x40 : 0))}};
}

Bytes timecode(std::array<uint8_t, 8> digits)
{
    Bytes bytes{0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x11};
    bytes.insert(bytes.end(), digits.begin(), digits.end());
    bytes.push_back(0xF7);
    return bytes;
}

class HuiRemoteTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        wirePorts(PHuiRemote::kDeviceClass);
        gSeconds = 0;
        PHuiRemote::setClock(&testSeconds);
        for (int32_t i = 0; i < zovMixer->getChannelCount(); ++i) {
            ValueChannel* channel = zovMixer->channel(i);
            channel->add(1025, 0, 32767);
            channel->add(1026, 0, 32767);
            channel->add(1028, 0, 1);
            channel->add(4009, 0, 32767);
            channel->add(4011, 0, 32767);
        }
    }
    void TearDown() override
    {
        SurfaceTest::TearDown();
        PHuiRemote::setClock(nullptr);
    }
    // Activated, pinged once and answered: bound and greeted.
    PHuiRemote* connect()
    {
        hui = new PHuiRemote;
        surface = hui;
        EXPECT_TRUE(hui->activatePorts());
        idle();
        deliver({{0x90, 0x00, 0x7F}});
        takeSent();
        return hui;
    }
    UIntValue* value(int32_t channel, int32_t tag) { return zovMixer->channel(channel)->values.at(tag); }
    void set(int32_t channel, int32_t tag, int32_t v)
    {
        value(channel, tag)->setValue(v);
        FDependencies::getTable().flushDeferred(nullptr);
    }

    PHuiRemote* hui = nullptr;
};

TEST_F(HuiRemoteTest, FaderPositionsBothWays)
{
    const struct {
        int32_t value;
        int32_t position;
    } positions[] = {{0, 0}, {25855, 384}, {25856, 384}, {32767, 511}, {1, 0}, {34, 1}, {16384, 243}};
    for (const auto& p : positions)
        EXPECT_EQ(PHuiFader::positionOf(p.value), p.position) << p.value;
    const struct {
        int32_t position;
        int32_t value;
    } values[] = {{0, 0}, {383, 25789}, {384, 25856}, {385, 25910}, {511, 32767}, {512, 32767}, {-1, 0}};
    for (const auto& v : values)
        EXPECT_EQ(PHuiFader::valueOf(v.position), v.value) << v.position;
    connect();
    // Out: high byte then low byte.
    const struct {
        int32_t value;
        Messages sent;
    } out[] = {{25856, {{0xB0, 0x02, 0x60}, {0xB0, 0x22, 0x00}}},
               {32767, {{0xB0, 0x02, 0x7F}, {0xB0, 0x22, 0x60}}},
               {0, {{0xB0, 0x02, 0x00}, {0xB0, 0x22, 0x00}}}};
    for (const auto& o : out) {
        set(2, 1025, o.value);
        EXPECT_EQ(takeSent(), o.sent) << o.value;
    }
    // In: a high byte alone moves nothing; with its low byte it does.
    deliver({{0xB0, 0x02, 0x60}});
    EXPECT_EQ(value(2, 1025)->getValue(), 0);
    deliver({{0xB0, 0x22, 0x00}});
    EXPECT_EQ(value(2, 1025)->getValue(), 25856);
    deliver({{0xB0, 0x02, 0x7F}, {0xB0, 0x22, 0x60}});
    EXPECT_EQ(value(2, 1025)->getValue(), 32767);
    // Fader 8 is beyond the eight of a channel: controller 0x08 is no fader.
    deliver({{0xB0, 0x08, 0x10}, {0xB0, 0x28, 0x00}});
    EXPECT_EQ(value(2, 1025)->getValue(), 32767);
}

TEST_F(HuiRemoteTest, MetersSendTheLevelOfEachSide)
{
    connect();
    const struct {
        int32_t tag;
        int32_t value;
        Bytes sent;
    } meters[] = {{4009, 16384, {0xA0, 0x03, 0x06}}, {4009, 32767, {0xA0, 0x03, 0x0C}}, {4011, 32767, {0xA0, 0x03, 0x1C}},
                  {4011, 0, {0xA0, 0x03, 0x10}},     {4009, 1365, {0xA0, 0x03, 0x00}},  {4009, 1366, {0xA0, 0x03, 0x01}}};
    for (const auto& m : meters) {
        set(3, m.tag, m.value);
        EXPECT_EQ(takeSent(), (Messages{m.sent})) << m.tag << " = " << m.value;
    }
}

TEST_F(HuiRemoteTest, TimecodeDigitsAndStripNames)
{
    const struct {
        const char* text;
        std::array<uint8_t, 8> digits; // d1 first, as sent
    } codes[] = {
        {"01:02:03:04", {0x04, 0x00, 0x13, 0x00, 0x12, 0x00, 0x11, 0x00}},
        {"12345", {0x00, 0x00, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"123456789", {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}}, // eight digits at most
        {"", {}},
        {"1 . 2", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01}},
    };
    for (const auto& c : codes)
        EXPECT_EQ(PHuiRemote::timecodeDigits(c.text), c.digits) << c.text;
    const struct {
        const char* name;
        const char* shown;
    } names[] = {{"Ch 12", "Ch12"}, {"Ch 123", "C123"}, {"Ch 1234", "1234"}, {"Ch 12345", "Ch 1"},
                 {"Ch 1", "Ch 1"},  {"Ch 1a", "Ch 1"},  {"Audio 1", "Audi"}, {"Ch", "Ch  "},
                 {"", "    "},      {"\xC1\x01z", "A z "}};
    for (const auto& n : names)
        EXPECT_EQ(PHuiRemote::stripName(n.name), n.shown) << n.name;
}

TEST_F(HuiRemoteTest, TheKeypadEntryShowsOnTheTimecodeAndEnterEndsIt)
{
    connect();
    deliver(press(0x13, 1));
    EXPECT_EQ(takeSent(), (Messages{timecode({0x01, 0, 0, 0, 0, 0, 0, 0})}));
    deliver(press(0x13, 1, false)); // a release types nothing
    EXPECT_EQ(takeSent(), Messages{});
    deliver(press(0x13, 3));
    EXPECT_EQ(takeSent(), (Messages{timecode({0x02, 0x01, 0, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(hui->getKeypadEntry(), "12");
    // Zones and ports outside the tables do nothing.
    for (const Messages& none : {press(0x13, 8), press(0x13, 0x0F), press(0x30, 1), press(0x7F, 0)}) {
        deliver(none);
        EXPECT_EQ(takeSent(), Messages{});
    }
    EXPECT_EQ(hui->getKeypadEntry(), "12");
    // Delete: the last character; enter: the entry ends (no project: no marker to locate).
    deliver(press(0x15, 4));
    EXPECT_EQ(takeSent(), (Messages{timecode({0x01, 0, 0, 0, 0, 0, 0, 0})}));
    deliver(press(0x15, 2));
    EXPECT_EQ(hui->getKeypadEntry(), "19");
    takeSent();
    deliver(press(0x13, 5));
    EXPECT_EQ(hui->getKeypadEntry(), "");
}

// The active project, as the list of open projects makes it, with the marker device every
// project has.
class ActiveProject {
public:
    ActiveProject() : root(new MRoot(nullptr, "Tracks"))
    {
        root->setFlag(MRoot::kUnattached, false);
        root->setLength(600.0);
        MProject::instance().addRoot(root);
        MProject::instance().activateRoot(root);
    }
    ~ActiveProject()
    {
        MProject::instance().removeRoot(root);
        MProject::resetForTesting();
        root->release();
    }
    ActiveProject(const ActiveProject&) = delete;
    ActiveProject& operator=(const ActiveProject&) = delete;
    PMarkerDevice* markers() const { return root->getMarkerDevice(); }
    // Marker n's start in seconds; -1 when there is none.
    double markerStart(int32_t n) const
    {
        MMarkerEvent* marker = markers()->findPositionMarker(n);
        return marker ? markers()->getTrack()->getDomain().convertValue(marker->getStart(), gSecondsDomain) : -1.0;
    }
    MRoot* root;
};

// The keypad's digits: zone 0x13 holds 0-6, zone 0x15 7-9.
Messages keypad(const std::string& digits)
{
    static const std::map<char, std::pair<uint8_t, uint8_t>> keys = {
        {'0', {0x13, 0}}, {'1', {0x13, 1}}, {'2', {0x13, 3}}, {'3', {0x13, 6}}, {'4', {0x13, 2}},
        {'5', {0x13, 4}}, {'6', {0x13, 7}}, {'7', {0x15, 0}}, {'8', {0x15, 1}}, {'9', {0x15, 2}}};
    Messages messages;
    for (char digit : digits) {
        const auto [zone, port] = keys.at(digit);
        for (const Bytes& m : press(zone, port))
            messages.push_back(m);
    }
    return messages;
}

void locateTo(double seconds)
{
    gTransport().locate(TTime(gSecondsDomain, seconds));
    gTransport().tick();
}

int gMarkerWindows = 0;
CmObject* countMarkerWindow(PMarkerDevice*, CmObject*)
{
    ++gMarkerWindows;
    return nullptr;
}

TEST_F(HuiRemoteTest, TheKeypadStoresAndLocatesTheActiveProjectsMarkers)
{
    TGTransport::resetForTesting();
    ActiveProject project;
    connect();
    // 1 2 and the store key: marker 12 at the position, the entry ended.
    locateTo(3.0);
    deliver(keypad("12"));
    deliver(press(0x14, 0));
    EXPECT_DOUBLE_EQ(project.markerStart(12), 3.0);
    EXPECT_EQ(hui->getKeypadEntry(), "");
    // Stored again elsewhere, the same marker moves.
    locateTo(5.0);
    deliver(keypad("12"));
    deliver(press(0x14, 0));
    EXPECT_DOUBLE_EQ(project.markerStart(12), 5.0);
    // 1 2 enter locates there; a marker the project does not have leaves the position.
    const struct {
        const char* entry;
        double from, to;
    } locates[] = {{"12", 0.0, 5.0}, {"11", 1.0, 1.0}, {"13", 1.0, 1.0}, {"0012", 2.0, 5.0}};
    for (const auto& l : locates) {
        locateTo(l.from);
        deliver(keypad(l.entry));
        deliver(press(0x13, 5));
        gTransport().tick();
        EXPECT_DOUBLE_EQ(gTransport().getPositionSeconds(), l.to) << l.entry;
        EXPECT_EQ(hui->getKeypadEntry(), "") << l.entry;
    }
    // The time code display has eight digits: a ninth is not taken (a longer entry is no
    // number "%d" reads).
    locateTo(2.0);
    deliver(keypad("98765432"));
    takeSent();
    deliver(keypad("1"));
    EXPECT_EQ(takeSent(), Messages{});
    EXPECT_EQ(hui->getKeypadEntry(), "98765432");
    deliver(press(0x14, 0));
    EXPECT_DOUBLE_EQ(project.markerStart(98765432), 2.0);
    // The marker window key opens the active project's marker window.
    PMarkerDevice::setWindowMaker(&countMarkerWindow);
    gMarkerWindows = 0;
    deliver(press(0x09, 3));
    EXPECT_EQ(gMarkerWindows, 1);
    PMarkerDevice::setWindowMaker(nullptr);
    TGTransport::resetForTesting();
}

TEST_F(HuiRemoteTest, VpotsStepBy768AndKeepTo0Through32767)
{
    connect();
    const struct {
        uint8_t input;
        int32_t from;
        int32_t to;
    } turns[] = {{0x43, 1000, 1768}, {0x03, 1768, 1000}, {0x03, 500, 0},
                 {0x43, 32000, 32767}, {0x41, 32767, 32767}, {0x40, 100, 100}};
    for (const auto& t : turns) {
        set(2, 1026, t.from);
        takeSent();
        deliver({{0xB0, 0x42, t.input}});
        EXPECT_EQ(value(2, 1026)->getValue(), t.to) << int(t.input) << " from " << t.from;
    }
    // The ring: position 1..12, the centre of a pan with 0x40.
    set(2, 1026, 63 << 8);
    EXPECT_EQ(takeSent(), (Messages{{0xB0, 0x12, uint8_t((63 * 256 * 11 / 32767 + 1) | 0x40)}}));
    set(2, 1026, 32767);
    EXPECT_EQ(takeSent(), (Messages{{0xB0, 0x12, 12}}));
}

TEST_F(HuiRemoteTest, ShiftingKeepsEachRemoteAtItsFirstChannel)
{
    connect();
    auto* second = new PHuiRemote;
    second->activatePorts();
    EXPECT_EQ(hui->getChannelOffset(), 0);
    EXPECT_EQ(second->getChannelOffset(), 8);
    deliver(press(0x0A, 1)); // 8 down, on every HUI
    EXPECT_EQ(hui->getChannelOffset(), 0);
    EXPECT_EQ(second->getChannelOffset(), 8);
    deliver(press(0x0A, 2)); // 1 up: the first to 1; ten channels keep the second at 8
    EXPECT_EQ(hui->getChannelOffset(), 1);
    EXPECT_EQ(second->getChannelOffset(), 8);
    deliver(press(0x0A, 3)); // 8 up: at most the last eight of ten
    EXPECT_EQ(hui->getChannelOffset(), 2);
    deliver(press(0x0A, 0)); // 1 down
    EXPECT_EQ(hui->getChannelOffset(), 1);
    // Strip 0 now moves the second channel.
    deliver({{0xB0, 0x00, 0x60}, {0xB0, 0x20, 0x00}});
    EXPECT_EQ(value(1, 1025)->getValue(), 25856);
    second->deactivatePorts(false);
    second->release();
}

// A fader's copy keeps its strip and its remote and follows the same value; its end leaves
// the edit of a touch open.
TEST_F(HuiRemoteTest, AFadersCopyKeepsItsStripRemoteAndValue)
{
    connect();
    set(2, 1025, 16384);
    PHuiFader& fader = hui->getFader(2);
    ASSERT_EQ(fader.getValue(), value(2, 1025));
    deliver(press(2, 0)); // strip 2's fader touched
    ASSERT_TRUE(fader.isTouched());
    takeSent();
    auto* copy = dynamic_cast<PHuiFader*>(fader.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->index, 2);
    EXPECT_EQ(copy->remote, hui);
    EXPECT_EQ(copy->getValue(), fader.getValue());
    EXPECT_STREQ(copy->getName(), fader.getName());
    EXPECT_EQ(copy->getMidiMaximum(), PHuiFader::kMaximum);
    EXPECT_EQ(copy->getMidiValue(), fader.getMidiValue());
    copy->release();
    EXPECT_TRUE(fader.isTouched()) << "the copy's end leaves the hand's edit open";
    EXPECT_EQ(value(2, 1025)->getValue(), 16384);
    deliver(press(2, 0, false));
    EXPECT_FALSE(fader.isTouched());
}

TEST_F(HuiRemoteTest, ASilenceOfMoreThanASecondIsLostAndTheNextAnswerRedrawsEverything)
{
    hui = new PHuiRemote;
    surface = hui;
    EXPECT_FALSE(hui->isA("PUniRemote")) << "no map, no banks";
    EXPECT_TRUE(hui->isA("PMidiRemote"));
    EXPECT_TRUE(hui->getFader(23).isA("PRemoteFader"));
    EXPECT_EQ(hui->getFader(23).index, 23);
    ASSERT_TRUE(hui->activatePorts());
    EXPECT_TRUE(hui->isLost()) << "until the surface first answers";
    idle();
    EXPECT_EQ(takeSent(), (Messages{{0x90, 0x00, 0x00}}));
    deliver({{0x90, 0x00, 0x7F}});
    EXPECT_FALSE(hui->isLost());
    const Messages greeting = takeSent();
    const struct {
        double at;
        bool lost;
    } ticks[] = {{0.875, false}, {1.0, false}, {1.125, true}};
    for (const auto& t : ticks) {
        gSeconds = t.at;
        idle();
        EXPECT_EQ(takeSent(), (Messages{{0x90, 0x00, 0x00}})) << t.at;
        EXPECT_EQ(hui->isLost(), t.lost) << t.at;
    }
    // Faster than the ping's period: no ping.
    gSeconds = 1.2;
    idle();
    EXPECT_EQ(takeSent(), Messages{});
    deliver({{0x90, 0x00, 0x7F}});
    EXPECT_FALSE(hui->isLost());
    const Messages again = takeSent();
    EXPECT_EQ(again, greeting) << "the display, the lights, the faders and the rings again";
    // The greeting: two centred lines, the assignment light, then every strip.
    ASSERT_GT(again.size(), 10u);
    EXPECT_EQ(again[0][7], 0x00);
    EXPECT_EQ(again[7][7], 0x07);
    EXPECT_EQ(again[8], (Bytes{0xB0, 0x0C, 0x0B}));
    EXPECT_EQ(again[9], (Bytes{0xB0, 0x2C, 0x42}));
    EXPECT_NE(std::find(again.begin(), again.end(), Bytes{0xB0, 0x07, 0x00}), again.end()) << "strip 7's fader";
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

TEST_F(HuiRemoteTest, TheShiftAndTheAssignmentSurviveASaveAndARestart)
{
    // A settings file of this start (none yet), the ports on the loopback again.
    EXPECT_FALSE(FDefaultPool::load("Defaults", "Lumetra", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    wirePorts(PHuiRemote::kDeviceClass);
    connect();
    deliver(press(0x0A, 2)); // one up
    deliver(press(0x0B, 3)); // V-pots on send 5
    ASSERT_EQ(hui->getChannelOffset(), 1);
    ASSERT_EQ(hui->getAssignment(), 3);
    hui->deactivatePorts(false);
    surface = nullptr;
    hui->release();
    ASSERT_TRUE(FDefaultPool::save());
    FDefaultPool::resetForTesting();
    ASSERT_TRUE(FDefaultPool::load("Defaults", "Lumetra", 1));
    ASSERT_TRUE(FDefaultPool::applyLoaded());
    connect();
    EXPECT_EQ(hui->getChannelOffset(), 1);
    EXPECT_EQ(hui->getAssignment(), 3);
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// The transport's on/off values and its display format, as the HUI binds them by tag.
class TransportValues : public PDevice {
public:
    TransportValues() : PDevice("Transport")
    {
        for (int32_t tag : {4017, 4018, 4019, 4020, 4021, 4024})
            values[tag] = new UIntValue(0, 1);
        values[4027] = new UIntValue(0, 9);
    }
    ~TransportValues() override
    {
        for (auto& [tag, value] : values)
            value->release();
    }
    UValue* queryParameterKind5(int32_t tag) override
    {
        const auto found = values.find(tag);
        return found != values.end() ? found->second : nullptr;
    }
    std::map<int32_t, UIntValue*> values;
};

Messages led(uint8_t zone, uint8_t port, bool on) { return {{0xB0, 0x0C, zone}, {0xB0, 0x2C, uint8_t(port | (on ? 0x40 : 0))}}; }

Messages joined(std::initializer_list<Messages> parts)
{
    Messages all;
    for (const Messages& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Messages mainLine(int32_t line, const std::string& text)
{
    Messages segments;
    for (int32_t segment = 0; segment < 4; ++segment) {
        Bytes bytes{0xF0, 0x00, 0x00, 0x66, 0x05, 0x00, 0x12, uint8_t(line * 4 + segment)};
        const std::string part = padded(text, 40).substr(size_t(segment) * 10, 10);
        bytes.insert(bytes.end(), part.begin(), part.end());
        bytes.push_back(0xF7);
        segments.push_back(bytes);
    }
    return segments;
}

TEST_F(HuiRemoteTest, TransportKeysMoveTheTransportAndItsLightsFollow)
{
    auto* transport = new TransportValues;
    studio->addDevice(transport, 0);
    connect();
    const struct {
        Messages keys;
        int32_t tag;
        int32_t value;
        Messages lights;
    } presses[] = {
        {press(0x0E, 4), 4017, 1, led(0x0E, 4, true)},                  // Start
        {press(0x0E, 5), 4021, 1, led(0x0E, 5, true)},                  // Record toggles
        {press(0x0E, 5), 4021, 0, led(0x0E, 5, false)},
        {press(0x0E, 1), 4020, 1, led(0x0E, 1, true)},                  // Rewind follows the key
        {press(0x0E, 1, false), 4020, 0, led(0x0E, 1, false)},
        {press(0x0E, 4, false), 4017, 1, {}},                           // Start acts on the press only
        {press(0x0F, 3), 4024, 1, led(0x0F, 3, true)},                  // the cycle toggles
    };
    for (const auto& p : presses) {
        deliver(p.keys);
        EXPECT_EQ(transport->values.at(p.tag)->getValue(), p.value) << p.tag;
        // Every transport light is sent again when one of them changes.
        const Messages sent = takeSent();
        for (size_t i = 0; i + 1 < p.lights.size(); i += 2) {
            const auto at = std::search(sent.begin(), sent.end(), p.lights.begin() + long(i), p.lights.begin() + long(i) + 2);
            EXPECT_NE(at, sent.end()) << p.tag;
        }
        if (p.lights.empty()) {
            EXPECT_EQ(sent, Messages{}) << p.tag;
        }
    }
    // The display format's three lights: bars and beats (0) the third, timecode (2-7) the first.
    transport->values.at(4027)->setValue(5);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(takeSent(), joined({led(0x16, 0, true), led(0x16, 1, false), led(0x16, 2, false)}));
    transport->values.at(4027)->setValue(0);
    FDependencies::getTable().flushDeferred(nullptr);
    EXPECT_EQ(takeSent(), joined({led(0x16, 0, false), led(0x16, 1, false), led(0x16, 2, true)}));
    hui->deactivatePorts(false);
}

TEST_F(HuiRemoteTest, TheEqSectionSelectsItsBandAndStepsItsKnobs)
{
    for (int32_t band = 0; band < 4; ++band) {
        zovMixer->channel(0)->add(fourCharCode("EQG0") + band, 0, 1000);
        zovMixer->channel(0)->add(fourCharCode("EQF0") + band, 0, 1000);
    }
    connect();
    // 25 steps up: band 1, its title uncentred on the upper line.
    deliver({{0xB0, 0x4C, 0x40 | 25}});
    const Messages sent = takeSent();
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(Messages(sent.begin(), sent.begin() + 4), mainLine(0, "EQ LoMid  Gain      Freq      Q         "));
    // Knob 1 is the band's gain: 16 a step, 256 with the coarse modifier held.
    deliver({{0xB0, 0x49, 0x42}});
    EXPECT_EQ(value(0, fourCharCode("EQG1"))->getValue(), 32);
    deliver(press(0x08, 1));
    deliver({{0xB0, 0x49, 0x42}});
    EXPECT_EQ(value(0, fourCharCode("EQG1"))->getValue(), 32 + 512);
    deliver(press(0x08, 1, false));
    deliver({{0xB0, 0x49, 0x05}}); // five down
    EXPECT_EQ(value(0, fourCharCode("EQG1"))->getValue(), 32 + 512 - 80);
    // Band 0 again: its own gain is another value.
    deliver({{0xB0, 0x4C, 0x19}});
    deliver({{0xB0, 0x49, 0x41}});
    EXPECT_EQ(value(0, fourCharCode("EQG0"))->getValue(), 16);
    EXPECT_EQ(value(0, fourCharCode("EQG1"))->getValue(), 32 + 512 - 80);
    // The counter keeps to 0-99: 63 down from 0 stays band 0, 99 is band 3.
    deliver({{0xB0, 0x4C, 0x3F}});
    deliver({{0xB0, 0x4C, 0x7F}, {0xB0, 0x4C, 0x7F}});
    deliver({{0xB0, 0x49, 0x41}});
    EXPECT_EQ(value(0, fourCharCode("EQG3"))->getValue(), 16);
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

class CountedCommand : public GCommand {
public:
    CountedCommand(const char* category, const char* name) : GCommand(category, name, name) {}
    int32_t execute(int32_t) override { return ++runs; }
    int32_t runs = 0;
};

TEST_F(HuiRemoteTest, EditAndWindowKeysPerformTheirCommandsOnThePressOnly)
{
    const struct {
        uint8_t zone, port;
        const char* category;
        const char* name;
    } keys[] = {{0x08, 3, "Edit", "Undo"},          {0x08, 7, "File", "Save"},
                {0x09, 0, "Devices", "ZOV Mixer"},  {0x09, 1, "Devices", "ZOV Channel Settings"},
                {0x09, 2, "Transport", "Panel"},    {0x1A, 0, "Edit", "Paste"},
                {0x1A, 1, "Edit", "Cut"},           {0x1A, 3, "Edit", "Delete"},
                {0x1A, 4, "Edit", "Copy"}};
    std::vector<CountedCommand*> commands;
    for (const auto& k : keys) {
        commands.push_back(new CountedCommand(k.category, k.name));
        GCommandManager::instance().addCommand(commands.back());
    }
    connect();
    for (size_t i = 0; i < std::size(keys); ++i) {
        deliver(press(keys[i].zone, keys[i].port));
        deliver(press(keys[i].zone, keys[i].port, false));
        for (size_t j = 0; j < commands.size(); ++j)
            EXPECT_EQ(commands[j]->runs, j <= i ? 1 : 0) << keys[i].name << " then " << keys[j].name;
    }
    // Port 2 of the edit zone and port 4 of the first are no keys.
    deliver(press(0x1A, 2));
    deliver(press(0x08, 4));
    for (CountedCommand* command : commands)
        EXPECT_EQ(command->runs, 1) << command->getName().text();
}

}} // namespace
} // namespace lumetra::test

namespace lumetra::test {
namespace { namespace LUMETRA_UNIT {

// A transport whose locate value (4025) is a time in seconds.
class LocatingTransport : public PDevice {
public:
    LocatingTransport() : PDevice("Transport") {}
    UValue* queryParameterKind5(int32_t tag) override { return tag == 4025 ? &locate : nullptr; }
    TTimeValue locate;
};

TEST_F(HuiRemoteTest, TheJogWheelLocatesBySquaredStepsNeverBeforeZero)
{
    auto* transport = new LocatingTransport;
    studio->addDevice(transport, 0);
    connect();
    const struct {
        uint8_t input;
        double seconds;
    } turns[] = {{0x41, 0.02}, {0x45, 0.52}, {0x01, 0.50}, {0x3F, 0.0}, {0x42, 0.08}};
    for (const auto& t : turns) {
        deliver({{0xB0, 0x0D, t.input}});
        EXPECT_NEAR(TTime(TTimeDomain(kDomainSeconds), transport->locate.getTime()).getValue(), t.seconds, 1e-9)
            << int(t.input);
    }
    // The transport moved elsewhere: the next turn starts there.
    transport->locate.setTimeAndNotify(TTime(TTimeDomain(kDomainSeconds), 10.0));
    deliver({{0xB0, 0x0D, 0x41}});
    EXPECT_NEAR(TTime(TTimeDomain(kDomainSeconds), transport->locate.getTime()).getValue(), 10.02, 1e-9);
}

}} // namespace
} // namespace lumetra::test
