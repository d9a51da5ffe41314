/*
 * Simulates audio devices in memory: a cycle fills input buffers from generators and looped-back
 * outputs, calls the started I/O procedures, then keeps what they wrote for loopback and capture.
 * Cycles come from runCycles in manual mode, or from a thread per running device, paced by the
 * monotonic clock or free-running. Devices and an index of their streams sit under one mutex,
 * which is released while procedures and listeners run. A procedure has to be added before it can
 * be started, and stopping or removing it waits for the cycle in progress.
 */
#include "platform/audio/VirtualAudio.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <numbers>

#include <pthread.h>

#include "platform/audio/AudioHardware.h"
#include "platform/audio/BackendSupport.h"

namespace lumetra::audio {

// Owned by its device's input or output list, while streams_ keeps a raw pointer to it under its
// ID, so both must be changed together. The spec is the stream's own copy: format changes land
// here, not in the stream list inside the device's spec.
struct VirtualAudio::Stream {
    StreamID id = 0;
    bool isInput = false;
    VirtualStreamSpec spec;
    struct Listener {
        uint32_t channel;
        PropertyID property;
        StreamListener proc;
        void* clientData;
    };
    std::vector<Listener> listeners;
    // Needs a non-empty format list and an index within it. addDevice and setStreamFormat keep the
    // index in range; an empty list has to be tested for first, as channels() does.
    const PhysicalFormat& format() const { return spec.formats[static_cast<size_t>(spec.current)]; }
    uint32_t channels() const { return spec.formats.empty() ? 0 : format().channels; }
};

// Guarded by the backend's mutex, apart from threadRun and the cycle's buffers, which the
// procedures use unlocked. Held by unique_ptr, a device keeps its address when others come and go,
// and its thread relies on that for its pointer to threadRun.
struct VirtualAudio::Device {
    DeviceID id = 0;
    VirtualDeviceSpec spec;
    std::vector<std::unique_ptr<Stream>> input, output;
    // Keyed by side (true for input) and channel. A missing entry reads as 1.0, and runCycle does
    // not scale samples by these values.
    std::map<std::pair<bool, uint32_t>, float> volumes;
    // Index 0 is the output side and 1 the input side. The flags are stored for reading back;
    // runCycle supplies buffers for every stream whatever they say.
    std::vector<uint32_t> usage[2];
    // Counts accepted property writes only; a refused write or an injected fault leaves the count
    // alone.
    std::map<PropertyID, int32_t> writeCounts;
    struct Listener {
        uint32_t channel;
        bool isInput;
        PropertyID property;
        DeviceListener proc;
        void* clientData;
    };
    std::vector<Listener> listeners;
    struct Proc {
        IOProc proc;
        void* clientData;
        bool started;
    };
    // Looked up by function pointer, which is why deviceAddIOProc refuses a procedure that is
    // already in the list.
    std::vector<Proc> procs;
    // Frames completed so far. It moves on after the procedures return, so within a cycle it is
    // still the position at which that cycle began.
    uint64_t sampleTime = 0;
    uint64_t cycles = 0;
    // Host time, in nanoseconds, of sample 0 on clocks that derive host time from the sample
    // count.
    uint64_t hostTimeBase = 0;
    // Replaces the host time of one cycle, then is cleared by that cycle.
    std::optional<uint64_t> nextHostTime;
    std::map<uint32_t, Generator> generators;
    // Next sample index of each generator, kept apart from sampleTime so that a generator set
    // halfway through a run still begins at its own sample 0.
    std::map<uint32_t, uint64_t> generatorPosition;
    // Stored on the device that receives the signal. Both channels count from 0 across all streams
    // of their side: with two stereo streams, channel 2 is the first channel of the second stream.
    struct Loop {
        DeviceID outputDevice;
        uint32_t outputChannel;
        uint32_t inputChannel;
    };
    std::vector<Loop> loops;
    bool capture = false;
    std::vector<float> captured;
    std::vector<float> lastOutput;  // interleaved over the output channels
    // Buffers of the cycle, and what a cycle copies out under the lock: kept from cycle to
    // cycle, so that a cycle of the same shape allocates nothing.
    std::vector<std::vector<float>> inputData, outputData;
    std::vector<uint8_t> inputList, outputList;
    std::vector<Proc> cycleProcs;
    std::vector<uint32_t> cycleChannels[2];
    // Threaded clock.
    std::thread thread;
    // Atomic because the thread's loop tests it without taking the mutex.
    std::atomic<bool> threadRun{false};
    // A cycle is calling the procedures (on that thread).
    bool inCycle = false;
    std::thread::id cycleThread;

