// The driver channel configuration stored with a project (a big-endian 'vBus' block), and
// its carry-over to another driver.
//
// Block: a 152-byte header (tag, version, input, output, channel and bus output counts, 16
// bus outputs, the driver's name at 56, the bus strip count at 88), then 32-byte input and
// output records, 16-byte channel and strip records. The block comes from project files:
// every count is checked against the tables it indexes and the block's size before anything
// is applied.

#include "devices/audio/AEngineInterface.h"
#include "zovhost/busses/AHostBusses.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace lumetra {

namespace {

constexpr int32_t even(int32_t x) { return x & ~1; }
constexpr int32_t kNameBytes = 24;      // 23 characters and the terminator
constexpr int32_t kDriverNameBytes = 32; // 31 characters and the terminator
// The 16 two-byte bus outputs at 24 end at 56, where the driver's name starts, and its 32 bytes
// end at 88, at the strip count. Changing one of these sizes would make fields overlap or stored
// projects unreadable.
constexpr int32_t kStoredBusOutputs = 16;
constexpr int32_t kSwappedStripCount = 0x100000;

AEngineInterface& engine() { return *AEngineInterface::instance(); }

uint32_t read32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
// The bytes FF FF read back as -1. write16 stores the low 16 bits, so negative values survive the
// trip, and so do unsigned gains once they are cast back.
int16_t read16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

void write32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

void write16(uint8_t* p, int32_t v) {
    p[0] = uint8_t(uint32_t(v) >> 8);
    p[1] = uint8_t(v);
}

// A zero-terminated text of at most `bytes` - 1 characters.
void writeText(uint8_t* p, const char* text, int32_t bytes) {
    std::memset(p, 0, size_t(bytes));
    const size_t n = std::min(std::strlen(text), size_t(bytes - 1));
    std::memcpy(p, text, n);
}

// Stops one byte short of the field, so a stored name without a terminator is cut and still ends
// properly; out must hold bytes characters.
void readText(const uint8_t* p, char* out, int32_t bytes) {
    int32_t n = 0;
    while (n < bytes - 1 && p[n] != 0) {
        out[n] = char(p[n]);
        ++n;
    }
    out[n] = 0;
}

} // namespace

// A decoded copy of the block in fixed tables. parse fills it without touching the bus model, so a
// block that turns out bad halfway changes no channel.
struct AHostBusses::StoredBlock {
    struct Port {
        int16_t kind = 0;
        int16_t active = 0;
        int16_t map = 0;
        uint16_t gain = 0;
        char name[kNameBytes] = {};
    };
    struct Route {
        int16_t input = 0;
        int16_t output = 0;
        int16_t sends[kSends] = {};
    };

    int32_t version = 0;
    int32_t inputs = 0;
    int32_t outputs = 0;
    int32_t channels = 0;
    int32_t busOutputCount = 0; // as stored, at most 16
    int32_t strips = 0;
    int16_t busOutputs[kStoredBusOutputs] = {};
    char driver[kDriverNameBytes] = {};
    // Kept apart from the result of parse, because restore treats the two differently: an
    // unreadable block resets the configuration, while one with wrong record kinds leaves the
    // channel tables as they are.
    bool kindsValid = true;
    Port in[kDriverChannels];
    Port out[kDriverChannels];
    Route channel[kAudioChannels];
    Route strip[kBusStrips];

    int32_t usedBusOutputs() const { return std::min(busOutputCount, kBusOutputs); }

