/*
 * Plays the host against the CoreAudioDriver singleton, with VirtualAudio as the hardware. A test
 * adds devices, opens one by its short name, creates buffers, starts, and then runs device cycles
 * by hand, so the clock moves only when the test says so. In direct mode the host callback runs
 * within the device cycle. In queue mode the cycle queues a block that the driver's own thread
 * takes later, so tests drain the queue before they read results and the recordings are kept under
 * a mutex. The callbacks are plain functions and reach the current test's FakeHost through a
 * global pointer.
 */
#include "engine/builtin/CoreAudioDriver.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/builtin/CADeviceList.h"
#include "foundation/object/RealTimeGuard.h"
#include "platform/audio/PropertyAccess.h"
#include "platform/audio/VirtualAudio.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using namespace audio;

// The host side of the driver: records what the driver tells it and fills every output
// buffer with a level of its own in each block it processes.
struct FakeHost {
    // Guards the recordings, which the driver thread writes in queue mode while the test reads
    // them.
    std::mutex mutex;
    // Used in both directions: the callback announces that it is being held, and the test
    // announces that it may go on.
    std::condition_variable changed;
    std::vector<int32_t> halves;
    std::vector<uint64_t> positions;
    std::vector<uint32_t> flags;
    std::vector<double> speeds;
    std::vector<int32_t> messages;
    std::vector<double> rates;
    int32_t supportsTimeInfo = 1;
    // Written to every output buffer. It is not zero, so a block the host never filled can be told
    // from one that played.
    float level = 0.5f;
    bool holdInHost = false;
    // Counts the calls that were held and is never lowered, so a test waits for it to reach 1.
    int32_t inHost = 0;
    // The driver writes its buffer pointers into these records and the callback reads them.
    // prepare() rebuilds the list without the lock, so it must not run while blocks are being
    // processed.
    std::vector<BsioBufferInfo> infos;
    int32_t block = 256;
    // Input samples seen at the start of each call: channel buffer 0's first frame.
    std::vector<float> firstInput;
    // The device frame the driver tells for each call's block, while `driver` is set.
    CoreAudioDriver* driver = nullptr;
    std::vector<uint64_t> deviceFrames;

    // Takes the mutex itself, as calls() does. Neither may be called while the test holds it,
    // because std::mutex cannot be locked twice by one thread.
    int32_t count(int32_t selector) {
        std::lock_guard lock(mutex);
        int32_t n = 0;
        for (int32_t m : messages) n += m == selector;
        return n;
    }
    size_t calls() {
        std::lock_guard lock(mutex);
        return halves.size();
    }
};

// Set by the fixture for the length of a test. The callbacks use it without a null check, so the
// driver must be quiet before it is cleared.
FakeHost* gHost = nullptr;

// The channel buffers hold big-endian floats (sample type 3).
float swapped(float v) { return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(v))); }
// Converts in both directions, since swapping twice gives the value back: the callback uses it to
// write its level and sampleOf to read a sample.
float bigEndian(float v) { return std::endian::native == std::endian::little ? swapped(v) : v; }
float sampleOf(const void* buffer, int32_t frame) { return bigEndian(static_cast<const float*>(buffer)[frame]); }

// Records the time info of the block, fills the outputs of the given half with the level, and
// then, if asked to, stays inside the call to act as a slow host.
BsioTime* switchTimeInfo(BsioTime* time, int32_t half, int32_t) {
    RealTimeExemption bookkeeping;  // the fake host records with locks and vectors
    // A unique_lock and not a lock_guard, because the wait at the end has to release it.
    std::unique_lock lock(gHost->mutex);
    gHost->halves.push_back(half);
    gHost->positions.push_back(static_cast<uint64_t>(bsioWideToDouble(time->timeInfo.samplePosition)));
    gHost->flags.push_back(time->timeInfo.flags);
    gHost->speeds.push_back(time->timeInfo.speed);
    if (gHost->driver) {
        // Starts at a value no block can have, so a call that reports success without writing a
        // frame shows up in the recording.
        uint64_t frame = UINT64_MAX;
        EXPECT_EQ(gHost->driver->future(kBsioBlockDeviceFrame, &frame), kBsioSuccess);
        gHost->deviceFrames.push_back(frame);
    }
    for (const BsioBufferInfo& info : gHost->infos) {
        auto* samples = static_cast<float*>(info.buffers[half]);
        if (info.isInput) {
            // Only the first record is sampled, and only if it is an input; with outputs alone
            // `firstInput` stays empty.
            if (&info == &gHost->infos.front()) gHost->firstInput.push_back(sampleOf(samples, 0));
        } else {
            std::fill(samples, samples + gHost->block, bigEndian(gHost->level));
        }
    }
    if (gHost->holdInHost) {
        ++gHost->inHost;
        gHost->changed.notify_all();
        // Waiting releases the mutex, so the test can count messages and clear `holdInHost` while
        // this call is still held. A test that sets the flag has to clear it and notify, or the
        // driver thread never returns.
        gHost->changed.wait(lock, [] { return !gHost->holdInHost; });
    }
    return time;
}

// Answers the time info question from `supportsTimeInfo` and everything else with 0. The question
// is recorded along with the rest, so tests count by selector and not by the size of the list.
int32_t hostMessage(int32_t selector, int32_t, void*, double*) {
    RealTimeExemption bookkeeping;
    std::lock_guard lock(gHost->mutex);
    gHost->messages.push_back(selector);
    return selector == kBsioSupportsTimeInfo ? gHost->supportsTimeInfo : 0;
}

void rateChanged(double rate) {
    std::lock_guard lock(gHost->mutex);
    gHost->rates.push_back(rate);
}

std::vector<int32_t> gWaits;
StreamID gWatchedStream = 0;
std::vector<StreamFormat> gFormatsAtWaits;
// Replaces the driver's waits: it returns at once, so the tests do not sleep, and the requested
// times can be compared exactly.
void recordWait(int32_t milliseconds) {
    gWaits.push_back(milliseconds);
    // Reads the watched stream's format at the moment of the wait. This catches formats that the
    // driver only passes through and that are gone when its call returns. A stream id of 0 means
    // none is watched.
    if (gWatchedStream) {
        StreamFormat f;
        readStreamProperty(gWatchedStream, 0, kStreamPhysicalFormat, &f, sizeof f);
        gFormatsAtWaits.push_back(f);
    }
}

// Makes one format for each pair of rate and depth, rates first: {44100, 96000} with {16, 24}
// gives 44100/16, 44100/24, 96000/16 and 96000/24.
VirtualStreamSpec stream(uint32_t channels, std::vector<double> rates = {44100.0}, std::vector<uint32_t> bits = {16, 24}) {
    VirtualStreamSpec s;
    for (double r : rates)
        for (uint32_t b : bits) s.formats.push_back({r, channels, b, kFormatLinearPCM});
    return s;
}