    std::vector<std::unique_ptr<Stream>>& side(bool isInput) { return isInput ? input : output; }
    uint32_t channels(bool isInput) {
        uint32_t n = 0;
        for (auto& s : side(isInput)) n += s->channels();
        return n;
    }
    // The device has one clock, taken from the first stream whose current format names a rate,
    // outputs before inputs. Formats with rate 0 accept any rate and so say nothing here; if no
    // stream names one, 44100 keeps the divisions by the rate valid.
    double rate() {
        for (bool in : {false, true})
            for (auto& s : side(in))
                if (!s->spec.formats.empty() && s->format().sampleRate > 0) return s->format().sampleRate;
        return 44100.0;
    }
    bool anyStarted() const {
        return std::any_of(procs.begin(), procs.end(), [](const Proc& p) { return p.started; });
    }
};

namespace {

// Applies where the device's spec has no entry in its writable map; an entry there wins in both
// directions.
bool defaultWritable(PropertyID property) {
    switch (property) {
    case kStreamPhysicalFormat:
    case kDeviceBufferFrameSize:
    case kDeviceClockSource:
    case kDeviceStreamUsage:
    case kDeviceVolumeScalar:
        return true;
    default:
        return false;
    }
}

StreamFormat toStreamFormat(const PhysicalFormat& f) {
    StreamFormat out;
    out.sampleRate = f.sampleRate;
    out.formatID = f.formatID;
    out.formatFlags = kFormatFlagIsPacked;
    out.bitsPerChannel = f.bits;
    out.channelsPerFrame = f.channels;
    out.framesPerPacket = 1;
    // Bits are rounded up to whole bytes: 24-bit stereo gives 2 * ((24 + 7) / 8) = 6 bytes per
    // frame, and 20-bit samples would take 3 bytes each as well.
    out.bytesPerFrame = f.channels * ((f.bits + 7) / 8);
    out.bytesPerPacket = out.bytesPerFrame;
    return out;
}

// Compares rates exactly and ignores flags and byte counts, so a caller may leave those fields
// unset when asking for a format.
bool sameFormat(const PhysicalFormat& f, const StreamFormat& s) {
    return f.sampleRate == s.sampleRate && f.channels == s.channelsPerFrame && f.bits == s.bitsPerChannel &&
           f.formatID == s.formatID;
}



} // namespace

VirtualDeviceSpec VirtualDeviceSpec::stereo(std::string name) {
    VirtualDeviceSpec spec;
    spec.name = std::move(name);
    VirtualStreamSpec stream;
    // The order fixes the indices setStreamFormat takes: 44100/16 is 0, 44100/24 is 1, 48000/16 is
    // 2, up to 96000/24 at 7.
    for (double rate : {44100.0, 48000.0, 88200.0, 96000.0})
        for (uint32_t bits : {16u, 24u}) stream.formats.push_back({rate, 2, bits, kFormatLinearPCM});
    spec.input.streams.push_back(stream);
    spec.output.streams.push_back(stream);
    return spec;
}

Generator Generator::sine(double frequency, float amplitude) {
    Generator g;
    g.kind = Kind::sine;
    g.frequency = frequency;
    g.amplitude = amplitude;
    return g;
}

Generator Generator::ramp(float step) {
    Generator g;
    g.kind = Kind::ramp;
    g.step = step;
    return g;
}

Generator Generator::fromSamples(std::vector<float> samples) {
    Generator g;
    g.kind = Kind::samples;
    g.samples = std::move(samples);
    return g;
}

VirtualAudio& VirtualAudio::instance() {
    static VirtualAudio* backend = new VirtualAudio;  // device threads may outlive exit
    return *backend;
}

VirtualAudio::VirtualAudio() { addDefaultDevice(); }

VirtualAudio::~VirtualAudio() { stopAllThreads(); }

void VirtualAudio::addDefaultDevice() {
    VirtualDeviceSpec spec = VirtualDeviceSpec::stereo("Virtual Audio");
    spec.defaultOutput = true;
    addDevice(spec);
}

void VirtualAudio::stopAllThreads() {
    // stopThread may release this lock to join, so it needs a unique_lock rather than a
    // lock_guard.
    std::unique_lock lock(mutex_);
    for (auto& [id, device] : devices_) stopThread(*device, lock);
}

void VirtualAudio::reset() {
    // Stopping comes first and outside the block below, because it takes the same non-recursive
    // mutex and because no thread may still be running when its Device is destroyed. The default
    // device is added after the block for the same reason of locking.
    stopAllThreads();
    {
        std::lock_guard lock(mutex_);
        devices_.clear();
        order_.clear();
        streams_.clear();
        readFaults_.clear();
        writeFaults_.clear();
        failAddIOProc_ = kNoError;
        failStart_ = kNoError;
        mode_ = ClockMode::manual;
    }
    addDefaultDevice();
}

DeviceID VirtualAudio::addDevice(const VirtualDeviceSpec& spec) {
    DeviceID id = 0;
    {
        std::lock_guard lock(mutex_);
        auto device = std::make_unique<Device>();
        // Devices and streams draw on one counter, so an ID names one object across both kinds.
        // ownsObject and the fault maps depend on that. reset does not rewind the counter, so old
        // IDs are not handed out again.
        id = device->id = nextID_++;
        device->spec = spec;
        for (bool in : {true, false}) {
            for (const VirtualStreamSpec& s : in ? spec.input.streams : spec.output.streams) {
                auto stream = std::make_unique<Stream>();
                stream->id = nextID_++;
                stream->isInput = in;
                stream->spec = s;
                // An index outside the list falls back to the first format. With an empty list it
                // is 0 too, which is harmless because channels() tests the list before using it.
                if (stream->spec.current < 0 ||
                    stream->spec.current >= static_cast<int32_t>(stream->spec.formats.size()))
                    stream->spec.current = 0;
                streams_[stream->id] = {id, stream.get()};
                device->side(in).push_back(std::move(stream));
            }
        }
        // The new device is not in the map yet, so this clears the flag on the others and leaves
        // at most one default output.
        if (spec.defaultOutput)
            for (auto& [other, d] : devices_) d->spec.defaultOutput = false;
        devices_[id] = std::move(device);
        order_.push_back(id);
    }
    return id;
}

bool VirtualAudio::removeDevice(DeviceID id) {
    // Declared outside the locked block so that the device is destroyed after the mutex has been
    // released.
    std::unique_ptr<Device> gone;
    {
        std::unique_lock lock(mutex_);
        auto it = devices_.find(id);
        if (it == devices_.end()) return false;
        // The thread must have ended before the device goes. Since the lock may be released for
        // the join, another caller could remove the device meanwhile, hence the second lookup.
        stopThread(*it->second, lock);
        it = devices_.find(id);
        if (it == devices_.end()) return false;
        // streams_ holds raw pointers into this device, so its entries have to go before the
        // streams do.
        for (bool in : {true, false})
            for (auto& s : it->second->side(in)) streams_.erase(s->id);
        gone = std::move(it->second);
        devices_.erase(it);
        order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    }
    return true;
}

void VirtualAudio::removeAllDevices() {
    // devices() returns a copy, so removeDevice can shorten order_ while this loop runs.
    for (DeviceID id : devices()) removeDevice(id);
}

std::vector<StreamID> VirtualAudio::streams(DeviceID id, bool isInput) {
    std::lock_guard lock(mutex_);
    std::vector<StreamID> out;
    if (Device* d = findDevice(id))
        for (auto& s : d->side(isInput)) out.push_back(s->id);
    return out;
}

VirtualAudio::Device* VirtualAudio::findDevice(DeviceID id) {
    auto it = devices_.find(id);
    return it == devices_.end() ? nullptr : it->second.get();
}

VirtualAudio::Stream* VirtualAudio::findStream(StreamID id) {
    auto it = streams_.find(id);
    return it == streams_.end() ? nullptr : it->second.second;
}

// Changes what kDeviceIsAlive reports and nothing else: cycles go on, and listeners hear of it
// only through a separate notifyDevice call.
void VirtualAudio::setAlive(DeviceID id, bool alive) {
    std::lock_guard lock(mutex_);
    if (Device* d = findDevice(id)) d->spec.alive = alive;
}

// Unlike a write of kDeviceBufferFrameSize, this checks no range, consults no fault and counts no
// write. runCycle reads the size once at its start, so a cycle in progress keeps the old one.
void VirtualAudio::setDeviceFrameSize(DeviceID id, uint32_t frames) {
    std::lock_guard lock(mutex_);
    if (Device* d = findDevice(id)) d->spec.frameSize = frames;
}

void VirtualAudio::setStreamFormat(StreamID id, int32_t index) {
    std::lock_guard lock(mutex_);
    // An index outside the format list is ignored and the current format stays.
    if (Stream* s = findStream(id))
        if (index >= 0 && index < static_cast<int32_t>(s->spec.formats.size())) s->spec.current = index;
}

// A listener on channel 0 hears every channel, while one on channel 2 hears only channel 2. It is
// told the actual channel and property, not the wildcard it registered with. Matches are copied
// first, so a listener may add or remove listeners from within its call.
void VirtualAudio::notifyDevice(DeviceID id, bool isInput, PropertyID property, uint32_t channel) {
    std::vector<Device::Listener> listeners;
    {
        std::lock_guard lock(mutex_);
        Device* d = findDevice(id);
        if (!d) return;
        for (const Device::Listener& l : d->listeners)
            if (l.isInput == isInput && (l.property == property || l.property == kPropertyWildcard) &&
                (l.channel == channel || l.channel == 0))
                listeners.push_back(l);
    }
    // Without the lock: listeners read properties.
    for (const Device::Listener& l : listeners) l.proc(id, channel, isInput, property, l.clientData);
}

// The channel given at registration plays no part in the match, and listeners are called with
// channel 0. As with devices, the calls are made on a copy and without the lock.
void VirtualAudio::notifyStream(StreamID id, PropertyID property) {
    std::vector<Stream::Listener> listeners;
    {
        std::lock_guard lock(mutex_);
        Stream* s = findStream(id);
        if (!s) return;
        for (const Stream::Listener& l : s->listeners)
            if (l.property == property || l.property == kPropertyWildcard) listeners.push_back(l);
    }
    for (const Stream::Listener& l : listeners) l.proc(id, 0, property, l.clientData);
}

void VirtualAudio::notifyDeviceListChanged() { notifyHardwareListeners(kHardwareDevices); }

// The fault stays until it is overwritten, and storing kNoError lifts it. Reads check it right
// after the object is found, so it applies even to properties the object does not have.
void VirtualAudio::failRead(ObjectID object, PropertyID property, Status status) {
    std::lock_guard lock(mutex_);
    readFaults_[{object, property}] = status;
}

void VirtualAudio::failWrite(ObjectID object, PropertyID property, Status status) {
    std::lock_guard lock(mutex_);
    writeFaults_[{object, property}] = status;
}

// Callers test the result as a truth value, so kNoError has to be zero for a property without a
// fault to pass.
Status VirtualAudio::faultFor(const std::map<std::pair<ObjectID, PropertyID>, Status>& faults, ObjectID object,
                              PropertyID property) const {
    auto it = faults.find({object, property});
    return it == faults.end() ? kNoError : it->second;
}

// --- Clock ---------------------------------------------------------------------------------

void VirtualAudio::setClockMode(ClockMode mode) {
    // Each thread fixes its pacing when it starts, so a change of mode has to end the running
    // threads and start new ones. stopAllThreads takes the mutex itself and therefore runs before
    // the lock below.
    stopAllThreads();
    std::lock_guard lock(mutex_);
    mode_ = mode;
    if (mode_ != ClockMode::manual)
        for (auto& [id, d] : devices_)
            if (d->anyStarted()) startThreadLocked(*d);
}

// Runs on the caller's thread and is refused while device threads own the clock. Devices alternate
// within each pass: count 2 with order A, B runs A, B, A, B. A loopback from A to B thus carries
// the same pass, while one from B to A carries the previous pass.
bool VirtualAudio::runCycles(int32_t count, const std::vector<DeviceID>& order) {
    if (mode_ != ClockMode::manual) return false;
    for (int32_t i = 0; i < count; ++i)
        for (DeviceID id : order) runCycle(id);
    return true;
}

void VirtualAudio::setHostTimeBase(DeviceID id, uint64_t base) {
    std::lock_guard lock(mutex_);
    if (Device* d = findDevice(id)) d->hostTimeBase = base;
}

// Used by the next cycle that has a started procedure; later cycles return to the usual clock.
void VirtualAudio::setNextHostTime(DeviceID id, uint64_t hostTime) {
    std::lock_guard lock(mutex_);
    if (Device* d = findDevice(id)) d->nextHostTime = hostTime;
}

uint64_t VirtualAudio::sampleTime(DeviceID id) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    return d ? d->sampleTime : 0;
}

