#pragma once
// Songs ("all") and arrangements ("arr") of the older sequencer generation read into a new
// project: the song's front (header, setup, instrument list, header chunks, trailer), its
// audio files and segments, then one arrangement's tracks, parts and events, and the
// passes that can only run once the whole arrangement has been read.
//
// The reader never trusts a count: every length is bounded by what the stream still
// holds, and a read that fails ends the arrangement with its failure.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"
#include "midi/setup/PDrumMapFiles.h"
#include "model/MEvent.h"
#include "project/oldimport/PLumetraFileFilter.h"

namespace lumetra {

class MAudioEvent;
class MAudioTrackEvent;
class MDataNode;
class MEvent;
class MFolderTrack;
class MMidiNote;
class MMidiTrack;
class MMidiTrackEvent;
class MPartEvent;
class MRoot;
class MTrackEvent;
class PAudioClip;
class PDrumMapPool;
class ScoreConverter;

// One segment of an old song's audio file: the range of the file that audio events name
// by the segment id.
class PLumetraAudioSegment : public CmObject {
    LUMETRA_DECLARE_CLASS(PLumetraAudioSegment, CmObject)
public:
    PLumetraAudioSegment() = default;
    // Holds a reference to the clip.
    explicit PLumetraAudioSegment(PAudioClip* clip);
    PLumetraAudioSegment(const PLumetraAudioSegment& other);
    PLumetraAudioSegment& operator=(const PLumetraAudioSegment&) = delete;
    ~PLumetraAudioSegment() override;
    CmObject* clone() const override { return new PLumetraAudioSegment(*this); }

    // Fills the fields from a segment record of at least kRecordFields bytes.
    void readRecord(const uint8_t* record);
    static constexpr int32_t kRecordFields = 64;

    PAudioClip* getClip() const { return clip_; }
    int16_t getId() const { return value4_; }
    int32_t getStart() const { return value5_; }
    int32_t getEnd() const { return value6_; }
    // The samples an event on the segment plays: none when it ends before it starts.
    double getFrames() const { return value6_ > value5_ ? double(value6_) - double(value5_) : 0.0; }
    uint8_t getFlags() const { return flags_; }
    const char* getName() const { return name_; }

private:
    PAudioClip* clip_ = nullptr;
    int32_t value1_ = 0;
    int8_t value2_ = 0;
    uint8_t flags_ = 0;
    int16_t value3_ = 0;
    int16_t value4_ = 0;
    int32_t value5_ = 0;
    int32_t value6_ = 0;
    int32_t value7_ = 0;
    int16_t value8_ = 0;
    int8_t value9_ = 0;
    char name_[12] = {};
    int32_t value10_ = 0;
    int32_t value11_ = 0;
};

class PLumetraSongFilter : public PLumetraFileFilter {
    LUMETRA_DECLARE_CLASS(PLumetraSongFilter, PLumetraFileFilter)
public:
    enum Kind : int32_t { kSong = 0, kArrangement = 1, kPart = 2 };
    // Project ticks per quarter note.
    static constexpr double kProjectTicks = 480.0;
    static constexpr int32_t kMaxSongVersion = 15;
    static constexpr int32_t kMaxFirstWord = 1000;
    static constexpr int32_t kMaxInstruments = 257;
    static constexpr int32_t kPortNames = 256;
    static constexpr int32_t kMaxArrangementVersion = 51;
    static constexpr int32_t kMaxTrackNumber = 4096;
    static constexpr int32_t kSlots = 16;
    static constexpr int32_t kBlock = 192;
    // A trailing record whose blocks never show their end is read no further than this.
    static constexpr int32_t kMaxTrailingBlocks = 65536;
    static constexpr int32_t kPendingBase = 10000;
    // The device an old song's MIDI tracks name as their output's.
    static constexpr const char* kSongDeviceName = "Lumetra";
    // A part's delay in project ticks until the delay pass; a ghost's carries kGhostMark.
    static constexpr uint32_t kDelayId = eventAttributeId("dely");
    static constexpr int64_t kGhostMark = 0x100000;
    static constexpr const char* kUnsupportedVersion =
        "This song has been made with a version of Lumetra that is not supported!";