// Resets the four pieces of state that outlive a test: the virtual hardware, the device list, the
// driver and the recording globals.
class CoreAudioDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetBackends();
        va().reset();
        // A reset leaves devices behind, so they are removed here; a test then sees only those it
        // adds.
        va().removeAllDevices();
        CADeviceList::instance().reset();
        driver().reset();
        gHost = &host;
        gWaits.clear();
        gWatchedStream = 0;
        gFormatsAtWaits.clear();
        CoreAudioDriver::setWaitFunction(&recordWait);
        callbacks.bufferSwitchTimeInfo = &switchTimeInfo;
        callbacks.bsioMessage = &hostMessage;
        callbacks.sampleRateDidChange = &rateChanged;
    }
    void TearDown() override {
        // The driver goes first, while `gHost` still points at the host, since a late callback
        // would use that pointer unchecked.
        driver().reset();
        CoreAudioDriver::setWaitFunction(nullptr);
        CADeviceList::instance().reset();
        va().reset();
        gHost = nullptr;
    }
    static VirtualAudio& va() { return VirtualAudio::instance(); }
    static CoreAudioDriver& driver() { return CoreAudioDriver::instance(); }

    // Selects the device of that short name and opens the driver on it.
    BsioError open(const char* shortName) {
        CADeviceList& list = CADeviceList::instance();
        // Devices added since the last look are found only once the list is marked stale.
        list.markStale();
        const int32_t n = list.driverCount();
        for (int32_t i = 0; i < n; ++i) {
            char name[33] = {};
            list.driverName(i, name, 32);
            // A name that matches nothing leaves the selection as it was, and the init below then
            // reports on that selection.
            if (std::strcmp(name, shortName) == 0) list.selectDriver(i);
        }
        return driver().init(&info);
    }
    // Buffers for the given inputs and outputs, block 256.
    BsioError prepare(std::vector<int32_t> inputs, std::vector<int32_t> outputs, int32_t block = 256) {
        host.infos.clear();
        // The pointers start out null, so a test can tell whether the driver filled them or
        // refused the request.
        for (int32_t c : inputs) host.infos.push_back({1, c, {nullptr, nullptr}});
        for (int32_t c : outputs) host.infos.push_back({0, c, {nullptr, nullptr}});
        host.block = block;
        return driver().createBuffers(host.infos.data(), static_cast<int32_t>(host.infos.size()), block, &callbacks);
    }
    void setQueueMode() {
        const uint8_t queue = 1;
        // The driver must be open, because future() answers kBsioNotPresent while it is closed.
        // The tests call this before prepare().
        ASSERT_EQ(driver().future(kBuiltInSelectQueueMode, const_cast<uint8_t*>(&queue)), kBsioSuccess);
    }
    // One cycle over the devices, then until the driver thread took every queued block.
    void cycle(const std::vector<DeviceID>& order, int32_t n = 1) {
        // Draining after every cycle keeps the queue from filling up, so no block is lost to a
        // slow driver thread. Tests that want an overload call runCycles directly.
        for (int32_t i = 0; i < n; ++i) {
            va().runCycles(1, order);
            drain();
        }
    }
    void drain() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (driver().queued() > 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        // The deadline turns a stuck thread into a failure instead of a hang. The assertion leaves
        // only this helper; the calling test carries on.
        ASSERT_EQ(driver().queued(), 0) << "the driver thread did not take its blocks";
    }
    // Whether output block `b` of the capture (frames of `channels` interleaved) is silent.
    static bool silentBlock(const std::vector<float>& captured, size_t b, uint32_t channels, int32_t frames) {
        // For example, block 1 with 2 channels and 256 frames covers samples 512 to 1023. The
        // caller must make sure the capture holds the whole block.
        for (size_t i = b * frames * channels; i < (b + 1) * frames * channels; ++i)
            if (captured[i] != 0.0f) return false;
        return true;
    }

    FakeHost host;
    BsioCallbacks callbacks;
    BsioDriverInfo info;
};

// The frame size defaults to 256, the same as the block that prepare() asks for.
VirtualDeviceSpec stereoDevice(const char* name, int32_t frameSize = 256) {
    VirtualDeviceSpec spec = VirtualDeviceSpec::stereo(name);
    spec.frameSize = static_cast<uint32_t>(frameSize);
    return spec;
}

TEST_F(CoreAudioDriverTest, EveryEntryButInitAndExitIsNotPresentWhileClosed) {
    // Runs once before any init and once after exit, so a closed driver has to answer the same way
    // in both states.
    auto check = [&] {
        int32_t a = 0, b = 0, c = 0, g = 0;
        double rate = 0;
        BsioWide p, t;
        BsioChannelInfo channel;
        BsioClockSource sources[1];
        int32_t count = 1;
        BsioBufferInfo buffers[1] = {{0, 0, {nullptr, nullptr}}};
        EXPECT_EQ(driver().start(), kBsioNotPresent);
        EXPECT_EQ(driver().stop(), kBsioNotPresent);
        EXPECT_EQ(driver().getChannels(&a, &b), kBsioNotPresent);
        EXPECT_EQ(driver().getLatencies(&a, &b), kBsioNotPresent);
        EXPECT_EQ(driver().getBufferSize(&a, &b, &c, &g), kBsioNotPresent);
        EXPECT_EQ(driver().canSampleRate(44100), kBsioNotPresent);
        EXPECT_EQ(driver().getSampleRate(&rate), kBsioNotPresent);
        EXPECT_EQ(driver().setSampleRate(48000), kBsioNotPresent);
        EXPECT_EQ(driver().getClockSources(sources, &count), kBsioNotPresent);
        EXPECT_EQ(driver().setClockSource(0), kBsioNotPresent);
        EXPECT_EQ(driver().getSamplePosition(&p, &t), kBsioNotPresent);
        EXPECT_EQ(driver().getChannelInfo(&channel), kBsioNotPresent);
        EXPECT_EQ(driver().createBuffers(buffers, 1, 256, &callbacks), kBsioNotPresent);
        EXPECT_EQ(driver().disposeBuffers(), kBsioNotPresent);
        EXPECT_EQ(driver().controlPanel(), kBsioNotPresent);
        EXPECT_EQ(driver().future(kBsioCanTimeInfo, nullptr), kBsioNotPresent);
        EXPECT_EQ(driver().outputReady(), kBsioNotPresent);
    };
    check();
    EXPECT_EQ(driver().exit(), kBsioOK) << "exit without init does nothing";
    va().addDevice(stereoDevice("Desk"));
    ASSERT_EQ(open("Desk"), kBsioOK);
    EXPECT_EQ(driver().outputReady(), kBsioOK);
    EXPECT_EQ(driver().exit(), kBsioOK);
    check();
}