uint64_t VirtualAudio::hostTime(DeviceID id) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return 0;
    if (mode_ == ClockMode::threaded) return monotonicHostTime();
    // With manual and freewheel clocks the time follows the samples: 480 frames at 48000 Hz are
    // 10,000,000 ns after the base.
    return d->hostTimeBase + static_cast<uint64_t>(std::llround(static_cast<double>(d->sampleTime) / d->rate() * 1e9));
}

uint64_t VirtualAudio::cycles(DeviceID id) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    return d ? d->cycles : 0;
}

namespace {

float generate(Generator& g, uint64_t position, double rate) {
    switch (g.kind) {
    case Generator::Kind::silence:
        return 0.0f;
    case Generator::Kind::ramp: {
        // Adding 1 before the modulo and taking it off afterwards wraps the ramp at full scale.
        // With a step of 0.5, positions 0 to 4 give 0, 0.5, -1, -0.5 and 0.
        double v = std::fmod(static_cast<double>(position) * g.step + 1.0, 2.0) - 1.0;
        return static_cast<float>(v);
    }
    case Generator::Kind::sine:
        // Computed from the absolute position, so the phase carries over cycle boundaries. At
        // 48000 Hz a 1000 Hz sine repeats every 48 samples and peaks at position 12.
        return g.amplitude *
               static_cast<float>(std::sin(2.0 * std::numbers::pi * g.frequency * static_cast<double>(position) / rate));
    case Generator::Kind::samples:
        // The samples play once; past their end the channel is silent.
        return position < g.samples.size() ? g.samples[position] : 0.0f;
    }
    return 0.0f;
}

// Lays out a buffer list over the per-stream buffers.
BufferList* layOut(std::vector<uint8_t>& storage, std::vector<std::vector<float>>& data,
                   const std::vector<uint32_t>& channels, uint32_t frames) {
    // The list and its sample buffers stay owned by the caller's vectors, so the returned pointer
    // is valid until the next layout over the same storage.
    const uint32_t n = static_cast<uint32_t>(channels.size());
    storage.assign(bufferListSize(n), 0);
    auto* list = reinterpret_cast<BufferList*>(storage.data());
    list->numberBuffers = n;
    data.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        // Clearing the samples each time gives silence on inputs without a source and on outputs
        // no procedure writes. The address is stored only after this, since assign may reallocate.
        data[i].assign(static_cast<size_t>(frames) * channels[i], 0.0f);
        list->buffers[i].numberChannels = channels[i];
        list->buffers[i].dataByteSize = static_cast<uint32_t>(data[i].size() * sizeof(float));
        list->buffers[i].data = data[i].data();
    }
    return list;
}

} // namespace