    explicit PLumetraSongFilter(int32_t kind = kSong);
    PLumetraSongFilter(const PLumetraSongFilter& other);
    PLumetraSongFilter& operator=(const PLumetraSongFilter&) = delete;
    ~PLumetraSongFilter() override;
    CmObject* clone() const override { return new PLumetraSongFilter(*this); }

    // The registered types of the three kinds.
    static const FFileType* fileType(int32_t kind);

    bool canRead() const override { return true; }
    bool read(CmObject* target) override { return importTo(target); }
    // Writes nothing; answers whether the object is a project root.
    bool write(CmObject* target) override;
    // The whole import into a project root; false when the file was refused or broke off
    // (what was built before stays).
    virtual bool importTo(CmObject* target);

    bool readChunk(uint32_t id, int32_t version, int16_t count, int32_t size) override;
    bool endOfChunks() override;

    // Song front: header with its version checks, setup, instrument list, header chunks
    // and trailer. False when the song is refused or cut short.
    bool readSongHeader();

    // Audio: the "B100" path list, the "A100" section, one audio block, and the audio
    // chunks behind an arrangement file.
    void readAudioPaths(int32_t size);
    bool readAudioSection();
    void readAudioFiles();
    void readEmbeddedAudio();

    struct SlotStats {
        int32_t tracks = 0;
        int32_t parts = 0;
        int32_t unused = 0;
        std::string names; // each part record's name after a blank
    };
    // The song's sixteen slots: 1 when one was read, 0 when none holds tracks, -1 when the
    // chosen one was refused or broke off.
    int32_t readArrangementSlots();
    // One arrangement from the stream's position (mode 0 a song slot, 1 an arrangement
    // file): 1 built, 0 empty, -1 refused or cut short.
    int32_t readArrangement(int32_t index, int32_t mode);
    // Steps over one arrangement as the reader would, counting its records.
    int32_t scanArrangement(int32_t index, int32_t mode, SlotStats& stats);

    // The slot a song's import reads (0 to 15), as the selection would answer; -1 (the
    // default) leaves it to the song: its one slot with tracks, or the chooser's answer
    // when several hold tracks.
    void setSlotChoice(int32_t slot) { slotChoice_ = slot; }

    // Asks the user which of several slots with tracks to read: 0 to 15, or -1 for none.
    // The program installs its panel; without a chooser the first such slot is read.
    using SlotChooser = int32_t (*)(const std::array<SlotStats, kSlots>& stats);
    static void setSlotChooser(SlotChooser chooser);
    static SlotChooser getSlotChooser();

    // The passes after the reading.
    void resolveAudioEvents(MDataNode* node);
    bool resolveAudioSegment(MAudioEvent* event);
    void convertSampleTimes(MDataNode* node);
    // An audio track that played whichever channel its events named becomes a folder of
    // one track per channel used, in ascending order, each on channel 0.
    void splitAnyChannelAudioTracks(MDataNode* node);
    void convertRangeMarkers();
    void applyPartDelays(MDataNode* node);
    // The carriers of the mixer automation parts as points of the audio tracks' lanes.
    void importMixerAutomation();
    // One point: parameter p is channel p / 28 and index p mod 28; false when it is dropped.
    bool addMixerAutomationPoint(int32_t parameter, int32_t value, double position);
    // The lane tag of an index (and, for the switches, a value); 0 for none.
    static int32_t mixerAutomationTag(int32_t index, int32_t value);

    // Read back after an import (tests and the activation step).
    int32_t getKind() const { return kind_; }
    int32_t getSongVersion() const { return songVersion_; }
    // The song was refused as made by a newer version.
    bool isTooNew() const { return songVersion_ > kMaxSongVersion; }
    int32_t getTicksPerQuarter() const { return tpq_; }
    const std::string& getPortName(int32_t index) const { return portNames_[size_t(index & 0xFF)]; }
    const std::vector<std::string>& getPaths() const { return paths_; }
    const std::vector<PLumetraAudioSegment*>& getSegments() const { return segments_; }
    // What the song's last drum-map chunks said (its maps went into the project's pool).
    const SongDrumMapTable& getDrumMapTable() const { return drumMapTable_; }
    // The bytes of the device and mixer setup chunk, kept for the project's activation.
    const std::vector<uint8_t>& getActivationSetup() const { return activationSetup_; }
    // The slot stats of the last readArrangementSlots.
    const std::array<SlotStats, kSlots>& getSlotStats() const { return slotStats_; }
    MRoot* getRoot() const { return root_; }

