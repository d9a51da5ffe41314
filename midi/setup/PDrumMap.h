#pragma once
// A drum map: 128 sounds, one per pitch, each with the note that plays it (I-note), the
// note, channel and output it is sent to, and a mute word; a name; the list of output
// ports its sounds use, led by the default one; and the drum map devices routing through
// it. The devices read it from the threads that route: they do so through a snapshot they
// build on the main thread whenever the map announces a change (hint 1), so every edit
// of a sound goes through setSound, which announces one.

#include "devices/core/PortReference.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "midi/setup/MMidiQuantize.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lumetra {

class FAttributes;
class PDrumMapDevice;
class UValue;

// A sound's own quantize (1/16 straight when made), copied with the sound.
class PDrumSoundQuantize {
public:
    PDrumSoundQuantize() : quantize_(new MGridQuantize) {}
    PDrumSoundQuantize(const PDrumSoundQuantize& other) : quantize_(new MGridQuantize(*other.quantize_)) {}
    PDrumSoundQuantize& operator=(const PDrumSoundQuantize& other);
    ~PDrumSoundQuantize() { quantize_->release(); }
    MGridQuantize* get() const { return quantize_; }
    void set(const MGridQuantize& quantize);

private:
    MGridQuantize* quantize_; // one reference
};

class PDrumMapEntry : public CmObject {
    LUMETRA_DECLARE_CLASS(PDrumMapEntry, CmObject)
public:
    static constexpr int16_t kMuted = 1;
    static constexpr int16_t kNewSoundChannel = 9;

    int16_t mute = 0;
    uint8_t inote = 0;
    uint8_t onote = 0;
    int16_t channel = kNewSoundChannel; // -1 keeps the event's channel
    int32_t portIndex = 0;              // 0: the device's default output
    PortReference keptReference;        // the output the sound had before it lost its connection
    // Kept for the stored form; nothing routes by them.
    CmStr name;
    double length = 200.0;
    int8_t displayNote = 0;
    int8_t headSymbol = 0;
    int8_t voice = 0;
    int32_t quantizeIndex = 0; // meaningful only while the map is stored or read
    PDrumSoundQuantize quantize;

    int32_t pitch = 0;

    CmObject* clone() const override { return new PDrumMapEntry(*this); }
    bool isMuted() const { return (mute & kMuted) != 0; }
    // Version 2; versions 0 and 1 are read too.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The attribute form of the drum map files: "INote" to "QuantizeIndex"; the pitch is
    // the sound's place in its map. Values a sound cannot hold are refused.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
};

class PDrumMap : public FShared {
    LUMETRA_DECLARE_CLASS(PDrumMap, FShared)
public:
    static constexpr int32_t kSoundCount = 128;
    static constexpr int32_t kSoundMuted = 0x10000; // in the answer of getSound
    static constexpr int32_t kNoPitch = 255;
    static constexpr int32_t kModePitch = 0;
    static constexpr int32_t kModeInputNote = 1;
    // The index is a display row, turned into a pitch through the order.
    static constexpr int32_t kModeRow = 2;
    static constexpr int32_t kClassVersion = 1;
    static constexpr int32_t kEntryVersion = 2;
    static constexpr int32_t kMaxStoredOutputs = 4096;
    static constexpr int32_t kMaxStoredQuantizes = 128;

    // Every sound plays its own pitch on channel 10 through the default output.
    PDrumMap();
    explicit PDrumMap(const char* name);
    PDrumMap(const PDrumMap& other);
    PDrumMap& operator=(const PDrumMap&) = delete;
    // "GM Map": the General MIDI drum names, their score notation and the display order
    // that leads with the kit (36 to 83). The caller owns the one reference.
    static PDrumMap* makeGMMap();
    // The program's default map, kept in the drum editor's settings ("Default Drummap" of
    // the section "MDrumEditController"); a GM map is stored there first when there is
    // none. What has no map of its own (a score staff's track without one) takes it. The
    // settings own it.
    static constexpr const char* kDefaultMapSection = "MDrumEditController";
    static constexpr int32_t kDefaultMapSectionVersion = 4;
    static constexpr const char* kDefaultMapKey = "Default Drummap";
    static PDrumMap* getDefaultMap();
    // Tells every attached device first, which lets each track drop the map.
    ~PDrumMap() override;
    CmObject* clone() const override { return new PDrumMap(*this); }

    const char* getName() const { return name_.text(); }
    void setName(const char* name);

    // The sound index for a note in its low 16 bits, kSoundMuted set when it is muted;
    // -1 for a note no sound plays.
    virtual int32_t getSound(int32_t pitch) const;
    // The sound's own quantize; none from pitch 128.
    virtual MMidiQuantize* getSoundQuantize(int32_t pitch) const;