// Works in three steps: lay out and fill the buffers under the lock, call the procedures without
// it, then collect their output under the lock again. With no started procedure it returns early,
// so neither the clock nor the generators advance.
void VirtualAudio::runCycle(DeviceID id) {
    const std::vector<Device::Proc>* procs = nullptr;
    BufferList* in = nullptr;
    BufferList* out = nullptr;
    TimeStamp now, inputTime, outputTime;
    Device* d = nullptr;
    uint32_t frames = 0;
    {
        std::lock_guard lock(mutex_);
        d = findDevice(id);
        if (!d) return;
        // The started entries are copied, so a procedure may add, stop or remove procedures
        // without disturbing the list being walked.
        d->cycleProcs.clear();
        for (const Device::Proc& p : d->procs)
            if (p.started) d->cycleProcs.push_back(p);
        if (d->cycleProcs.empty()) return;
        procs = &d->cycleProcs;
        // Frame count and rate are read once, so a procedure that changes either affects the next
        // cycle and not the length or time stamps of this one.
        frames = d->spec.frameSize;
        const double rate = d->rate();
        std::vector<uint32_t>& inChannels = d->cycleChannels[1];
        std::vector<uint32_t>& outChannels = d->cycleChannels[0];
        inChannels.clear();
        outChannels.clear();
        for (auto& s : d->input) inChannels.push_back(s->channels());
        for (auto& s : d->output) outChannels.push_back(s->channels());
        in = layOut(d->inputList, d->inputData, inChannels, frames);
        out = layOut(d->outputList, d->outputData, outChannels, frames);

        // Inputs: generators, then loopbacks over them.
        uint32_t base = 0;
        for (uint32_t b = 0; b < in->numberBuffers; ++b) {
            const uint32_t n = in->buffers[b].numberChannels;
            auto* samples = static_cast<float*>(in->buffers[b].data);
            for (uint32_t c = 0; c < n; ++c) {
                auto g = d->generators.find(base + c);
                if (g == d->generators.end()) continue;
                // A reference, so the position advanced below is where the next cycle picks up.
                uint64_t& position = d->generatorPosition[base + c];
                for (uint32_t f = 0; f < frames; ++f) samples[f * n + c] = generate(g->second, position++, rate);
            }
            // Loopbacks come second and overwrite a generator on the same channel; of two loops
            // into one channel, the later one wins. If the source device or channel does not
            // exist, the samples already there remain.
            for (const Device::Loop& loop : d->loops) {
                if (loop.inputChannel < base || loop.inputChannel >= base + n) continue;
                Device* from = findDevice(loop.outputDevice);
                if (!from) continue;
                const uint32_t fromChannels = from->channels(false);
                if (loop.outputChannel >= fromChannels) continue;
                // lastOutput belongs to the source's last finished cycle, so a device looped to
                // itself hears its output one cycle later. When the source runs shorter cycles,
                // say 256 frames against 512 here, the second half is silent.
                const size_t available = fromChannels ? from->lastOutput.size() / fromChannels : 0;
                for (uint32_t f = 0; f < frames; ++f)
                    samples[f * n + (loop.inputChannel - base)] =
                        f < available ? from->lastOutput[f * fromChannels + loop.outputChannel] : 0.0f;
            }
            base += n;
        }

        const double sample = static_cast<double>(d->sampleTime);
        auto hostAt = [&](double s) -> uint64_t {
            return d->hostTimeBase + static_cast<uint64_t>(std::llround(s / rate * 1e9));
        };
        auto stamp = [&](TimeStamp& t, double s, uint64_t host) {
            t.sampleTime = s;
            t.hostTime = host;
            t.rateScalar = 1.0;
            t.flags = kTimeStampSampleTimeValid | kTimeStampHostTimeValid | kTimeStampRateScalarValid;
        };
        // Only the threaded clock runs in real time; the others keep time by their samples.
        uint64_t nowHost = mode_ == ClockMode::threaded ? monotonicHostTime() : hostAt(sample);
        // Only the reported time changes; sampleTime and later cycles are unaffected.
        if (d->nextHostTime) {
            nowHost = *d->nextHostTime;
            d->nextHostTime.reset();
        }
        const double framePeriod = 1e9 / rate;
        stamp(now, sample, nowHost);
        // Input was captured during the cycle before, and output will be heard in the one after.
        // For a cycle of 512 frames at sample 1024, the input stamp is 512 and the output stamp
        // 1536.
        stamp(inputTime, sample - frames, nowHost - static_cast<uint64_t>(frames * framePeriod));
        stamp(outputTime, sample + frames, nowHost + static_cast<uint64_t>(frames * framePeriod));
        // Set before the lock is released, so that waitForCycle sees the cycle from the moment
        // procedures can be called. The thread ID lets a procedure stop itself without waiting for
        // its own return.
        d->inCycle = true;
        d->cycleThread = std::this_thread::get_id();
    }

    // The procedures run without the lock, as on a real device's thread.
    for (const Device::Proc& p : *procs) p.proc(id, &now, in, &inputTime, out, &outputTime, p.clientData);

    std::lock_guard lock(mutex_);
    // The mutex was free during the calls, so the device is looked up anew before its state is
    // touched.
    d = findDevice(id);
    if (!d) return;
    d->inCycle = false;
    cycleEnded_.notify_all();
    const uint32_t channels = d->channels(false);
    // Replaced whole each cycle, which is what makes it the previous cycle's output to a loopback
    // reading it later.
    d->lastOutput.assign(static_cast<size_t>(frames) * channels, 0.0f);
    uint32_t base = 0;
    for (uint32_t b = 0; b < out->numberBuffers; ++b) {
        const uint32_t n = out->buffers[b].numberChannels;
        const auto* samples = static_cast<const float*>(out->buffers[b].data);
        // Streams are joined side by side in each frame: with two stereo outputs, the second
        // stream's left sample of frame f goes to index f * 4 + 2.
        for (uint32_t f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < n; ++c) d->lastOutput[f * channels + base + c] = samples[f * n + c];
        base += n;
    }
    if (d->capture) d->captured.insert(d->captured.end(), d->lastOutput.begin(), d->lastOutput.end());
    // Advances by the frames this cycle really ran, even if a procedure has changed the frame size
    // since.
    d->sampleTime += frames;
    d->cycles += 1;
}

// The caller holds the mutex. A thread that already exists is left alone, so starting a second
// procedure on a device does not give it a second clock.
void VirtualAudio::startThreadLocked(Device& device) {
    if (mode_ == ClockMode::manual || device.thread.joinable()) return;
    // The base is set back by the time already played, so that the current sample falls on the
    // present moment. At sample 96000 and 48000 Hz the base is two seconds ago.
    if (mode_ == ClockMode::freewheel) {
        // Its sample clock starts from now and runs on as fast as the procedures let it.
        device.hostTimeBase =
            monotonicHostTime() - static_cast<uint64_t>(std::llround(static_cast<double>(device.sampleTime) / device.rate() * 1e9));
    }
    device.threadRun = true;
    const DeviceID id = device.id;
    const bool freewheel = mode_ == ClockMode::freewheel;
    // The thread keeps the device's ID rather than a pointer and looks it up when needed. The one
    // pointer it holds, to threadRun, stays good while the device exists, and removeDevice joins
    // the thread before destroying it.
    device.thread = std::thread([this, id, freewheel, run = &device.threadRun] {
        // Named as a device's thread is, so that a profile or a process listing tells it apart.
        pthread_setname_np(pthread_self(), "Virtual Audio");
        timespec next{};
        // The first deadline is measured from here, and each later one from the deadline before
        // it.
        clock_gettime(CLOCK_MONOTONIC, &next);
        while (run->load(std::memory_order_acquire)) {
            runCycle(id);
            if (freewheel) continue;
            double rate;
            uint32_t frames;
            {
                std::lock_guard lock(mutex_);
                Device* d = findDevice(id);
                if (!d) break;
                // Read again after every cycle, so a new rate or frame size changes the pace
                // without restarting the thread.
                rate = d->rate();
                frames = d->spec.frameSize;
            }
            // 512 frames at 44100 Hz give 11,609,977 ns, the fraction being dropped.
            const auto period = static_cast<long>(frames / rate * 1e9);
            // Adding to the deadline, not to the present time, keeps the time spent in procedures
            // from stretching the period. After a late cycle the deadline may have passed, so the
            // sleep returns at once and the thread catches up.
            next.tv_nsec += period;
            while (next.tv_nsec >= 1000000000L) {
                next.tv_nsec -= 1000000000L;
                next.tv_sec += 1;
            }
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        }
    });
}