    // False for a block that cannot be read: another tag, version 0, counts beyond the
    // tables, or fewer bytes than the counts need.
    bool parse(const uint8_t* block, int32_t size) {
        if (block == nullptr || size < kStoredHeaderSize || read32(block) != kStoredTag)
            return false;
        const uint32_t storedVersion = read32(block + 4);
        if (storedVersion < 1)
            return false;
        version = storedVersion > uint32_t(kStoredVersion) ? kStoredVersion : int32_t(storedVersion);
        // Kept unsigned until they are checked, so a stored FFFFFFFF is rejected as too large
        // instead of passing as -1.
        const uint32_t i = read32(block + 8), o = read32(block + 12), c = read32(block + 16);
        const uint32_t b = read32(block + 20);
        uint32_t s = read32(block + 88);
        // A count of 3 in the other byte order reads as 0x03000000, far beyond the limit, and
        // swapping gives 3 again. The check against kBusStrips comes after the swap and so applies
        // to both orders.
        if (s > uint32_t(kSwappedStripCount)) // written in the other byte order
            s = (s >> 24) | (s >> 8 & 0xFF00u) | (s << 8 & 0xFF0000u) | (s << 24);
        if (i > uint32_t(kDriverChannels) || o > uint32_t(kDriverChannels) || c > uint32_t(kAudioChannels) ||
            s > uint32_t(kBusStrips) || b > uint32_t(kStoredBusOutputs))
            return false;
        inputs = int32_t(i);
        outputs = int32_t(o);
        channels = int32_t(c);
        busOutputCount = int32_t(b);
        strips = int32_t(s);
        // Worked out in 64 bits. Two inputs, two outputs and 8 channels without strips need 152 +
        // 4 * 32 + 8 * 16 = 408 bytes; a longer block is accepted. The record loops below rely on
        // this test for their bounds.
        const int64_t needed = kStoredHeaderSize + int64_t(kStoredPortRecordSize) * (inputs + outputs) +
                               int64_t(kStoredRouteRecordSize) * (channels + strips);
        if (int64_t(size) < needed)
            return false;
        for (int32_t k = 0; k < kStoredBusOutputs; ++k)
            busOutputs[k] = read16(block + 24 + 2 * k);
        readText(block + 56, driver, kDriverNameBytes);

        // One pointer walks through inputs, outputs, channels and strips, each loop starting where
        // the last one ended, so the order of the loops is the order in the block. readRoute
        // advances the same pointer itself.
        const uint8_t* p = block + kStoredHeaderSize;
        for (int32_t n = 0; n < inputs; ++n, p += kStoredPortRecordSize) {
            in[n].kind = read16(p);
            in[n].active = read16(p + 2);
            readText(p + 8, in[n].name, kNameBytes);
            kindsValid = kindsValid && in[n].kind == 0;
        }
        for (int32_t n = 0; n < outputs; ++n, p += kStoredPortRecordSize) {
            out[n].kind = read16(p);
            out[n].active = read16(p + 2);
            out[n].map = read16(p + 4);
            out[n].gain = uint16_t(read16(p + 6));
            readText(p + 8, out[n].name, kNameBytes);
            kindsValid = kindsValid && out[n].kind == 1;
            if (out[n].map < 0 || out[n].map >= outputs) // a driver channel the block does not have
                return false;
        }
        auto readRoute = [&](Route& r) {
            r.input = read16(p);
            r.output = read16(p + 2);
            for (int32_t k = 0; k < kSends; ++k)
                r.sends[k] = read16(p + 4 + 2 * k);
            p += kStoredRouteRecordSize;
        };
        for (int32_t n = 0; n < channels; ++n)
            readRoute(channel[n]);
        for (int32_t n = 0; n < strips; ++n)
            readRoute(strip[n]);
        return true;
    }
};

int32_t AHostBusses::getStoredSize() const {
    return kStoredHeaderSize + kStoredPortRecordSize * (inputCount_ + outputCount_) +
           kStoredRouteRecordSize * (getChannelCount() + busStripCount_ + int32_t(heldStrips_.size()));
}