TEST_F(CoreAudioDriverTest, InitReportsItsFailuresAndFillsTheDriverInfo) {
    // No device at all: the list cannot be made.
    EXPECT_EQ(driver().init(&info), kBsioNotPresent);
    EXPECT_STREQ(info.errorMessage, "Unable to create CoreAudio Device List");
    EXPECT_EQ(CADeviceList::instance().driverCount(), -2);

    // The default selection names no device.
    info = {};
    va().addDevice(stereoDevice("Desk"));
    CADeviceList::instance().markStale();
    EXPECT_EQ(driver().init(&info), kBsioNotPresent);
    EXPECT_STREQ(info.errorMessage, "") << "no message";

    // A device whose procedure cannot be registered.
    va().failAddIOProc(kUnspecified);
    // A failed registration gives a different error than a missing device does, and no half-opened
    // device is kept: the count stays 0.
    EXPECT_EQ(open("Desk"), kBsioHWMalfunction);
    EXPECT_STREQ(info.errorMessage, "BSIO cannot detect hardware properties.");
    EXPECT_EQ(driver().deviceCount(), 0);
    va().failAddIOProc(kNoError);

    ASSERT_EQ(open("Desk"), kBsioOK);
    EXPECT_EQ(info.bsioVersion, 2);
    EXPECT_EQ(info.driverVersion, 1);
    EXPECT_STREQ(info.name, "Desk");
    EXPECT_STREQ(info.errorMessage, "No BSIO Driver Error");
    // A single device starts out in direct mode; queue mode has to be selected.
    EXPECT_TRUE(driver().directMode());
    EXPECT_EQ(driver().blockSize(), 256);
    double rate = 0;
    ASSERT_EQ(driver().getSampleRate(&rate), kBsioOK);
    EXPECT_EQ(rate, 44100.0);
    EXPECT_EQ(driver().canSampleRate(48000), kBsioOK);
    EXPECT_TRUE(gWaits.empty()) << "only the MI family waits at init";
}

TEST_F(CoreAudioDriverTest, FutureCallsAnswerTimeInfoOnly) {
    va().addDevice(stereoDevice("Desk"));
    ASSERT_EQ(open("Desk"), kBsioOK);
    EXPECT_EQ(driver().future(kBsioCanTimeInfo, nullptr), kBsioSuccess);
    EXPECT_EQ(driver().future(kBsioBlockDeviceFrame, nullptr), kBsioNotPresent) << "needs its count";
    for (int32_t selector : std::initializer_list<int32_t>{kBsioEnableTimeCodeRead, kBsioDisableTimeCodeRead, kBsioSetInputMonitor,
                             kBsioCanInputMonitor, 0, 11})
        EXPECT_EQ(driver().future(selector, nullptr), kBsioNotPresent) << selector;
    EXPECT_EQ(driver().future(kBuiltInSelectQueueMode, nullptr), kBsioNotPresent) << "needs its byte";
    // The byte is a switch: 1 selects queue mode and 0 goes back to direct mode, both while the
    // driver is open.
    uint8_t flag = 1;
    EXPECT_EQ(driver().future(kBuiltInSelectQueueMode, &flag), kBsioSuccess);
    EXPECT_FALSE(driver().directMode());
    flag = 0;
    EXPECT_EQ(driver().future(kBuiltInSelectQueueMode, &flag), kBsioSuccess);
    EXPECT_TRUE(driver().directMode());
}

// A rate change waits for the next block unless this says none comes until asked for: the
// virtual device's manual clock, which runs a cycle only when its owner says.
TEST_F(CoreAudioDriverTest, BlocksComeOnRequestOnlyWhileTheDevicesClockIsManual) {
    const audio::DeviceID desk = va().addDevice(stereoDevice("Desk"));
    EXPECT_EQ(driver().future(kBsioBlocksOnRequest, nullptr), kBsioNotPresent) << "closed";
    ASSERT_EQ(open("Desk"), kBsioOK);
    EXPECT_EQ(driver().future(kBsioBlocksOnRequest, nullptr), kBsioSuccess);
    for (const audio::ClockMode mode : {audio::ClockMode::threaded, audio::ClockMode::freewheel}) {
        // The mode changes under an open driver, and the next call already answers for the new
        // mode, so the reply is not one remembered from init.
        va().setClockMode(mode);
        EXPECT_EQ(driver().future(kBsioBlocksOnRequest, nullptr), kBsioNotPresent) << int(mode);
    }
    va().setClockMode(audio::ClockMode::manual);
    EXPECT_EQ(driver().future(kBsioBlocksOnRequest, nullptr), kBsioSuccess);
    // A device that cannot say is taken to run on its own clock, as hardware does.
    va().failRead(desk, audio::kDeviceCyclesOnRequest);
    EXPECT_EQ(driver().future(kBsioBlocksOnRequest, nullptr), kBsioNotPresent);
}

TEST_F(CoreAudioDriverTest, AnInputOnlyDeviceJoinsItsSiblingWithOutputs) {
    VirtualDeviceSpec in;
    in.name = "Duo";
    in.maker = "Acme";
    in.input.streams.push_back(stream(2));
    in.input.latency = 10;
    in.input.safetyOffset = 5;
    in.frameSize = 256;
    VirtualDeviceSpec stranger = stereoDevice("Duo");
    stranger.maker = "Other";  // same stem, another maker: never joined
    // The two halves of the pair share a name and a maker, and one has only inputs and the other
    // only outputs. The stranger is added between them, so simply taking the next device of that
    // name would join the wrong one.
    VirtualDeviceSpec out;
    out.name = "Duo";
    out.maker = "Acme";
    out.output.streams.push_back(stream(2));
    out.output.latency = 20;
    out.output.safetyOffset = 7;
    out.frameSize = 256;
    const DeviceID a = va().addDevice(in);
    va().addDevice(stranger);
    const DeviceID b = va().addDevice(out);

    // Devices with the same name are listed with a number; (1) is the first one added, the input
    // half.
    ASSERT_EQ(open("Duo (1)"), kBsioOK);
    ASSERT_EQ(driver().deviceCount(), 2);
    EXPECT_EQ(driver().device(0)->deviceID(), a);
    EXPECT_EQ(driver().device(1)->deviceID(), b);
    // Joined devices use the queue without being asked to.
    EXPECT_FALSE(driver().directMode());
    int32_t inputs = 0, outputs = 0;
    ASSERT_EQ(driver().getChannels(&inputs, &outputs), kBsioOK);
    EXPECT_EQ(inputs, 2);
    // Joining the stranger too would have given 4 outputs.
    EXPECT_EQ(outputs, 2);
    ASSERT_EQ(prepare({0, 1}, {0, 1}), kBsioOK);
    int32_t inLatency = 0, outLatency = 0;
    ASSERT_EQ(driver().getLatencies(&inLatency, &outLatency), kBsioOK);
    // Latency, safety offset and two blocks: 10 + 5 + 512 = 527 frames for the input, and 20 + 7 +
    // 512 = 539 for the output.
    EXPECT_EQ(inLatency, 10 + 5 + 256 + 256);
    EXPECT_EQ(outLatency, 20 + 7 + 256 + 256);

    // Channel names: MI-free, inputs of a two-channel side are L and R.
    BsioChannelInfo channel;
    channel.channel = 1;
    channel.isInput = 1;
    ASSERT_EQ(driver().getChannelInfo(&channel), kBsioOK);
    // The (1) of the list name does not appear in channel names.
    EXPECT_STREQ(channel.name, "Duo R") << "the device's own name";
    EXPECT_EQ(channel.type, kBsioFloat32MSB);
    EXPECT_EQ(channel.isActive, 1);
    EXPECT_EQ(channel.channel, 1);
    channel.channel = 2;
    EXPECT_EQ(driver().getChannelInfo(&channel), kBsioInvalidParameter) << "beyond the inputs";
    channel.channel = 0;
    channel.isInput = 0;
    ASSERT_EQ(driver().getChannelInfo(&channel), kBsioOK);
    EXPECT_STREQ(channel.name, "Duo 1");
}