// Call with the lock held; it is held again on return, but may have been released in between.
// Anything found before the call, such as a map iterator, has to be looked up again.
void VirtualAudio::stopThread(Device& device, std::unique_lock<std::mutex>& lock) {
    if (!device.thread.joinable()) return;
    device.threadRun = false;
    if (device.thread.get_id() == std::this_thread::get_id()) {
        // Stopped from its own procedure: the thread ends after this cycle.
        device.thread.detach();
        return;
    }
    // Moving the handle out makes the device count as having no thread before the lock is
    // released. The join must happen unlocked, because the thread needs the mutex to finish its
    // cycle and would otherwise never end.
    std::thread thread = std::move(device.thread);
    lock.unlock();
    thread.join();
    lock.lock();
}

// Returns with the lock held, so no new cycle can gather its procedures until the caller lets go.
// The device is looked up by ID at each wakeup, as it may be removed during the wait. A call from
// within the cycle's own thread passes at once, since waiting there would deadlock.
void VirtualAudio::waitForCycle(Device& device, std::unique_lock<std::mutex>& lock) {
    const DeviceID id = device.id;
    cycleEnded_.wait(lock, [&] {
        Device* d = findDevice(id);
        return !d || !d->inCycle || d->cycleThread == std::this_thread::get_id();
    });
}

// --- Signals --------------------------------------------------------------------------------

void VirtualAudio::setGenerator(DeviceID id, uint32_t channel, Generator generator) {
    std::lock_guard lock(mutex_);
    if (Device* d = findDevice(id)) {
        d->generators[channel] = std::move(generator);
        // A new generator starts from its first sample, also when it replaces one already running
        // on the channel.
        d->generatorPosition[channel] = 0;
    }
}

void VirtualAudio::setLoopback(DeviceID outputDevice, uint32_t outputChannel, DeviceID inputDevice,
                               uint32_t inputChannel) {
    std::lock_guard lock(mutex_);
    // Loops add up, and neither the source device nor the channels are checked here; runCycle
    // skips those it cannot resolve.
    if (Device* d = findDevice(inputDevice)) d->loops.push_back({outputDevice, outputChannel, inputChannel});
}

void VirtualAudio::enableCapture(DeviceID id, bool enabled) {
    std::lock_guard lock(mutex_);
    if (Device* d = findDevice(id)) {
        d->capture = enabled;
        // Turning capture off discards the samples, so they have to be read first. Turning it on
        // again while it is on keeps what has been collected.
        if (!enabled) d->captured.clear();
    }
}

std::vector<float> VirtualAudio::captured(DeviceID id) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    return d ? d->captured : std::vector<float>{};
}

uint32_t VirtualAudio::outputChannels(DeviceID id) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    return d ? d->channels(false) : 0;
}

// Writes the capture as 32-bit float WAV at the device's present rate and channel count. captured
// and outputChannels lock for themselves, so the mutex must not be held across them. An empty
// capture still gives a valid header with no samples.
bool VirtualAudio::writeCaptureWav(DeviceID id, const std::string& path) {
    std::vector<float> samples = captured(id);
    const uint32_t channels = std::max<uint32_t>(1, outputChannels(id));
    uint32_t rate = 44100;
    {
        std::lock_guard lock(mutex_);
        if (Device* d = findDevice(id)) rate = static_cast<uint32_t>(d->rate());
    }
    const uint64_t dataBytes = samples.size() * 4ull;
    // WAV sizes are 32-bit fields, and the RIFF size holds the data plus 36 bytes; a longer
    // capture is refused before the buffer is allocated.
    if (dataBytes > 0xFFFFFFFFull - 36) return false;
    // Sized once and filled by index: GCC 12 misreads growing an empty byte vector by a
    // four-byte insert as an overflow (a false -Wstringop-overflow at -O2).
    std::vector<uint8_t> out(44 + dataBytes);
    size_t at = 0;
    auto put32 = [&](uint32_t v) {
        // Lowest byte first, as WAV requires, whatever the machine's own byte order.
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto put16 = [&](uint16_t v) {
        out[at++] = static_cast<uint8_t>(v);
        out[at++] = static_cast<uint8_t>(v >> 8);
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(t[i]);
    };
    tag("RIFF");
    // The size counts what follows its own field: the 44-byte header less the first 8 bytes, plus
    // the samples.
    put32(static_cast<uint32_t>(36 + dataBytes));
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(3);  // IEEE float
    put16(static_cast<uint16_t>(channels));
    put32(rate);
    // Bytes per second. Stereo at 48000 Hz gives 384000, and the bytes per frame that follow are
    // 8.
    put32(rate * channels * 4);
    put16(static_cast<uint16_t>(channels * 4));
    put16(32);
    tag("data");
    put32(static_cast<uint32_t>(dataBytes));
    for (float s : samples) put32(std::bit_cast<uint32_t>(s));
    // The file is completed under another name and then renamed, so a failed write leaves no
    // partial file at the path. fclose is checked too, because buffered data may fail only then.
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), file) == out.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

float VirtualAudio::volume(DeviceID id, bool isInput, uint32_t channel) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return 0.0f;
    auto it = d->volumes.find({isInput, channel});
    return it == d->volumes.end() ? 1.0f : it->second;
}

std::vector<uint32_t> VirtualAudio::streamUsage(DeviceID id, bool isInput) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    return d ? d->usage[isInput ? 1 : 0] : std::vector<uint32_t>{};
}

int32_t VirtualAudio::writes(DeviceID id, PropertyID property) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return 0;
    auto it = d->writeCounts.find(property);
    return it == d->writeCounts.end() ? 0 : it->second;
}

// Tells whether a procedure is started, not whether a thread exists, so it is true in manual mode
// between cycles as well.
bool VirtualAudio::isRunning(DeviceID id) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    return d && d->anyStarted();
}

// --- Backend: the device list ------------------------------------------------------------------

std::vector<DeviceID> VirtualAudio::devices() {
    std::lock_guard lock(mutex_);
    return order_;
}

bool VirtualAudio::ownsObject(ObjectID object) {
    std::lock_guard lock(mutex_);
    return devices_.count(object) || streams_.count(object);
}

DeviceID VirtualAudio::defaultOutputDevice() {
    std::lock_guard lock(mutex_);
    // Searches in the order the devices were added. IDs enter and leave order_ together with
    // devices_, so the subscript finds an existing entry rather than creating one. The result is 0
    // if no device has the flag.
    for (DeviceID id : order_)
        if (devices_[id]->spec.defaultOutput) return id;
    return 0;
}

// --- Backend: device properties ----------------------------------------------------------------

