/*
 * Replaces the engine and the host's bus configuration for the length of a test: each fake
 * installs itself in its constructor and puts the former instance back in its destructor. Code
 * under test reaches the fakes through the interfaces, while the test sets public fields that
 * choose the answers and reads others that record the calls. Fakes of the same interface must be
 * destroyed in the reverse order of their making, or a pointer to a dead fake is put back. The
 * click log alone is guarded by a lock; the other fields expect one thread at a time.
 */
#pragma once
// Fakes of the engine and the driver configuration that the audio device tests install.

#include "devices/audio/AEngineInterface.h"
#include "devices/audio/AHostBussesInterface.h"
#include "devices/audio/AOpXYZ.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace lumetra {

// A mixer channel as the operator registry sees it: a number and a name.
class FakeMixerChannel : public AMixerChannel {
public:
    // The name is kept as a pointer, so the string must outlive the channel; a literal does.
    explicit FakeMixerChannel(int32_t index, const char* name = "") : index_(index), name_(name) {}
    int32_t getChannelIndex() const override { return index_; }
    const char* getChannelName() const override { return name_; }

private:
    int32_t index_;
    const char* name_;
};

class FakeEngine : public AEngineInterface {
public:
    // What setInstance returns is kept for the destructor, so a fake made inside the life of
    // another gives way to it again.
    FakeEngine() { previous_ = AEngineInterface::setInstance(this); }
    ~FakeEngine() override { AEngineInterface::setInstance(previous_); }

    int32_t blockSize = 1024;
    double sampleRate = 44100.0;
    int32_t outputLatency = 0;
    // The buffers belong to the test and must stay alive while code under test may ask for them.
    std::map<int32_t, float*> busBuffers;
    int32_t holds = 0;
    int32_t releases = 0;
    std::set<int32_t> refuseArm;      // channels the recorder will not arm
    std::set<int32_t> armedChannels;  // what the engine has armed
    std::set<int32_t> refuseStart;    // channels the recorder will not start
    std::vector<std::string> calls;   // "mask on word" / "set on w0 w1 w2"
    bool refuseFile = false;
    std::map<int32_t, std::string> files;
    int32_t recordPosition = 0;
    // 96 meters match the three 32-bit words of a recording mask. Reading goes through at(), so a
    // channel outside 0 to 95 throws std::out_of_range instead of reading stray memory.
    std::vector<float> channelMeters = std::vector<float>(96, 0.0f);
    std::vector<float> stripLevels = std::vector<float>(8, 0.0f);
    int32_t meterClears = 0;
    int64_t songPosition = 0;