TEST_F(CoreAudioDriverTest, BlockSizesAreCheckedBeforeAnythingIsAllocated) {
    VirtualDeviceSpec spec = stereoDevice("Desk");
    spec.frameSizeRange = {64.0, 1024.0};
    va().addDevice(spec);
    ASSERT_EQ(open("Desk"), kBsioOK);
    struct Case {
        int32_t block;
        BsioError result;
    } cases[] = {{31, kBsioInvalidParameter}, {2049, kBsioInvalidParameter}, {32, kBsioInvalidParameter},
                 {2048, kBsioInvalidParameter}, {63, kBsioInvalidParameter}, {64, kBsioOK}, {1024, kBsioOK},
                 {1025, kBsioInvalidParameter}};
    // 32 and 2048 are refused because this device takes 64 to 1024, and 63 and 1025 test the edges
    // of that range. After a refusal no channel is active and the host's pointers are still null.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block);
        EXPECT_EQ(prepare({0}, {0, 1}, c.block), c.result);
        if (c.result != kBsioOK) {
            EXPECT_EQ(driver().device(0)->activeInputs(), 0);
            EXPECT_EQ(driver().device(0)->activeOutputs(), 0);
            EXPECT_EQ(host.infos[0].buffers[0], nullptr);
        } else {
            EXPECT_EQ(driver().device(0)->activeOutputs(), 2);
            // Record 2 is the second output, after one input and one output. Checking its second
            // half shows that both halves were handed out.
            EXPECT_NE(host.infos[2].buffers[1], nullptr);
            EXPECT_EQ(driver().disposeBuffers(), kBsioOK);
        }
    }
    // Channel numbers outside the side or the driver's 128.
    EXPECT_EQ(prepare({2}, {0}), kBsioInvalidParameter);
    EXPECT_EQ(prepare({0}, {-1}), kBsioInvalidParameter);
    EXPECT_EQ(prepare({0}, {128}), kBsioInvalidParameter);

    // getBufferSize clamps the preferred size into the device's range and keeps it.
    CoreAudioDriver::setPreferredBlockSize(2048);
    int32_t mn = 0, mx = 0, preferred = 0, granularity = -1;
    ASSERT_EQ(driver().getBufferSize(&mn, &mx, &preferred, &granularity), kBsioOK);
    EXPECT_EQ(mn, 64);
    EXPECT_EQ(mx, 1024);
    EXPECT_EQ(preferred, 1024);
    EXPECT_EQ(granularity, 0);
    // The clamped value replaces the preferred size: 2048 became 1024 here, and further down 32
    // becomes 64.
    EXPECT_EQ(CoreAudioDriver::preferredBlockSize(), 1024);
    CoreAudioDriver::setPreferredBlockSize(32);
    ASSERT_EQ(driver().getBufferSize(&mn, &mx, &preferred, &granularity), kBsioOK);
    EXPECT_EQ(preferred, 64);
}

TEST_F(CoreAudioDriverTest, DirectModeCallsTheHostInEveryCallbackWithAlternatingHalves) {
    const DeviceID id = va().addDevice(stereoDevice("Desk"));
    ASSERT_EQ(open("Desk"), kBsioOK);
    ASSERT_EQ(prepare({0, 1}, {0, 1}), kBsioOK);
    // The period is in nanoseconds and cut to a whole number: 256 / 44100 s is 5804988.66 ns,
    // which gives 5804988.
    EXPECT_EQ(driver().blockPeriod(), int64_t(1e9 * 256 / 44100));
    ASSERT_EQ(driver().start(), kBsioOK);
    va().enableCapture(id, true);
    // From now on the callback also asks the driver for the device frame of its block.
    host.driver = &driver();
    va().runCycles(4, {id});
    // The lock is held to the end of the test, so nothing below may use count() or calls().
    std::lock_guard lock(host.mutex);
    EXPECT_EQ(host.halves, (std::vector<int32_t>{0, 1, 0, 1}));
    // The position already includes the block being processed, so the first call sees 256. The
    // device frame is the start of that same block and begins at 0.
    EXPECT_EQ(host.positions, (std::vector<uint64_t>{256, 512, 768, 1024}));
    // The device's own frame time of each block rides with it.
    EXPECT_EQ(host.deviceFrames, (std::vector<uint64_t>{0, 256, 512, 768}));
    // The virtual device stamps its periods with its rate (the nominal one): the time info
    // gives it as the speed.
    for (uint32_t f : host.flags) EXPECT_EQ(f, 7u | kBsioSpeedValid);
    for (double speed : host.speeds) EXPECT_EQ(speed, 1.0);
    // Both counters belong to the queue, which direct mode does not touch.
    EXPECT_EQ(driver().readCount(), 0);
    EXPECT_EQ(driver().writeCount(), 0);
    BsioWide position, time;
    ASSERT_EQ(driver().getSamplePosition(&position, &time), kBsioOK);
    EXPECT_EQ(bsioWideToDouble(position), 1024.0);
    // The host's level reaches the output in the same cycle.
    const std::vector<float> out = va().captured(id);
    // Four cycles of 256 frames with two interleaved channels, 2048 samples in all.
    ASSERT_EQ(out.size(), 4u * 256 * 2);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out.back(), 0.5f);
}