Status VirtualAudio::deviceGetPropertyInfo(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                           uint32_t* size, bool* writable) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    if (Status fault = faultFor(readFaults_, id, property)) return fault;
    const auto& side = d->side(isInput);
    const auto n = static_cast<uint32_t>(side.size());
    uint32_t bytes = 0;
    switch (property) {
    // Names are cut to 127 characters plus the terminator, matching the 128-byte buffer
    // deviceGetProperty fills.
    case kDeviceName: bytes = static_cast<uint32_t>(std::min<size_t>(d->spec.name.size(), 127) + 1); break;
    case kDeviceMaker: bytes = static_cast<uint32_t>(std::min<size_t>(d->spec.maker.size(), 127) + 1); break;
    case kDeviceIsAlive:
    case kDeviceCyclesOnRequest:
    case kDeviceTransportType:
    case kDeviceBufferFrameSize:
    case kDeviceLatency:
    case kDeviceSafetyOffset:
        bytes = 4;
        break;
    case kDeviceClockSource:
        // A device without clock sources lacks this property altogether, while the list of sources
        // below still exists with size 0.
        if (d->spec.clockSources.empty()) return kUnknownProperty;
        bytes = 4;
        break;
    case kDeviceBufferFrameSizeRange: bytes = sizeof(ValueRange); break;
    case kDeviceClockSources: bytes = static_cast<uint32_t>(d->spec.clockSources.size() * 4); break;
    case kDeviceClockSourceName: bytes = sizeof(ValueTranslation); break;
    case kDeviceStreams: bytes = n * 4; break;
    case kDeviceStreamFormat:
    case kDeviceStreamFormatMatch:
        if (n == 0) return kUnknownProperty;
        bytes = sizeof(StreamFormat);
        break;
    case kDeviceStreamConfiguration: bytes = bufferListSize(n); break;
    case kDeviceStreamUsage: bytes = streamUsageSize(n); break;
    case kDeviceVolumeScalar:
        // Channel 0 is accepted beside 1 up to the channel count, so a stereo side takes 0, 1 and
        // 2.
        if (channel > d->channels(isInput)) return kUnknownProperty;
        bytes = 4;
        break;
    default:
        return kUnknownProperty;
    }
    if (size) *size = bytes;
    if (writable) {
        auto it = d->spec.writable.find(property);
        *writable = it != d->spec.writable.end() ? it->second : defaultWritable(property);
    }
    return kNoError;
}

Status VirtualAudio::deviceGetProperty(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                       uint32_t* ioSize, void* data) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    if (Status fault = faultFor(readFaults_, id, property)) return fault;
    auto& side = d->side(isInput);
    const auto n = static_cast<uint32_t>(side.size());
    auto copyString = [&](const std::string& s) {
        char text[128] = {};
        std::memcpy(text, s.data(), std::min<size_t>(s.size(), 127));
        return copyPropertyOut(text, static_cast<uint32_t>(std::strlen(text) + 1), ioSize, data);
    };
    auto copy32 = [&](uint32_t v) { return copyPropertyOut(&v, 4, ioSize, data); };
    switch (property) {
    case kDeviceName: return copyString(d->spec.name);
    case kDeviceMaker: return copyString(d->spec.maker);
    case kDeviceIsAlive: return copy32(d->spec.alive ? 1 : 0);
    case kDeviceCyclesOnRequest: return copy32(mode_ == ClockMode::manual ? 1 : 0);
    case kDeviceTransportType: return copy32(d->spec.transportType);
    case kDeviceBufferFrameSize: return copy32(d->spec.frameSize);
    case kDeviceLatency: return copy32(isInput ? d->spec.input.latency : d->spec.output.latency);
    case kDeviceSafetyOffset: return copy32(isInput ? d->spec.input.safetyOffset : d->spec.output.safetyOffset);
    case kDeviceClockSource:
        if (d->spec.clockSources.empty()) return kUnknownProperty;
        return copy32(d->spec.clockSource);
    case kDeviceBufferFrameSizeRange: return copyPropertyOut(&d->spec.frameSizeRange, sizeof(ValueRange), ioSize, data);
    case kDeviceClockSources: {
        if (!ioSize || !data) return kBadPropertySize;
        // A short buffer is no error: as many whole entries as fit are copied. With room for 10
        // bytes and three sources, two are copied and the size becomes 8.
        uint32_t count = std::min<uint32_t>(*ioSize / 4, static_cast<uint32_t>(d->spec.clockSources.size()));
        std::memcpy(data, d->spec.clockSources.data(), count * 4);
        *ioSize = count * 4;
        return kNoError;
    }
    case kDeviceClockSourceName: {
        if (!ioSize || !data || *ioSize < sizeof(ValueTranslation)) return kBadPropertySize;
        auto* t = static_cast<ValueTranslation*>(data);
        // The caller supplies both buffers: the input holds a 4-byte source ID, and the output
        // needs room for at least the terminator.
        if (!t->input || t->inputSize != 4 || !t->output || t->outputSize == 0) return kBadPropertySize;
        uint32_t source = 0;
        std::memcpy(&source, t->input, 4);
        auto it = d->spec.clockSourceNames.find(source);
        if (it == d->spec.clockSourceNames.end()) return kUnknownProperty;
        // A long name is cut to leave room for the terminator: an 8-character name in an 8-byte
        // buffer comes back as 7 characters and a reported size of 8.
        const size_t length = std::min<size_t>(it->second.size(), t->outputSize - 1);
        std::memcpy(t->output, it->second.data(), length);
        static_cast<char*>(t->output)[length] = '\0';
        t->outputSize = static_cast<uint32_t>(length + 1);
        return kNoError;
    }
    case kDeviceStreams: {
        if (!ioSize || !data) return kBadPropertySize;
        uint32_t count = std::min<uint32_t>(*ioSize / 4, n);
        for (uint32_t i = 0; i < count; ++i) static_cast<uint32_t*>(data)[i] = side[i]->id;
        *ioSize = count * 4;
        return kNoError;
    }
    case kDeviceStreamFormat: {
        if (n == 0) return kUnknownProperty;
        StreamFormat f;
        // Describes the side as procedures see it, 32-bit float over all its streams, not the
        // physical format. Two stereo streams report 4 channels and 16 bytes per frame, with the
        // rate taken from the first stream.
        f.sampleRate = side[0]->spec.formats.empty() ? 0.0 : side[0]->format().sampleRate;
        f.formatID = kFormatLinearPCM;
        f.formatFlags = kFormatFlagIsFloat | kFormatFlagIsPacked;
        f.channelsPerFrame = d->channels(isInput);
        f.bitsPerChannel = 32;
        f.bytesPerFrame = f.bytesPerPacket = 4 * f.channelsPerFrame;
        f.framesPerPacket = 1;
        return copyPropertyOut(&f, sizeof f, ioSize, data);
    }
    case kDeviceStreamFormatMatch: {
        if (n == 0) return kUnknownProperty;
        if (!ioSize || !data || *ioSize < sizeof(StreamFormat)) return kBadPropertySize;
        auto* f = static_cast<StreamFormat*>(data);
        // The nearest rate any stream of the side offers.
        double best = 0.0;
        // Negative means that no format has been seen yet, which after the loop tells a side
        // without formats from one with a match.
        double distance = -1.0;
        for (auto& s : side)
            for (const PhysicalFormat& p : s->spec.formats) {
                // An exact match or a format of any rate settles the search, since distance 0
                // blocks the branch below. Otherwise the nearest rate wins and the earlier one on
                // a tie: with 44100, 48000, 88200 and 96000 on offer, 50000 becomes 48000.
                if (p.sampleRate == 0.0 || p.sampleRate == f->sampleRate) {
                    best = f->sampleRate;
                    distance = 0.0;
                } else if (distance != 0.0 && (distance < 0 || std::fabs(p.sampleRate - f->sampleRate) < distance)) {
                    best = p.sampleRate;
                    distance = std::fabs(p.sampleRate - f->sampleRate);
                }
            }
        if (distance < 0) return kUnsupportedFormat;
        // Only the rate is adjusted; the other fields return as the caller gave them.
        f->sampleRate = best;
        *ioSize = sizeof(StreamFormat);
        return kNoError;
    }
    case kDeviceStreamConfiguration: {
        if (!ioSize || !data || *ioSize < bufferListSize(n)) return kBadPropertySize;
        std::memset(data, 0, bufferListSize(n));
        auto* list = static_cast<BufferList*>(data);
        list->numberBuffers = n;
        // Gives the shape only: the data pointers stay null from the clearing above. A stereo
        // stream at 512 frames reports 2 * 512 * 4 = 4096 bytes.
        for (uint32_t i = 0; i < n; ++i) {
            list->buffers[i].numberChannels = side[i]->channels();
            list->buffers[i].dataByteSize = side[i]->channels() * d->spec.frameSize * 4;
        }
        *ioSize = bufferListSize(n);
        return kNoError;
    }
    case kDeviceStreamUsage: {
        if (!ioSize || !data || *ioSize < streamUsageSize(n)) return kBadPropertySize;
        std::memset(data, 0, streamUsageSize(n));
        auto* usage = static_cast<StreamUsage*>(data);
        usage->numberStreams = n;
        const auto& stored = d->usage[isInput ? 1 : 0];
        // Streams count as enabled until flags have been written for the side.
        for (uint32_t i = 0; i < n; ++i) usage->isEnabled[i] = i < stored.size() ? stored[i] : 1;
        *ioSize = streamUsageSize(n);
        return kNoError;
    }
    case kDeviceVolumeScalar: {
        if (channel > d->channels(isInput)) return kUnknownProperty;
        auto it = d->volumes.find({isInput, channel});
        float v = it == d->volumes.end() ? 1.0f : it->second;
        return copyPropertyOut(&v, 4, ioSize, data);
    }
    default:
        return kUnknownProperty;
    }
}