    int32_t engineGetBlockSize() override { return blockSize; }
    double engineGetSampleRate() override { return sampleRate; }
    // The input latency is fixed at 0; a test can vary the output side only.
    bool engineGetLatencies(int32_t& in, int32_t& out) override {
        in = 0;
        out = outputLatency;
        return true;
    }
    float* engineGetBusBuffer(int32_t channel) override {
        // find() is used because operator[] would add a null entry for each channel merely asked
        // about, and the test would then see it in the map.
        auto it = busBuffers.find(channel);
        return it == busBuffers.end() ? nullptr : it->second;
    }
    std::map<int32_t, float*> busSlots;
    float* engineGetBusSlot(int32_t bus) override {
        auto it = busSlots.find(bus);
        return it == busSlots.end() ? nullptr : it->second;
    }
    // Holds the hook set last, so a test can call it the way an engine would, with a block of its
    // own choosing.
    void (*hook)(BusEngine*, int32_t) = nullptr;
    int32_t hookChanges = 0;
    bool engineSetBusProcessHook(void (*h)(BusEngine*, int32_t)) override {
        hook = h;
        // Counts each call, also one that sets the same hook again or takes it away with null.
        ++hookChanges;
        return true;
    }
    std::vector<std::string> parameters; // "index id a b slot"
    void engineSetChannelParameter(int32_t index, int32_t id, int32_t a, int32_t b, int32_t slot) override {
        // The five numbers are joined in argument order: index 4, id 7, a 1, b 0, slot 2 gives "4
        // 7 1 0 2".
        parameters.push_back(std::to_string(index) + " " + std::to_string(id) + " " + std::to_string(a) + " " +
                             std::to_string(b) + " " + std::to_string(slot));
    }
    std::vector<std::string> routings; // "first last frames"
    void engineSetChannelRouting(int32_t first, int32_t last, int32_t frames) override {
        routings.push_back(std::to_string(first) + " " + std::to_string(last) + " " + std::to_string(frames));
    }
    void engineHoldProcessing() override { ++holds; }
    void engineReleaseProcessing() override { ++releases; }
    std::map<int32_t, int32_t> outputPairs; // channel -> output pair it was routed to
    bool engineSetChannelOutputPair(int32_t channel, int32_t output) override {
        // Only the last output of a channel is kept. An empty map shows that no channel was ever
        // routed.
        outputPairs[channel] = output;
        return true;
    }
    bool engineSetChannelRecordArmed(int32_t on, int32_t channel) override {
        // Disarming succeeds for any channel, even one that was not armed or that is listed in
        // refuseArm.
        if (on == 0) {
            armedChannels.erase(channel);
            return true;
        }
        // A refusal leaves armedChannels as it was, so a channel armed before it was added to
        // refuseArm stays in the set.
        if (refuseArm.count(channel) != 0)
            return false;
        armedChannels.insert(channel);
        return true;
    }
    // The mask is both input and output: refused channels are cleared in the caller's words, and
    // false tells that at least one was. Channel c is bit c & 31 of word c >> 5, so channel 37 is
    // bit 5 of word 1. Channels in refuseStart must lie in 0 to 95, as there are three words.
    bool engineSetRecording(int32_t on, uint32_t mask[3]) override {
        // Logged before the refusals are applied, so the entry shows the mask as it was asked for.
        calls.push_back("set " + std::to_string(on) + " " + std::to_string(mask[0]) + " " +
                        std::to_string(mask[1]) + " " + std::to_string(mask[2]));
        bool same = true;
        // Nothing is refused when recording is switched off, so the mask then comes back unchanged
        // and the answer is true.
        for (int32_t c : refuseStart)
            if (on != 0 && (mask[c >> 5] >> (c & 31) & 1u) != 0) {
                mask[c >> 5] &= ~(1u << (c & 31));
                same = false;
            }
        return same;
    }
    // Covers the first 32 channels in one word and returns what is left of it instead of changing
    // the caller's copy. With channel 1 in refuseStart, word 7 comes back as 5, while the log
    // still says 7.
    uint32_t engineSetRecordingMask(int32_t on, uint32_t word) override {
        calls.push_back("mask " + std::to_string(on) + " " + std::to_string(word));
        if (on != 0)
            for (int32_t c : refuseStart)
                if (c < 32)
                    word &= ~(1u << c);
        return word;
    }
    bool engineSetRecordFile(const char* path, int32_t, int32_t channel) override {
        // A refused file leaves the channel's earlier path in place. Otherwise a new path replaces
        // the old one, and path must not be null, as it becomes a std::string.
        if (refuseFile)
            return false;
        files[channel] = path;
        return true;
    }
    int32_t engineGetRecordPosition() override { return recordPosition; }
    float engineGetChannelMeter(int32_t channel) override { return channelMeters.at(channel); }
    float engineGetBusStripLevel(int32_t strip) override { return stripLevels.at(strip); }
    void engineClearMeters() override { ++meterClears; }
    int64_t engineGetSongPosition() override { return songPosition; }

    // The click calls in order ("setup A N 32767 32767", "level 16383", "click 0 44100",
    // "countin 1 1000"; "-" for no file), from any thread.
    double hostSampleOffset = 0.0; // host time 0 is this sample of the driver clock
    // Returns a copy made under the lock, so the test can go through it while another thread goes
    // on adding calls.
    std::vector<std::string> clickCalls() {
        std::lock_guard<std::mutex> hold(clickLock_);
        return clickCalls_;
    }
    void clearClickCalls() {
        std::lock_guard<std::mutex> hold(clickLock_);
        clickCalls_.clear();
    }
    // Null file names are logged as "-", because building a std::string from null is undefined.
    bool engineSetupClick(const char* accentFile, const char* normalFile, int32_t accentLevel,
                          int32_t normalLevel) override {
        return noteClick("setup " + std::string(accentFile ? accentFile : "-") + " " +
                         std::string(normalFile ? normalFile : "-") + " " + std::to_string(accentLevel) + " " +
                         std::to_string(normalLevel));
    }
    void engineSetClickLevel(int32_t level) override { noteClick("level " + std::to_string(level)); }
    bool engineTriggerClick(int32_t sound, int32_t position) override {
        return noteClick("click " + std::to_string(sound) + " " + std::to_string(position));
    }
    bool engineTriggerAccentClick(int32_t sound, int32_t position) override {
        return noteClick("countin " + std::to_string(sound) + " " + std::to_string(position));
    }
    // With an offset of 1000 and a rate of 44100, half a second (500000000 ns) gives 1000 + 22050
    // = 23050 samples.
    double engineHostTimeToSamples(double hostNanoseconds) override {
        return hostSampleOffset + hostNanoseconds * sampleRate / 1e9;
    }

private:
    // The click methods that log all pass through here, so calls from several threads end up in
    // one order. The mutex is not recursive: never call this with clickLock_ held. The constant
    // true becomes the answer of the setup and trigger calls.
    bool noteClick(std::string call) {
        std::lock_guard<std::mutex> hold(clickLock_);
        clickCalls_.push_back(std::move(call));
        return true;
    }

    AEngineInterface* previous_;
    std::mutex clickLock_;
    std::vector<std::string> clickCalls_;
};

class FakeHostBusses : public AHostBussesInterface {
public:
    explicit FakeHostBusses(int32_t inputs = 8) : inputs(inputs) { previous_ = AHostBussesInterface::setInstance(this); }
    ~FakeHostBusses() override { AHostBussesInterface::setInstance(previous_); }