    // The audio channel an event of an any-channel track names, until the split pass.
    static constexpr uint32_t kAudioChannelId = eventAttributeId("Achn");

    struct TrackEntry {
        MTrackEvent* track = nullptr; // not owned: the project holds it
        int16_t channel = 0;
        int16_t kind = 0;
    };
    const std::vector<TrackEntry>& getTrackTable() const { return trackTable_; }

protected:
    struct Reader;
    friend struct Reader;

    // A new track of the root, not yet in its track list.
    MMidiTrackEvent* makeMidiTrack(const std::string& name, int32_t channel);
    MAudioTrackEvent* makeAudioTrack(const std::string& name, bool stereo);
    // A new MIDI track's output renamed to the old song's device and its port (or
    // "MIDI Out <index>" when the song named none).
    static void announceOutputName(MMidiTrack* track, const std::string& port, int32_t index);
    void setTicksPerQuarter(int32_t tpq) { tpq_ = tpq; }
    // The track played whichever channel its events named: the split pass divides it.
    void markAnyChannel(MAudioTrackEvent* track) { anyChannelTracks_.push_back(track); }
    bool isAnyChannel(const MTrackEvent* track) const;
    // The split pass is about to release the track, whose folder took its place.
    virtual void trackSplit(MTrackEvent*, MFolderTrack*) {}
    void setRoot(MRoot* root) { root_ = root; }
    void clearImportState();
    // The score converter of this import (none without the score editor's factory).
    ScoreConverter* getScoreConverter() const { return score_; }
    void setScoreConverter(ScoreConverter* converter) { score_ = converter; }

private:
    double toProjectTicks(double fileTicks) const { return fileTicks * kProjectTicks / double(tpq_); }
    int32_t walkArrangement(int32_t index, int32_t mode, SlotStats* stats);
    void readPortNames(int32_t version, int32_t size);
    bool readEffectBlock(int32_t size);
    // One effect record of a track record; type-0 records of a MIDI track fill the insert
    // slots 0 to kTrackEffectSlots - 1 in turn.
    static constexpr int32_t kTrackEffectSlots = 4;
    void applyEffectRecord(Reader& reader, const uint8_t* effect, int32_t size, const TrackEntry& entry,
                           int32_t kind, int32_t& nextSlot);
    bool copyChunk(std::vector<uint8_t>& into, int64_t bytes, int64_t limit);
    // The root's drum map pool, made empty when the root has none.
    PDrumMapPool* drumMapPool() const;
    PAudioClip* addClip(const std::string& path, bool placeholder);
    PLumetraAudioSegment* findSegment(int32_t id) const;
    void splitAudioTrack(MDataNode* parent, MAudioTrackEvent* track);

    int32_t kind_ = kSong;
    MRoot* root_ = nullptr;
    int8_t songVersion_ = 0;
    int32_t tpq_ = 384;
    std::vector<std::string> paths_;
    std::vector<PLumetraAudioSegment*> segments_; // owned
    SongDrumMapTable drumMapTable_;
    std::vector<uint8_t> activationSetup_;
    std::array<std::string, kPortNames> portNames_;
    std::vector<TrackEntry> trackTable_;
    std::array<MTrackEvent*, 128> audioTracks_{};
    std::vector<MAudioTrackEvent*> anyChannelTracks_; // not owned: split by the passes
    ScoreConverter* score_ = nullptr;                 // owned by the running import
    std::map<MAudioEvent*, int32_t> pending_; // audio events waiting for their segment
    struct AutomationPoint {
        int32_t parameter;
        int32_t value;
        double position; // project ticks
    };
    std::vector<AutomationPoint> automation_; // from the mixer automation parts
    std::array<SlotStats, kSlots> slotStats_;
    int32_t rangeMarkers_ = 0;
    int32_t slotChoice_ = -1;
    bool deviceChunk_ = false; // the song carried its device data chunk
};

void registerOldImportClasses();

} // namespace lumetra