Status VirtualAudio::deviceSetProperty(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                       uint32_t size, const void* data) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    if (Status fault = faultFor(writeFaults_, id, property)) return fault;
    if (!data) return kBadPropertySize;
    auto it = d->spec.writable.find(property);
    // Writability is decided after injected faults and before the size and value are looked at, so
    // a read-only property answers kIllegalOperation even for malformed data.
    if (!(it != d->spec.writable.end() ? it->second : defaultWritable(property))) return kIllegalOperation;
    auto value32 = [&](uint32_t* v) {
        if (size != 4) return false;
        std::memcpy(v, data, 4);
        return true;
    };
    switch (property) {
    case kDeviceBufferFrameSize: {
        uint32_t frames = 0;
        if (!value32(&frames)) return kBadPropertySize;
        // Both ends of the range are allowed. The new size is used from the next cycle on.
        if (frames < d->spec.frameSizeRange.minimum || frames > d->spec.frameSizeRange.maximum) return kUnspecified;
        d->spec.frameSize = frames;
        break;
    }
    case kDeviceClockSource: {
        uint32_t source = 0;
        if (!value32(&source)) return kBadPropertySize;
        const auto& list = d->spec.clockSources;
        if (std::find(list.begin(), list.end(), source) == list.end()) return kUnspecified;
        d->spec.clockSource = source;
        break;
    }
    case kDeviceStreamUsage: {
        const auto n = static_cast<uint32_t>(d->side(isInput).size());
        if (size != streamUsageSize(n)) return kBadPropertySize;
        uint32_t streams = 0;
        // Fields are copied out by offset, so the caller's data needs no particular alignment. The
        // stream count inside has to agree with the size already checked.
        std::memcpy(&streams, static_cast<const uint8_t*>(data) + offsetof(StreamUsage, numberStreams), 4);
        if (streams != n) return kBadPropertySize;
        std::vector<uint32_t> flags(n);
        if (n > 0)
            std::memcpy(flags.data(), static_cast<const uint8_t*>(data) + offsetof(StreamUsage, isEnabled), n * 4);
        d->usage[isInput ? 1 : 0] = std::move(flags);
        break;
    }
    case kDeviceVolumeScalar: {
        if (size != 4 || channel > d->channels(isInput)) return kBadPropertySize;
        float v = 0.0f;
        std::memcpy(&v, data, 4);
        // Values outside 0 to 1 are stored at the nearer end, so 1.5 reads back as 1.0.
        d->volumes[{isInput, channel}] = std::clamp(v, 0.0f, 1.0f);
        break;
    }
    default:
        // Reached when the spec declares a property writable that has no case here.
        return kIllegalOperation;
    }
    // Every refusal has returned by now, so the count covers successful writes. Listeners are not
    // called from here.
    d->writeCounts[property] += 1;
    return kNoError;
}

Status VirtualAudio::deviceAddPropertyListener(DeviceID id, uint32_t channel, bool isInput, PropertyID property,
                                               DeviceListener listener, void* clientData) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    if (!listener) return kIllegalOperation;
    // Duplicates are allowed: a listener registered twice is called twice and has to be removed
    // twice.
    d->listeners.push_back({channel, isInput, property, listener, clientData});
    return kNoError;
}

Status VirtualAudio::deviceRemovePropertyListener(DeviceID id, uint32_t channel, bool isInput,
                                                  PropertyID property, DeviceListener listener) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    // The client data is not part of the match; among entries that differ only in it, the one
    // added first goes.
    auto found = std::find_if(d->listeners.begin(), d->listeners.end(), [&](const Device::Listener& l) {
        return l.channel == channel && l.isInput == isInput && l.property == property && l.proc == listener;
    });
    if (found == d->listeners.end()) return kIllegalOperation;
    d->listeners.erase(found);
    return kNoError;
}

// --- Backend: stream properties -----------------------------------------------------------------

Status VirtualAudio::streamGetPropertyInfo(StreamID id, uint32_t, PropertyID property, uint32_t* size,
                                           bool* writable) {
    std::lock_guard lock(mutex_);
    Stream* s = findStream(id);
    if (!s) return kBadStream;
    if (Status fault = faultFor(readFaults_, id, property)) return fault;
    uint32_t bytes = 0;
    switch (property) {
    case kStreamPhysicalFormat:
        if (s->spec.formats.empty()) return kUnknownProperty;
        bytes = sizeof(StreamFormat);
        break;
    case kStreamPhysicalFormats: bytes = static_cast<uint32_t>(s->spec.formats.size() * sizeof(StreamFormat)); break;
    default: return kUnknownProperty;
    }
    if (size) *size = bytes;
    if (writable) {
        // Overrides belong to the device, so they apply to all its streams alike. findStream has
        // succeeded, so neither subscript creates an entry.
        const auto& overrides = devices_[streams_[id].first]->spec.writable;
        auto it = overrides.find(property);
        *writable = it != overrides.end() ? it->second : defaultWritable(property);
    }
    return kNoError;
}