    int32_t inputs;
    int32_t extraMeters = 0;
    int32_t outputs = 2;
    // Eight levels, whatever outputs says; asking for a ninth throws.
    std::vector<float> outputLevels = std::vector<float>(8, 0.0f);
    std::map<int32_t, int32_t> inputOfChannel; // channel -> driver input (default: the channel)
    std::set<int32_t> inputsOff;
    std::set<int32_t> channelsOff;
    std::set<int32_t> linked;
    std::set<int32_t> monitoringListed;
    // A missing entry means monitoring was never set for the channel, which a test can tell apart
    // from an entry of false.
    std::map<int32_t, bool> monitoring;

    int32_t getAudioInputCount() override { return inputs; }
    int32_t getExtraInputMeterCount() override { return extraMeters; }
    int32_t getOutputCount() override { return outputs; }
    float getOutputLevel(int32_t output) override { return outputLevels.at(output); }
    int32_t getChannelMapping(int32_t channel) override {
        auto it = inputOfChannel.find(channel);
        return it == inputOfChannel.end() ? channel : it->second;
    }
    // Expects the input that getChannelMapping answers, not the channel. With channel 3 mapped to
    // input 5 and 5 in inputsOff, the result is -1.
    int32_t getActiveInput(int32_t mapping) override { return inputsOff.count(mapping) != 0 ? -1 : mapping; }
    bool isChannelSwitchedOff(int32_t channel) override { return channelsOff.count(channel) != 0; }
    bool isChannelLinked(int32_t channel) override { return linked.count(channel) != 0; }
    bool isMonitoringListed(int32_t channel) override { return monitoringListed.count(channel) != 0; }
    void setInputMonitoring(int32_t channel, bool on) override { monitoring[channel] = on; }

    struct ExternalBus {
        std::string name;
        int32_t kind;
        int32_t index;
    };
    std::map<int32_t, ExternalBus> externalBusses; // by the bus index answered
    std::vector<int32_t> removedBusses;
    // Both addExternalBus overloads draw from this counter, so a handle names one bus across the
    // two maps. Numbers are not used again after a removal.
    int32_t nextBus = 0;
    bool refuseBusses = false;
    int32_t addExternalBus(const char* name, int32_t kind, int32_t index) override {
        // Refusing uses up no handle and records nothing, so the next accepted bus gets the number
        // it would have had anyway.
        if (refuseBusses)
            return -1;
        externalBusses[nextBus] = ExternalBus{name != nullptr ? name : "(null)", kind, index};
        return nextBus++;
    }
    bool removeExternalBus(int32_t bus) override {
        const bool found = externalBusses.erase(bus) != 0;
        // Each request is listed, also one for a bus that externalBusses did not hold; the answer
        // tells the two cases apart.
        removedBusses.push_back(bus);
        return found;
    }
    struct BufferedBus {
        std::string name;
        int32_t kind;
        int32_t word;
        float* left;
        float* right;
        int32_t index;
    };
    std::map<int32_t, BufferedBus> bufferedBusses; // by handle
    int32_t addExternalBus(const char* name, int32_t kind, int32_t word, float* left, float* right,
                           int32_t index) override {
        if (refuseBusses)
            return -1;
        // Only the pointers are stored, not the samples, so the test sees what is in the buffers
        // at the time it looks.
        bufferedBusses[nextBus] = BufferedBus{name != nullptr ? name : "(null)", kind, word, left, right, index};
        return nextBus++;
    }
    void setExternalBusBuffers(int32_t bus, float* left, float* right) override {
        // An unknown handle is ignored and does not create an entry.
        if (auto it = bufferedBusses.find(bus); it != bufferedBusses.end()) {
            it->second.left = left;
            it->second.right = right;
        }
    }
    std::map<int32_t, std::string> renamed;
    // The new name is kept here alone; the record in externalBusses still shows the name the bus
    // was added with.
    void renameExternalBus(int32_t bus, const char* name) override { renamed[bus] = name != nullptr ? name : ""; }

    int32_t activeOutputs = 2;
    std::vector<int32_t> sendPairs = std::vector<int32_t>(4, 0);
    int32_t plainStrips = 0;
    int32_t specialStrips = 0;
    bool multiProcessing = false;
    bool delayCompensation = false;
    int32_t getActiveOutputCount() override { return activeOutputs; }
    // There are four sends, 0 to 3; at() throws for any other.
    int32_t getSendOutputPair(int32_t send) override { return sendPairs.at(send); }
    int32_t getPlainBusStripCount() override { return plainStrips; }
    int32_t getSpecialBusStripCount() override { return specialStrips; }
    bool isMultiProcessingOn() override { return multiProcessing; }
    bool isDelayCompensationOn() override { return delayCompensation; }
    std::vector<int32_t> masterDelays; // as the routing told them, in order
    void masterDelayChanged(int32_t frames) override { masterDelays.push_back(frames); }

private:
    AHostBussesInterface* previous_;
};

} // namespace lumetra