bool AHostBusses::store(uint8_t* block, int32_t size) const {
    // getStoredSize has to match what is written below, held strips included; a new field or
    // record must be added to both.
    const int32_t needed = getStoredSize();
    if (block == nullptr || size < needed)
        return false;
    std::memset(block, 0, size_t(needed));
    write32(block, kStoredTag);
    write32(block + 4, kStoredVersion);
    write32(block + 8, uint32_t(inputCount_));
    write32(block + 12, uint32_t(outputCount_));
    write32(block + 16, uint32_t(getChannelCount()));
    write32(block + 20, kBusOutputs);
    for (int32_t k = 0; k < kBusOutputs; ++k)
        write16(block + 24 + 2 * k, busOutputs_[k]);
    char driver[33] = {};
    engine().engineGetCurrentDriverName(driver);
    driver[32] = 0;
    writeText(block + 56, driver, kDriverNameBytes);
    write32(block + 88, uint32_t(busStripCount_ + int32_t(heldStrips_.size())));

    uint8_t* p = block + kStoredHeaderSize;
    for (int32_t i = 0; i < inputCount_; ++i, p += kStoredPortRecordSize) {
        write16(p, 0);
        write16(p + 2, inputActive_[i] != 0 ? 1 : 0);
        writeText(p + 8, inputNames_[i].text(), kNameBytes);
    }
    for (int32_t i = 0; i < outputCount_; ++i, p += kStoredPortRecordSize) {
        write16(p, 1);
        write16(p + 2, outputActive_[i] != 0 ? 1 : 0);
        write16(p + 4, outputMap_[i]);
        write16(p + 6, outputGains_[i]);
        writeText(p + 8, outputNames_[i].text(), kNameBytes);
    }
    auto writeRoute = [&](int32_t input, int32_t routeChannel) {
        write16(p, input);
        write16(p + 2, outputs_[routeChannel]);
        for (int32_t k = 0; k < kSends; ++k)
            write16(p + 4 + 2 * k, sends_[routeChannel][k]);
        p += kStoredRouteRecordSize;
    };
    const int32_t channels = getChannelCount();
    for (int32_t c = 0; c < channels; ++c)
        writeRoute(inputAssignment_[c], c);
    // Strip records carry no input assignment, so 0 is written. The routes of strip s lie behind
    // those of the audio channels, at kAudioChannels + s.
    for (int32_t s = 0; s < busStripCount_; ++s)
        writeRoute(0, kAudioChannels + s);
    // Strips that a restored block had beyond the live ones are written back byte for byte after
    // them, so storing the project again does not lose them.
    for (const auto& held : heldStrips_) {
        std::memcpy(p, held.data(), held.size());
        p += kStoredRouteRecordSize;
    }
    return true;
}

void AHostBusses::resetAndCommit() {
    resetToDefaults();
    commit(true);
}

// Returns true when the stored configuration was taken on. False covers three outcomes: an
// unreadable block, after a reset to defaults; wrong record kinds; and another driver with nothing
// but default routing, where the present setup is committed again.
bool AHostBusses::restore(const uint8_t* data, int32_t size) {
    checkThread();
    heldStrips_.clear();
    auto block = std::make_unique<StoredBlock>();
    if (!block->parse(data, size)) {
        resetAndCommit();
        return false;
    }
    if (!block->kindsValid)
        return false;
    holdMissingStrips(data, *block);
    char driver[33] = {};
    engine().engineGetCurrentDriverName(driver);
    // The stored name was cut to 31 characters, so the live one is cut likewise; otherwise a
    // 32-character driver name would not match its own block.
    driver[kDriverNameBytes - 1] = 0;
    if (std::strcmp(driver, block->driver) == 0 && block->inputs == inputCount_ && block->outputs == outputCount_)
        return restoreSameDriver(*block);
    if (!usesNonDefaultRouting(*block)) {
        if (block->version == 1)
            rebaseVersion1Routes(*block);
        commit(true);
        return false;
    }
    return adoptStoredConfiguration(*block);
}

// Keeps the raw records the block has beyond the live strips: with 4 strips here and 6 stored,
// records 4 and 5. The start is sure to lie inside the block only when more strips are stored than
// live, and that is also the only case in which the loop reads from it.
void AHostBusses::holdMissingStrips(const uint8_t* data, const StoredBlock& block) {
    const uint8_t* p = data + kStoredHeaderSize + int64_t(kStoredPortRecordSize) * (block.inputs + block.outputs) +
                       int64_t(kStoredRouteRecordSize) * (block.channels + busStripCount_);
    for (int32_t s = busStripCount_; s < block.strips; ++s, p += kStoredRouteRecordSize) {
        auto& held = heldStrips_.emplace_back();
        std::memcpy(held.data(), p, held.size());
    }
}