TEST_F(CoreAudioDriverTest, QueueModeSkipsTheFirstBlockAndThenResyncs) {
    const DeviceID id = va().addDevice(stereoDevice("Desk"));
    ASSERT_EQ(open("Desk"), kBsioOK);
    setQueueMode();
    ASSERT_EQ(prepare({0}, {0, 1}), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    ASSERT_NE(driver().driverThread(), nullptr);
    EXPECT_STREQ(driver().driverThread()->getName(), "BSIOX Thread");
    EXPECT_EQ(driver().driverThread()->getPriority(), 2);
    host.driver = &driver();
    cycle({id});
    EXPECT_EQ(host.calls(), 0u) << "the first block is skipped";
    // The start leaves one block to skip; taking it brings the counter to -1, the value it has
    // during normal running.
    EXPECT_EQ(driver().skipCounter(), -1);
    EXPECT_EQ(host.count(kBsioResyncRequest), 0);
    cycle({id});
    EXPECT_EQ(host.calls(), 1u);
    // The resync request comes with the first block that reaches the host, not with the skipped
    // one, and is not repeated afterwards.
    EXPECT_EQ(host.count(kBsioResyncRequest), 1);
    cycle({id}, 3);
    EXPECT_EQ(host.calls(), 4u);
    EXPECT_EQ(host.count(kBsioResyncRequest), 1);
    std::lock_guard lock(host.mutex);
    // The skipped block used up half 0 and position 256, so the host begins with half 1 at 512.
    EXPECT_EQ(host.halves, (std::vector<int32_t>{1, 0, 1, 0}));
    EXPECT_EQ(host.positions, (std::vector<uint64_t>{512, 768, 1024, 1280}));
    // Each queued block keeps its own device frame, not the device's latest.
    EXPECT_EQ(host.deviceFrames, (std::vector<uint64_t>{256, 512, 768, 1024}));
    // Counts the blocks taken from the queue, the skipped one included: 1 + 1 + 3.
    EXPECT_EQ(driver().readCount(), 5);
}

TEST_F(CoreAudioDriverTest, AnOverloadSkips256BlocksWithSilentOutputsThenResyncs) {
    const DeviceID id = va().addDevice(stereoDevice("Desk"));
    ASSERT_EQ(open("Desk"), kBsioOK);
    setQueueMode();
    ASSERT_EQ(prepare({}, {0, 1}), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    // One skipped block and two processed ones bring the driver into normal running before the
    // overload is provoked.
    cycle({id}, 3);
    ASSERT_EQ(driver().skipCounter(), -1);
    const size_t processed = host.calls();
    const int32_t read = driver().readCount();

    // The host takes its time: the next block stays in it, one more waits, and the third
    // finds the queue full.
    {
        std::lock_guard lock(host.mutex);
        host.holdInHost = true;
    }
    // Runs the device directly: draining is no use here, since the host is about to hold this
    // block.
    va().runCycles(1, {id});
    {
        std::unique_lock lock(host.mutex);
        // Without this wait the next cycles could come before the thread has taken its block, and
        // the queue would fill at a different point.
        ASSERT_TRUE(host.changed.wait_for(lock, std::chrono::seconds(10), [&] { return host.inHost == 1; }));
    }
    // Capture begins only now, so the blocks played before the overload do not count as sound or
    // silence.
    va().enableCapture(id, true);
    va().runCycles(2, {id});
    EXPECT_EQ(host.count(kBsioOverload), 1);
    // The counter stands at -2 while a block is in the host, so one overload makes it 254.
    EXPECT_EQ(driver().skipCounter(), -2 + 256) << "raised by 256 while the host holds a block";
    {
        std::lock_guard lock(host.mutex);
        host.holdInHost = false;
    }
    host.changed.notify_all();
    drain();
    // Blocks are skipped until the counter is back at -1.
    int32_t cycles = 0;
    // The held block accounts for the first extra call. The loop ends when another block gets
    // through; the limit of 400 stops it if none does.
    while (host.calls() == processed + 1 && cycles < 400) {
        cycle({id});
        ++cycles;
    }
    ASSERT_EQ(host.calls(), processed + 2);
    const int32_t taken = driver().readCount() - read;
    // The two blocks taken off are the held one and the one that ended the loop; what remains was
    // skipped.
    EXPECT_EQ(taken - 2, 256) << "blocks skipped";
    EXPECT_EQ(driver().skipCounter(), -1);
    EXPECT_EQ(host.count(kBsioResyncRequest), 2) << "after the start and after the overload";
    // The full-queue block and every block while the counter was at least 1 played silence.
    const std::vector<float> out = va().captured(id);
    // One block is 256 frames of 2 channels, 512 samples.
    const size_t blocks = out.size() / 512;
    size_t silent = 0;
    for (size_t b = 0; b < blocks; ++b) silent += silentBlock(out, b, 2, 256);
    EXPECT_GE(silent, 255u);
    cycle({id}, 3);
    const std::vector<float> later = va().captured(id);
    // Looks at the last block only, because the silent ones from the overload are still at the
    // front of the capture.
    EXPECT_FALSE(silentBlock(later, later.size() / 512 - 1, 2, 256)) << "sound again";
}

TEST_F(CoreAudioDriverTest, SustainedOverloadStopsTheThreadAndAsksForAReset) {
    const DeviceID id = va().addDevice(stereoDevice("Desk"));
    ASSERT_EQ(open("Desk"), kBsioOK);
    setQueueMode();
    ASSERT_EQ(prepare({}, {0, 1}), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    cycle({id}, 2);
    {
        std::lock_guard lock(host.mutex);
        host.holdInHost = true;
    }
    va().runCycles(1, {id});
    {
        std::unique_lock lock(host.mutex);
        ASSERT_TRUE(host.changed.wait_for(lock, std::chrono::seconds(10), [&] { return host.inHost == 1; }));
    }
    va().runCycles(1, {id});  // the second waits
    // Overloads: -2 → 254 → 510 → 766 (above 512 only +64 after) → 830 … until above 1024.
    std::vector<int32_t> counters;
    // Ends at the first reset request, so the eight values below also show that the request came
    // with the eighth overload and not before.
    for (int32_t i = 0; i < 8 && host.count(kBsioResetRequest) == 0; ++i) {
        va().runCycles(1, {id});
        counters.push_back(driver().skipCounter());
    }
    // 510 is still not above 512 and gets the full 256 once more; 766 is above it, so the step
    // drops to 64. 1022 is not yet above 1024, but 1086 is, and that asks for the reset.
    EXPECT_EQ(counters, (std::vector<int32_t>{254, 510, 766, 830, 894, 958, 1022, 1086}));
    EXPECT_EQ(host.count(kBsioResetRequest), 1);
    {
        // The host has to be released before stop(), which needs the thread to end, and the thread
        // cannot end while its block is held.
        std::lock_guard lock(host.mutex);
        host.holdInHost = false;
    }
    host.changed.notify_all();
    EXPECT_EQ(driver().stop(), kBsioOK) << "the thread ends once its block returns";
}

TEST_F(CoreAudioDriverTest, AStereoStreamWithOnlyTheRightBufferMovesOnlyTheOddSamples) {
    const DeviceID id = va().addDevice(stereoDevice("Desk"));
    // Different levels on the two channels show which one a sample came from.
    va().setGenerator(id, 0, Generator::fromSamples(std::vector<float>(4096, 0.25f)));
    va().setGenerator(id, 1, Generator::fromSamples(std::vector<float>(4096, 0.75f)));
    ASSERT_EQ(open("Desk"), kBsioOK);
    // The only input record is channel 1, so record 0 and `firstInput` must hold 0.75 and never
    // the 0.25 of channel 0.
    ASSERT_EQ(prepare({1}, {1}), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    va().enableCapture(id, true);
    va().runCycles(2, {id});
    {
        std::lock_guard lock(host.mutex);
        ASSERT_EQ(host.firstInput.size(), 2u);
        EXPECT_EQ(host.firstInput[0], 0.75f) << "channel 1's samples";
    }
    // Both halves were used by the two cycles; half 0 still has the whole first block.
    for (int32_t f = 0; f < 256; ++f) ASSERT_EQ(sampleOf(host.infos[0].buffers[0], f), 0.75f) << f;
    const std::vector<float> out = va().captured(id);
    for (size_t f = 0; f < out.size() / 2; ++f) {
        // Interleaved frames put the left channel on even samples and the right one on odd
        // samples. The host owns only the right one, and its level shows up there.
        ASSERT_EQ(out[2 * f], 0.0f) << "the left output is left alone";
        ASSERT_EQ(out[2 * f + 1], 0.5f);
    }
}

TEST_F(CoreAudioDriverTest, TheMiFamilySwapsTwoInputsAndRewritesOddStreams) {
    VirtualDeviceSpec spec = stereoDevice("MI2 (USB)");
    spec.transportType = kTransportUSB;
    const DeviceID id = va().addDevice(spec);
    va().setGenerator(id, 0, Generator::fromSamples(std::vector<float>(4096, 0.25f)));
    va().setGenerator(id, 1, Generator::fromSamples(std::vector<float>(4096, 0.75f)));
    ASSERT_EQ(open("MI2 (USB)"), kBsioOK);
    // This family waits 500 ms during init, which an ordinary device does not.
    EXPECT_EQ(gWaits, std::vector<int32_t>{500});
    ASSERT_EQ(prepare({0, 1}, {0, 1}), kBsioOK);
    BsioChannelInfo channel;
    channel.channel = 1;
    channel.isInput = 1;
    ASSERT_EQ(driver().getChannelInfo(&channel), kBsioOK);
    // An ordinary two-channel input would be named R here.
    EXPECT_STREQ(channel.name, "MI2 (USB) B");
    ASSERT_EQ(driver().start(), kBsioOK);
    va().runCycles(1, {id});
    // The two inputs change places: the generators gave 0.25 to the first channel and 0.75 to the
    // second.
    EXPECT_EQ(sampleOf(host.infos[0].buffers[0], 0), 0.75f) << "the first input has channel 2";
    EXPECT_EQ(sampleOf(host.infos[1].buffers[0], 0), 0.25f);

    // The byte rewrites of odd streams, on exact values.
    const struct {
        float sample, in, out;
    } rewrites[] = {{0.5f, -0.005859494209289551f, -2.300739288330078e-05f},
                    {-0.25f, 0.0068359375f, 2.6702880859375e-05f},
                    {0.0f, 0.0f, 0.0f},
                    {1.0f, -0.003906369209289551f, -1.537799835205078e-05f}};
    for (const auto& r : rewrites) {
        // The comparison is exact on purpose: the rewrite works on the bytes of a sample, so a
        // result that is merely close would be wrong.
        EXPECT_EQ(miInputRewrite(r.sample), r.in) << r.sample;
        EXPECT_EQ(miOutputRewrite(r.sample), r.out) << r.sample;
    }
    // Both samples lie above 1.0 and end at the same limit, so they must give the same result.
    EXPECT_EQ(miInputRewrite(4.0f), miInputRewrite(1.0000001f)) << "out-of-range samples clip";
}

TEST_F(CoreAudioDriverTest, AMonoStreamOfTheMiFamilyIsRewrittenThroughTheCallback) {
    VirtualDeviceSpec spec;
    spec.name = "MI4 (Deck)";
    // One channel per stream is the odd case that gets rewritten, here on the input and the output
    // side alike.
    spec.input.streams.push_back(stream(1));
    spec.output.streams.push_back(stream(1));
    spec.frameSize = 256;
    const DeviceID id = va().addDevice(spec);
    va().setGenerator(id, 0, Generator::fromSamples(std::vector<float>(4096, 0.5f)));
    ASSERT_EQ(open("MI4 (Deck)"), kBsioOK);
    ASSERT_EQ(prepare({0}, {0}), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    va().enableCapture(id, true);
    va().runCycles(1, {id});
    // The input generator and the host's level are both 0.5, so the two sides start from the same
    // value and differ only by their rewrite.
    EXPECT_EQ(sampleOf(host.infos[0].buffers[0], 0), miInputRewrite(0.5f));
    EXPECT_EQ(va().captured(id)[0], miOutputRewrite(0.5f));
}

TEST_F(CoreAudioDriverTest, AUsbDeviceCrossing64kHzPassesThroughALowRateOnRestart) {
    VirtualDeviceSpec spec;
    spec.name = "Pod";
    spec.transportType = kTransportUSB;
    spec.input.streams.push_back(stream(2, {44100.0, 96000.0}));
    spec.output.streams.push_back(stream(2, {44100.0, 96000.0}));
    spec.frameSize = 256;
    const DeviceID id = va().addDevice(spec);
    // Watches the output stream, so that every wait also records the format the stream had at that
    // moment.
    gWatchedStream = va().streams(id, false)[0];
    ASSERT_EQ(open("Pod"), kBsioOK);
    ASSERT_EQ(prepare({0, 1}, {0, 1}), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    EXPECT_EQ(gWaits, (std::vector<int32_t>{150, 5})) << "the first format set-up, then the start";
    // Drops what the first start recorded; the four entries checked below then belong to the rate
    // change alone.
    gWaits.clear();
    gFormatsAtWaits.clear();

    ASSERT_EQ(driver().setSampleRate(96000), kBsioOK);
    EXPECT_EQ(gWaits, (std::vector<int32_t>{100, 150, 150, 5}));
    ASSERT_EQ(gFormatsAtWaits.size(), 4u);
    // The stream ends up at 96 kHz, so only the recording made during the wait can show the step
    // through 44.1 kHz.
    EXPECT_EQ(gFormatsAtWaits[1].sampleRate, 44100.0) << "first down to 44.1 kHz, 16 bits";
    EXPECT_EQ(gFormatsAtWaits[1].bitsPerChannel, 16u);
    EXPECT_EQ(gFormatsAtWaits[2].sampleRate, 96000.0);
    // With 2 in and 2 out, 24 bits on both sides needs 96000 × 96 = 9216000, and one side at 16
    // still needs 7680000. 16 bits on both needs 6144000.
    EXPECT_EQ(gFormatsAtWaits[2].bitsPerChannel, 16u) << "at 96 kHz only 16 bits fit the budget";
    // setSampleRate on a running driver starts it again by itself.
    EXPECT_TRUE(driver().started());
    EXPECT_EQ(host.count(kBsioResyncRequest), 1);
    EXPECT_EQ(host.count(kBsioResetRequest), 1);
    {
        std::lock_guard lock(host.mutex);
        EXPECT_EQ(host.rates, std::vector<double>{96000.0});
    }
    va().runCycles(1, {id});
    std::lock_guard lock(host.mutex);
    ASSERT_EQ(host.flags.size(), 1u);
    EXPECT_EQ(host.flags[0], 7u | kBsioSpeedValid | kBsioSampleRateChanged) << "the next block reports the change";
}

// A rate the device does not run at is refused, not reported as taken: the rate in use stays
// the device's, with no change told to the host, while one it offers is taken.
TEST_F(CoreAudioDriverTest, ARateTheDeviceCannotRunAtIsRefusedAndTheRateStaysItsOwn) {
    VirtualDeviceSpec spec;
    spec.name = "Fixed";
    spec.input.streams.push_back(stream(2, {44100.0, 48000.0}));
    spec.output.streams.push_back(stream(2, {44100.0, 48000.0}));
    spec.frameSize = 256;
    va().addDevice(spec);
    ASSERT_EQ(open("Fixed"), kBsioOK);
    ASSERT_EQ(prepare({0, 1}, {0, 1}), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    double rate = 0;
    // One rate lies below and one above the two the device offers. After each refusal the rate is
    // read again to show that 44100 is still in use.
    for (const double refused : {22050.0, 96000.0}) {
        EXPECT_EQ(driver().canSampleRate(refused), kBsioNoClock) << refused;
        EXPECT_EQ(driver().setSampleRate(refused), kBsioNoClock) << refused;
        ASSERT_EQ(driver().getSampleRate(&rate), kBsioOK);
        EXPECT_EQ(rate, 44100.0) << refused;
    }
    {
        std::lock_guard lock(host.mutex);
        EXPECT_TRUE(host.rates.empty()) << "no change told for a refused rate";
    }
    ASSERT_EQ(driver().setSampleRate(48000), kBsioOK);
    ASSERT_EQ(driver().getSampleRate(&rate), kBsioOK);
    EXPECT_EQ(rate, 48000.0);
    std::lock_guard lock(host.mutex);
    // Exactly one entry: the accepted rate was told once and the refused ones not at all.
    EXPECT_EQ(host.rates, std::vector<double>{48000.0});
}

TEST_F(CoreAudioDriverTest, UsbFittingTakesTheFirstPairWithinTheBudget) {
    VirtualDeviceSpec spec;
    spec.name = "Six";
    spec.transportType = kTransportUSB;
    spec.input.streams.push_back(stream(6));
    spec.output.streams.push_back(stream(2));
    spec.frameSize = 256;
    const DeviceID id = va().addDevice(spec);
    ASSERT_EQ(open("Six"), kBsioOK);
    ASSERT_EQ(prepare({0, 1, 2, 3, 4, 5}, {0, 1}), kBsioOK);
    EXPECT_EQ(driver().device(0)->usbBandwidth(44100, 24, 24, false), 8467200u);
    EXPECT_EQ(driver().device(0)->usbBandwidth(44100, 24, 16, false), 7761600u);
    EXPECT_EQ(driver().device(0)->usbBandwidth(44100, 16, 24, false), 6350400u);
    ASSERT_EQ(driver().start(), kBsioOK);
    // The pairs are tried as 24/24, 24/16 and then 16/24 for input and output. 8467200 and 7761600
    // are over the budget and 6350400 fits, so the input is the side that loses bits.
    EXPECT_EQ(driver().device(0)->side(true).physicalFormat().bitsPerChannel, 16u);
    EXPECT_EQ(driver().device(0)->side(false).physicalFormat().bitsPerChannel, 24u);
    ASSERT_EQ(driver().stop(), kBsioOK);

    // Nothing fits even with one channel: the start fails and the driver stays prepared.
    VirtualDeviceSpec wide = spec;
    wide.name = "Wide";
    // There is no 16-bit format to fall back to, and 64 channels of 24 bits need 44100 × 1536 =
    // 67737600 for the input alone. The single buffer does not help, since the format is moved as
    // a whole.
    wide.input.streams = {stream(64, {44100.0}, {24})};
    va().removeDevice(id);
    va().addDevice(wide);
    ASSERT_EQ(open("Wide"), kBsioOK);
    ASSERT_EQ(prepare({0}, {0}), kBsioOK);
    EXPECT_EQ(driver().start(), kBsioHWMalfunction);
    EXPECT_FALSE(driver().started());
    EXPECT_EQ(driver().driverThread(), nullptr);
}

TEST_F(CoreAudioDriverTest, EveryStartHalvesTheVolumeOfADeviceThatIsNotTheDefaultOutput) {
    VirtualDeviceSpec main = stereoDevice("Main");
    // Marks the device whose volume must stay as it is.
    main.defaultOutput = true;
    const DeviceID m = va().addDevice(main);
    const DeviceID other = va().addDevice(stereoDevice("Other"));
    for (auto [name, id, expected] : {std::tuple{"Main", m, 1.0f}, std::tuple{"Other", other, 0.5f}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(open(name), kBsioOK);
        ASSERT_EQ(prepare({}, {0, 1}), kBsioOK);
        ASSERT_EQ(driver().start(), kBsioOK);
        // Element 0 is the master volume, 1 and 2 are the two channels.
        for (uint32_t c = 0; c <= 2; ++c) EXPECT_EQ(va().volume(id, false, c), expected) << c;
        // Undoes the three steps in reverse order, so the second device is opened on a closed
        // driver.
        EXPECT_EQ(driver().stop(), kBsioOK);
        EXPECT_EQ(driver().disposeBuffers(), kBsioOK);
        EXPECT_EQ(driver().exit(), kBsioOK);
    }
    // A backend that keeps the user's volume refuses the write; the start does not mind.
    VirtualDeviceSpec kept = stereoDevice("Kept");
    kept.writable[kDeviceVolumeScalar] = false;
    const DeviceID k = va().addDevice(kept);
    ASSERT_EQ(open("Kept"), kBsioOK);
    ASSERT_EQ(prepare({}, {0, 1}), kBsioOK);
    EXPECT_EQ(driver().start(), kBsioOK);
    EXPECT_EQ(va().volume(k, false, 1), 1.0f);
}

TEST_F(CoreAudioDriverTest, AFailingDeviceStartLeavesTheDriverPrepared) {
    const DeviceID id = va().addDevice(stereoDevice("Desk"));
    ASSERT_EQ(open("Desk"), kBsioOK);
    // The callbacks arrive with createBuffers, so opening the device is not enough to start.
    EXPECT_EQ(driver().start(), kBsioNotPresent) << "no callbacks yet";
    ASSERT_EQ(prepare({}, {0, 1}), kBsioOK);
    va().failStart(kUnspecified);
    EXPECT_EQ(driver().start(), kBsioNotPresent);
    EXPECT_FALSE(driver().started());
    EXPECT_EQ(driver().driverThread(), nullptr);
    EXPECT_FALSE(va().isRunning(id));
    va().failStart(kNoError);
    // Starts without a new prepare(): the failed attempt kept the buffers and callbacks.
    EXPECT_EQ(driver().start(), kBsioOK);
    EXPECT_TRUE(va().isRunning(id));
    EXPECT_EQ(driver().disposeBuffers(), kBsioOK) << "stops first";
    EXPECT_FALSE(va().isRunning(id));
    // Disposing takes the callbacks away too, which leads back to the state where start() is
    // refused.
    EXPECT_FALSE(driver().hasCallbacks());
}

TEST_F(CoreAudioDriverTest, ClockSourcesFallBackToInternal) {
    VirtualDeviceSpec spec = stereoDevice("Desk");
    const DeviceID id = va().addDevice(spec);
    ASSERT_EQ(open("Desk"), kBsioOK);
    BsioClockSource sources[4];
    int32_t count = 4;
    ASSERT_EQ(driver().getClockSources(sources, &count), kBsioOK);
    // A device that lists no clock sources gets one made-up record, marked as current, so the host
    // always has something to show.
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(sources[0].name, "Internal");
    EXPECT_EQ(sources[0].isCurrentSource, 1);
    EXPECT_EQ(sources[0].associatedChannel, -1);
    EXPECT_EQ(driver().setClockSource(7), kBsioNotPresent);
    driver().exit();
    // The next device has the same name. With both present they would be listed with numbers and
    // "Desk" would match neither.
    va().removeDevice(id);

    spec.clockSources = {1, 2};
    spec.clockSource = 1;
    spec.clockSourceNames = {{1, "Word"}, {2, "Optical"}};
    va().addDevice(spec);
    ASSERT_EQ(open("Desk"), kBsioOK);
    count = 4;
    ASSERT_EQ(driver().getClockSources(sources, &count), kBsioOK);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(sources[1].name, "Optical");
    ASSERT_EQ(driver().setClockSource(2), kBsioOK);
    ASSERT_EQ(prepare({}, {0, 1}), kBsioOK);
    // Changed after the buffers exist and before the start; the first block then carries the flag.
    ASSERT_EQ(driver().setClockSource(1), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    va().runCycles(2, {va().devices().back()});
    std::lock_guard lock(host.mutex);
    ASSERT_EQ(host.flags.size(), 2u);
    EXPECT_EQ(host.flags[0], 7u | kBsioSpeedValid | kBsioClockSourceChanged);
    // The flag is given once and is gone from the second block.
    EXPECT_EQ(host.flags[1], 7u | kBsioSpeedValid);
}

TEST_F(CoreAudioDriverTest, JoinedDevicesMeasureTheirInputLatencyOnceAfterASecond) {
    VirtualDeviceSpec in;
    in.name = "Pair";
    in.input.streams.push_back(stream(2));
    in.frameSize = 256;
    VirtualDeviceSpec out = in;
    out.input.streams.clear();
    out.output.streams.push_back(stream(2));
    const DeviceID a = va().addDevice(in);
    const DeviceID b = va().addDevice(out);
    ASSERT_EQ(open("Pair (1)"), kBsioOK);
    ASSERT_EQ(driver().deviceCount(), 2);
    ASSERT_EQ(prepare({0, 1}, {0, 1}), kBsioOK);
    ASSERT_EQ(driver().start(), kBsioOK);
    // 172 blocks are 44032 frames, just under a second at 44100, so nothing may be measured yet.
    cycle({a, b}, 172);
    EXPECT_EQ(driver().inputLatencyOverride(), 0);
    // The half-0 block at 44288 and the half-1 block at 44544, with host times of our own.
    va().setNextHostTime(b, 10000000);
    va().runCycles(1, {a, b});
    drain();
    EXPECT_EQ(driver().inputLatencyOverride(), 0);
    // Taken as a base, since the start has already asked for a resync of its own.
    const int32_t resyncs = host.count(kBsioResyncRequest);
    va().setNextHostTime(a, 40000000);
    va().setNextHostTime(b, 60000000);
    va().runCycles(1, {a, b});
    drain();
    EXPECT_EQ(driver().device(1)->half(1).samplePosition, 44544u);
    const int64_t frames = int64_t(256 * (1e9 / 44100));
    // With a block of 5804988 ns, h1 - i1 is 20000000 + 2 × 5804988 = 31609976 and h1 - h0 is
    // 50000000. 31609976 × 256 / 50000000 = 161.8, cut to 161 frames.
    const int64_t h1 = 60000000 + frames, h0 = 10000000 + frames, i1 = 40000000 - frames;
    EXPECT_EQ(driver().inputLatencyOverride(), int32_t((h1 - i1) * 256 / (h1 - h0)));
    EXPECT_EQ(host.count(kBsioResyncRequest), resyncs + 1);
    int32_t in1 = 0, out1 = 0;
    ASSERT_EQ(driver().getLatencies(&in1, &out1), kBsioOK);
    // Once measured, the value replaces the input latency that would be added up from the device's
    // own figures.
    EXPECT_EQ(in1, driver().inputLatencyOverride());
    cycle({a, b}, 6);
    EXPECT_EQ(host.count(kBsioResyncRequest), resyncs + 1) << "measured once";
}

TEST_F(CoreAudioDriverTest, ListenersAndDeviceListChangesAskTheHostForOneReset) {
    const DeviceID id = va().addDevice(stereoDevice("Desk"));
    ASSERT_EQ(open("Desk"), kBsioOK);
    ASSERT_EQ(prepare({}, {0, 1}), kBsioOK);
    va().notifyDevice(id, false, kDeviceOverload);
    EXPECT_EQ(host.count(kBsioOverload), 1);
    va().notifyDevice(id, false, kDeviceStreams);
    // A second reason for a reset, of another kind, while the first request is still open.
    va().notifyDeviceListChanged();
    EXPECT_EQ(host.count(kBsioResetRequest), 1) << "sent once until the next start";
    EXPECT_TRUE(CADeviceList::instance().stale());
    ASSERT_EQ(driver().start(), kBsioOK);
    EXPECT_FALSE(driver().resetRequestSent()) << "the start re-arms it";
    va().notifyDevice(id, false, kDeviceStreams);
    // The earlier request and one new one: the start allowed exactly one more to be sent.
    EXPECT_EQ(host.count(kBsioResetRequest), 2);
}

}} // namespace
} // namespace lumetra