Status VirtualAudio::streamGetProperty(StreamID id, uint32_t, PropertyID property, uint32_t* ioSize, void* data) {
    std::lock_guard lock(mutex_);
    Stream* s = findStream(id);
    if (!s) return kBadStream;
    if (Status fault = faultFor(readFaults_, id, property)) return fault;
    switch (property) {
    case kStreamPhysicalFormat: {
        if (s->spec.formats.empty()) return kUnknownProperty;
        StreamFormat f = toStreamFormat(s->format());
        return copyPropertyOut(&f, sizeof f, ioSize, data);
    }
    case kStreamPhysicalFormats: {
        if (!ioSize || !data) return kBadPropertySize;
        // Only whole entries that fit are copied, and the size is set to what was written, as for
        // a device's stream list.
        const uint32_t count =
            std::min<uint32_t>(*ioSize / sizeof(StreamFormat), static_cast<uint32_t>(s->spec.formats.size()));
        for (uint32_t i = 0; i < count; ++i) {
            StreamFormat f = toStreamFormat(s->spec.formats[i]);
            std::memcpy(static_cast<uint8_t*>(data) + i * sizeof f, &f, sizeof f);
        }
        *ioSize = count * static_cast<uint32_t>(sizeof(StreamFormat));
        return kNoError;
    }
    default:
        return kUnknownProperty;
    }
}

Status VirtualAudio::streamSetProperty(StreamID id, uint32_t, PropertyID property, uint32_t size,
                                       const void* data) {
    std::lock_guard lock(mutex_);
    Stream* s = findStream(id);
    if (!s) return kBadStream;
    if (Status fault = faultFor(writeFaults_, id, property)) return fault;
    Device* d = devices_[streams_[id].first].get();
    auto it = d->spec.writable.find(property);
    if (!(it != d->spec.writable.end() ? it->second : defaultWritable(property))) return kIllegalOperation;
    // A spec may mark other properties writable, but the physical format is the one a stream can
    // take.
    if (property != kStreamPhysicalFormat) return kIllegalOperation;
    if (!data || size != sizeof(StreamFormat)) return kBadPropertySize;
    StreamFormat wanted;
    std::memcpy(&wanted, data, sizeof wanted);
    for (size_t i = 0; i < s->spec.formats.size(); ++i) {
        PhysicalFormat candidate = s->spec.formats[i];
        // Rate 0 stands for any rate, so the copy borrows the requested one and channels, bits and
        // format ID decide. The first match in the list is taken.
        if (candidate.sampleRate == 0.0) candidate.sampleRate = wanted.sampleRate;
        if (sameFormat(candidate, wanted)) {
            s->spec.current = static_cast<int32_t>(i);
            // A format of any rate takes the rate asked for.
            s->spec.formats[i].sampleRate = s->spec.formats[i].sampleRate == 0.0 ? 0.0 : wanted.sampleRate;
            d->writeCounts[property] += 1;
            return kNoError;
        }
    }
    return kUnsupportedFormat;
}

Status VirtualAudio::streamAddPropertyListener(StreamID id, uint32_t channel, PropertyID property,
                                               StreamListener listener, void* clientData) {
    std::lock_guard lock(mutex_);
    Stream* s = findStream(id);
    if (!s) return kBadStream;
    if (!listener) return kIllegalOperation;
    s->listeners.push_back({channel, property, listener, clientData});
    return kNoError;
}

Status VirtualAudio::streamRemovePropertyListener(StreamID id, uint32_t channel, PropertyID property,
                                                  StreamListener listener) {
    std::lock_guard lock(mutex_);
    Stream* s = findStream(id);
    if (!s) return kBadStream;
    auto found = std::find_if(s->listeners.begin(), s->listeners.end(), [&](const Stream::Listener& l) {
        return l.channel == channel && l.property == property && l.proc == listener;
    });
    if (found == s->listeners.end()) return kIllegalOperation;
    s->listeners.erase(found);
    return kNoError;
}

// --- Backend: I/O procedures ----------------------------------------------------------------------

Status VirtualAudio::deviceAddIOProc(DeviceID id, IOProc proc, void* clientData) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    if (failAddIOProc_ != kNoError) return failAddIOProc_;
    if (!proc) return kIllegalOperation;
    // The procedure is the key for starting, stopping and removing, so it can be added once per
    // device, even with different client data.
    for (const Device::Proc& p : d->procs)
        if (p.proc == proc) return kIllegalOperation;
    d->procs.push_back({proc, clientData, false});
    return kNoError;
}

Status VirtualAudio::deviceRemoveIOProc(DeviceID id, IOProc proc) {
    std::unique_lock lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    auto it = std::find_if(d->procs.begin(), d->procs.end(), [&](const Device::Proc& p) { return p.proc == proc; });
    if (it == d->procs.end()) return kIllegalOperation;
    // The client data may be freed once this returns, so a cycle already calling the procedure has
    // to end first. The wait can release the lock and invalidate the pointer and iterator, which
    // is why both are found again.
    waitForCycle(*d, lock);
    d = findDevice(id);
    if (!d) return kBadDevice;
    it = std::find_if(d->procs.begin(), d->procs.end(), [&](const Device::Proc& p) { return p.proc == proc; });
    if (it == d->procs.end()) return kIllegalOperation;
    d->procs.erase(it);
    // The thread runs only as long as a started procedure needs it; others on the device keep it
    // going.
    if (!d->anyStarted()) stopThread(*d, lock);
    return kNoError;
}

Status VirtualAudio::deviceStart(DeviceID id, IOProc proc) {
    std::lock_guard lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    if (failStart_ != kNoError) return failStart_;
    auto it = std::find_if(d->procs.begin(), d->procs.end(), [&](const Device::Proc& p) { return p.proc == proc; });
    if (it == d->procs.end()) return kIllegalOperation;
    it->started = true;
    // In manual mode this does nothing and the procedure waits for runCycles. Starting one that is
    // already started succeeds without effect.
    startThreadLocked(*d);
    return kNoError;
}

Status VirtualAudio::deviceStop(DeviceID id, IOProc proc) {
    std::unique_lock lock(mutex_);
    Device* d = findDevice(id);
    if (!d) return kBadDevice;
    auto it = std::find_if(d->procs.begin(), d->procs.end(), [&](const Device::Proc& p) { return p.proc == proc; });
    if (it == d->procs.end()) return kIllegalOperation;
    if (!it->started) return kNotRunning;
    // Cleared before the wait, so that a cycle beginning while the lock is released no longer
    // picks the procedure up.
    it->started = false;
    // A stopped procedure is not called again once this returns (unless it stops itself
    // from within its own call).
    waitForCycle(*d, lock);
    // The device may have been removed during the wait; the procedure is then stopped all the
    // same, and the call succeeds.
    d = findDevice(id);
    if (d && !d->anyStarted()) stopThread(*d, lock);
    return kNoError;
}

} // namespace lumetra::audio