bool AHostBusses::restoreSameDriver(const StoredBlock& block) {
    for (int32_t i = 0; i < block.inputs; ++i) {
        if (block.in[i].active != 0)
            activateInputPair(i);
        else
            deactivateInputPair(i, true);
        setInputName(i, block.in[i].name);
    }
    for (int32_t i = 0; i < block.outputs; ++i)
        if (block.out[i].map != outputMap_[i]) {
            // Written straight into the map, without assignOutputPair, which would commit after
            // each swap. dirty_ therefore has to be set by hand.
            outputMap_[i] = block.out[i].map;
            dirty_ = 1;
        }
    // Goes upwards because setOutputName also names the next output, whose own stored name then
    // replaces that on the following turn. Pairs are removed quietly, so restoring a project does
    // not ask about remapping.
    for (int32_t i = 0; i < block.outputs; ++i) {
        if (block.out[i].active == 0) {
            deactivateOutputPair(i, true);
        } else {
            activateOutputPair(i);
        }
        setOutputName(i, block.out[i].name);
    }
    commit(true);
    for (int32_t i = 0; i < block.outputs; ++i)
        outputGains_[i] = block.out[i].gain;
    // Stored bus outputs are ordinals among the active outputs, so they are applied after
    // activation and commit. Each is rounded to the left side; a negative one stays negative and
    // is skipped.
    for (int32_t k = 0; k < block.usedBusOutputs(); ++k) {
        const int32_t e = even(block.busOutputs[k]);
        if (e >= 0)
            setBusOutput(k, e);
    }
    if (hooks().refreshMixer != nullptr)
        hooks().refreshMixer();
    return true;
}

bool AHostBusses::usesNonDefaultRouting(const StoredBlock& block) const {
    for (int32_t c = 0; c < block.channels; ++c) {
        const StoredBlock::Route& r = block.channel[c];
        if (r.input >= 2 || r.output >= 2)
            return true;
        for (int32_t k = 0; k < kSends; ++k)
            if (r.sends[k] >= 6)
                return true;
    }
    for (int32_t k = 0; k < block.usedBusOutputs(); ++k)
        if (block.busOutputs[k] >= 2)
            return true;
    return false;
}

void AHostBusses::rebaseVersion1Routes(const StoredBlock& block) {
    if (block.version != 1 || !block.kindsValid)
        return;
    int32_t n = 0;
    for (int32_t i = 0; i < block.outputs; ++i)
        n += block.out[i].active != 0 ? 1 : 0;
    const int32_t sendBase = block.busOutputCount + n;
    for (int32_t c = 0; c < block.channels; ++c) {
        const StoredBlock::Route& r = block.channel[c];
        if (r.output >= n)
            setChannelOutput(c, r.output - n + 2);
        for (int32_t k = 0; k < kSends; ++k)
            if (r.sends[k] >= sendBase)
                setChannelSend(c, k, r.sends[k] - sendBase + 6);
    }
    if (hooks().refreshMixer != nullptr)
        hooks().refreshMixer();
}

bool AHostBusses::adoptStoredConfiguration(const StoredBlock& block) {
    // The old driver's counts, flags and map are taken on first, although the engine already runs
    // another driver, because the stored ordinals only make sense against them. adaptToDriver then
    // translates everything to the present driver.
    inputCount_ = block.inputs;
    outputCount_ = block.outputs;
    for (int32_t i = 0; i < block.inputs; ++i) {
        inputActive_[i] = block.in[i].active != 0 ? 1 : 0;
        setInputName(i, block.in[i].name);
    }
    for (int32_t i = 0; i < block.outputs; ++i)
        outputMap_[i] = block.out[i].map;
    for (int32_t i = 0; i < block.outputs; ++i) {
        outputActive_[i] = block.out[i].active != 0 ? 1 : 0;
        setOutputName(i, block.out[i].name);
    }
    if (block.version == 1) {
        // The routes are in the old driver's numbering: where the engine (already on the new
        // driver) refuses one, it is kept all the same, for the carry-over to translate.
        const int32_t channels = std::min(block.channels, getChannelCount());
        for (int32_t c = 0; c < channels; ++c) {
            const StoredBlock::Route& r = block.channel[c];
            reapplyInput(c, r.input);
            routeOrKeep(c, r.output);
            for (int32_t k = 0; k < kSends; ++k)
                sendOrKeep(c, k, r.sends[k]);
        }
        for (int32_t s = 0; s < block.strips; ++s) {
            const StoredBlock::Route& r = block.strip[s];
            routeOrKeep(kAudioChannels + s, r.output);
            for (int32_t k = 0; k < kSends; ++k)
                sendOrKeep(kAudioChannels + s, k, r.sends[k]);
        }
    }
    for (int32_t k = 0; k < block.usedBusOutputs(); ++k)
        busOutputs_[k] = block.busOutputs[k];
    adaptToDriver();
    commit(true);
    for (int32_t i = 0; i < block.outputs; ++i)
        outputGains_[i] = block.out[i].gain;
    return true;
}

