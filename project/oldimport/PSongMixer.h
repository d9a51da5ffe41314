#pragma once
// The audio mixer as an old song's setup reaches it at the project's first activation. The
// plug-in host, which the import cannot link, installs a maker; without one every block of
// the setup that needs the mixer is missing, as in a studio without its mixer.

#include <cstdint>
#include <string>

namespace lumetra {

class FArchive;
class MRoot;
class MTrackEvent;

// One effect record of the song's channel effects ("ChDy"), its bank still in the stream.
struct PSongEffectRecord {
    int32_t version = 0;
    std::string name; // the plug-in's stored name
    int32_t section = 0;
    int32_t channel = 0;
    int32_t slot = 0;
    int16_t program = 0;
    int16_t active = 0;
    int32_t dataLength = 0; // the bank's bytes that follow
};

class PSongMixer {
public:
    // The mixer channel parameter that group pairs average.
    static constexpr int32_t kPairedLevelTag = 1026;
    // The mixer's own switch that "VsED" sets.
    static constexpr int32_t kMixerSwitchTag = 4016;

    virtual ~PSongMixer() = default;

    // The mixer's import flag, set while the mixer's own records are read.
    virtual void setImporting(bool) {}
    // "VsMD": the mixer device's own state, read while its import flag is set.
    virtual bool readMixerState(FArchive& archive) = 0;
    // One channel state into the mixer channel of the audio track, or (none) into a scratch
    // channel that is dropped.
    virtual bool readChannelState(FArchive& archive, MTrackEvent* track) = 0;
    // Lets deferred change notifications run after a channel was read.
    virtual void channelRead() {}
    // "VsED": the mixer's switch to its maximum (on) or its minimum.
    virtual void setMixerSwitch(bool on) = 0;
    // "VsGr", an even group channel: a new device track of the root whose channel (id
    // 0x3F000000 + number) read the state, already in the root's track list; none when
    // there is no such channel or the read failed.
    virtual MTrackEvent* readGroupChannel(FArchive& archive, MRoot* root, int32_t number) = 0;
    // The odd partner: read into a scratch channel; when `left` is given, its paired level
    // becomes the mean of both. False when the read failed.
    virtual bool readGroupPartner(FArchive& archive, MTrackEvent* left) = 0;
    // A "ChDy" record for the audio track of its channel: true when the effect took its
    // bank from the archive; false leaves the bank for the caller to step over.
    virtual bool applyEffectRecord(const PSongEffectRecord& record, FArchive& archive, MTrackEvent* track) = 0;
    // "VsDi": the master section's final effect record, in the mixer's own format.
    virtual bool readFinalEffect(FArchive& archive) = 0;
    // What the setup could not load (plug-ins not installed), shown once it ends.
    virtual void showMessages() {}

    // The process-wide maker; none leaves the mixer's blocks unread.
    using Maker = PSongMixer* (*)();
    static void setMaker(Maker maker);
    static Maker getMaker();
};

} // namespace lumetra