    // None from pitch 128; mode kModeInputNote first finds the pitch through the I-notes.
    const PDrumMapEntry* getSoundForNote(int32_t pitch, int32_t mode) const;
    // Replaces one sound (pitch 0-127) and announces the change.
    bool setSound(int32_t pitch, const PDrumMapEntry& entry);
    // The pitch of the last sound whose I-note is `note`, kNoPitch when none.
    int32_t findPitchForInputNote(int32_t note) const;

    // The port list: entry 0 is the default port reference.
    int32_t getPortCount() const { return int32_t(ports_.size()); }
    // Entry i for 1 <= i < count, entry 0 otherwise.
    PortReference getPortReference(int32_t index) const;
    // An entry that does not exist: an empty reference of kind 2.
    PortReference getPortEntry(int32_t index) const;
    static PortReference defaultPortReference();
    // Appended only when every attached device made an output for it.
    bool addPort(const PortReference& reference);
    bool removePort(int32_t position);
    // The sound routes to the output (none: the default one): an equal entry, else one
    // appended when every attached device made an output for it (else the sound keeps its
    // output). An entry no sound uses any more goes, and sounds that kept it forget it.
    // Announces the change.
    void setSoundOutput(int32_t index, const PortReference* output, int32_t mode);
    void portConnectionChanged(bool unconnected, const PortReference& reference, int32_t portIndex);
    // The device renames of an entry (1 <= index < count); announces nothing.
    void renamePortEntry(int32_t index, const char* deviceName, const char* portName);

    void attachDevice(PDrumMapDevice* device);
    void detachDevice(PDrumMapDevice* device);
    const std::vector<PDrumMapDevice*>& getDevices() const { return devices_; }
    // The devices routing through the map; withoutSetup leaves out the setup's own, which
    // gives the number of tracks that use it.
    int32_t countUsers(bool withoutSetup) const;

    // order[row] for 0 <= row < 128, else 0.
    int32_t getPitchAtRow(int32_t row) const;
    // The rows given (pitches 0-127), each pitch once: repeats go, the pitches missing follow
    // in pitch order. Announces the change.
    void setDisplayOrder(const std::vector<int32_t>& rows);
    // Copies of the other map's sounds, and its order; a null map changes nothing. Each
    // announces the change.
    void copySounds(const PDrumMap* other);
    void copyOrder(const PDrumMap* other);
    // A filled map's sounds: "Sound 1" to "Sound 128", length 200.
    void nameSounds();
    // The pitch at the row moves to row `to`, the rows between shift by one; nothing unless
    // both rows are 0-127 and differ.
    void moveRow(int32_t from, int32_t to);
    // The pitch an index names in the mode; -1 for none.
    int32_t pitchOf(int32_t index, int32_t mode) const;
    // Every sound keeps its mute in bit 1; all but the addressed sound are muted. Unsolo puts
    // the kept mutes back.
    void soloSound(int32_t index, int32_t mode);
    void unsoloSounds();
    // On while a sound of the map is soloed; the editors set it and follow it. Made on the
    // first request, never stored, off in a copy.
    UValue* getSoloValue();
    bool isSoloed() const;
    // The sound gets the input note; a sound that had it takes the sound's old one, so input
    // notes stay unique.
    void setSoundINote(int32_t index, int32_t note, int32_t mode);

    // Name, the distinct quantizes (a sound refers to the first equal one by index), the
    // sounds, the order and the outputs (compacted first). A read map always has 128
    // sounds, every pitch in its order once and the default output first.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The same tree for the drum map files: "Name", "Quantize", "Map", "Order" and
    // "OutputDevices" ("DeviceName", "PortName").
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Outputs no sound uses go, the default one never; the sounds are renumbered.
    void compactOutputs();

    // The number an old song's import gave the map (its songs' tracks name maps by it);
    // -1 for every other map. Not stored.
    int16_t getSongSlot() const { return songSlot_; }
    void setSongSlot(int16_t slot) { songSlot_ = slot; }

private:
    void initSounds();
    // Each sound's quantize index into the distinct list made here.
    std::vector<MGridQuantize*> shareQuantizes();
    // Takes sounds, order and outputs as read, made whole.
    void takeRead(const std::array<PDrumMapEntry, 128>& sounds, std::vector<int32_t> order,
                  std::vector<PortReference> ports);

    std::array<PDrumMapEntry, kSoundCount> sounds_;
    CmStr name_;
    std::vector<PortReference> ports_;
    std::vector<int32_t> order_;
    std::vector<PDrumMapDevice*> devices_; // not counted
    UValue* solo_ = nullptr;               // owned
    int16_t songSlot_ = -1;
};

void registerDrumMapClasses();

} // namespace lumetra