// After a refusal the value is written to the table anyway, where a later reapplyAllRoutes offers
// it to the engine again. A refused negative destination is not stored.
void AHostBusses::routeOrKeep(int32_t channel, int32_t d) {
    if (!setChannelOutput(channel, d) && channel >= 0 && channel < kRouteChannels && d >= 0)
        outputs_[channel] = int16_t(d);
}

void AHostBusses::sendOrKeep(int32_t channel, int32_t slot, int32_t v) {
    if (!setChannelSend(channel, slot, v) && channel >= 0 && channel < kRouteChannels && v >= 0)
        sends_[channel][slot] = int16_t(v);
}

void AHostBusses::adaptToDriver() {
    checkThread();
    dirty_ = 0;
    const int32_t o = outputCount_, in = inputCount_;
    int32_t newIn = 0, newOut = 0;
    engine().engineGetChannelCounts(newIn, newOut);
    newIn = std::clamp(newIn, 0, kDriverChannels);
    newOut = std::clamp(newOut, 0, kDriverChannels);

    // a counts the old active outputs, kept those whose number the new driver still has. Going
    // from six outputs with 0, 1, 4 and 5 active to a driver with four gives a = 4, kept = 2 and
    // outputDelta_ = -2.
    int32_t a = 0, kept = 0;
    for (int32_t i = 0; i < o; ++i)
        if (outputActive_[i] != 0) {
            ++a;
            kept += i < newOut ? 1 : 0;
        }
    outputDelta_ = kept - a;

    auto resetOutput = [&](int32_t i) {
        outputActive_[i] = 0;
        outputMap_[i] = int16_t(i);
        setDefaultOutputName(i);
        outputGains_[i] = kDefaultGainWord;
    };
    // Outputs new to the driver start inactive with default name and gain. A surviving output
    // whose driver channel is gone plays on the channel of its own number.
    for (int32_t i = 0; i < newOut; ++i) {
        if (i >= o)
            resetOutput(i);
        else if (outputMap_[i] >= newOut)
            outputMap_[i] = int16_t(i);
    }
    for (int32_t i = newOut; i < o; ++i)
        resetOutput(i);

    for (int32_t k = 0; k < kBusOutputs; ++k)
        if (busOutputs_[k] >= kept)
            busOutputs_[k] = int16_t(k & 1);

    // From here on the active outputs are the surviving ones: external destinations move
    // down by the lost ones, destinations on lost outputs fall back.
    forEachRouteChannel([&](int32_t c) {
        // With a = 4 and kept = 2, destination 5, behind the outputs, becomes 3, while 2 and 3, on
        // lost outputs, go to c & 1. The range from a up has to be tested first, since those
        // values are not below kept either.
        const int32_t d = outputs_[c];
        if (d >= a)
            routeOrKeep(c, d + outputDelta_);
        else if (d >= kept)
            routeOrKeep(c, c & 1);
        for (int32_t k = 0; k < kSends; ++k) {
            const int32_t v = sends_[c][k];
            if (v >= a + kSends)
                sendOrKeep(c, k, v + outputDelta_);
            else if (v >= kept + kSends)
                sendOrKeep(c, k, k);
        }
    });

    int32_t b = 0, keptInputs = 0;
    for (int32_t i = 0; i < in; ++i)
        if (inputActive_[i] != 0) {
            ++b;
            keptInputs += i < newIn ? 1 : 0;
        }
    for (int32_t i = in; i < newIn; ++i) {
        inputActive_[i] = 0;
        setDefaultInputName(i);
    }
    const int32_t channels = getChannelCount();
    for (int32_t c = 0; c < channels; ++c)
        if (inputAssignment_[c] >= b || inputAssignment_[c] >= keptInputs)
            inputAssignment_[c] = int16_t(c & 1);

    relinkBusStrips();
    // The routes above were moved under the old counts, which works because lost outputs are
    // already inactive and so not counted. The dirty mark is needed, as the commit below is not
    // forced.
    outputCount_ = newOut;
    inputCount_ = newIn;
    dirty_ = 1;

    // The routes are already translated at this point; a pending inputAdded_ would make the commit
    // move the inputs once more.
    outputAdded_ = outputRemoved_ = inputAdded_ = -1;
    addedCount_ = removedCount_ = 0;
    commit(false);
    reapplyAllRoutes();
    reapplyBusOutputs();
    reapplyInputs();
}

} // namespace lumetra
