#pragma once
// PAudioClip: the pool's media item for audio. It ties together the audio (an
// AudioCluster: one whole file, or after editing a chain of segments over several files),
// its waveform image, its edit history, its markers, regions and hitpoints (events of its
// own event list, in frames of its time domain) and a few attributes of its own. Audio
// events show a clip; everything else reaches the audio only through it.
//
// The pool below knows a clip only through PMediaDescriptor's virtual operations and the
// PAudioMedia interface; the clip calls the pool only for its project folder, whether its
// file is unique and its modified mark.

#include "audio/clips/PAudioEditData.h"
#include "foundation/containers/CmLinkedList.h"
#include "model/MListNode.h"
#include "model/PAudioMedia.h"
#include "model/PMediaDescriptor.h"
#include "transport/TTimeDomain.h"

#include <cstdint>

namespace lumetra {

class AudioCluster;
class AudioFile;
class AudioStream;
class CmBuffer;
class FArchive;
class FNPath;
class MAudioClipAccessor;
class MMarkerEvent;
class PAudioCommand;
class PAudioImage;
class PRegionClip;

class PAudioClip : public PMediaDescriptor, public PAudioMedia {
    LUMETRA_DECLARE_CLASS(PAudioClip, PMediaDescriptor)
public:
    static constexpr int16_t kClassVersion = 3;

    // Change flags, besides those of the data node.
    enum : uint32_t {
        kChangedAudioRange = 0x20,   // audio of a frame range rewritten
        kChangedClipEvents = 0x40,   // the clip's events changed its range
        kChangedAudio = 0x80,        // the audio was replaced (always with 0x20)
        kChangedAudioLength = 0x1000, // the length changed from a frame on (set as 0x1020)
        kClearedHistory = 0x2000,    // the edit history was cleared
        kChangedWaveform = 0x4000,   // length or waveform changed
    };
    // Media flags the clip uses.
    enum : uint32_t {
        kAccessorOpen = 0x2,
        kFlattened = 0x4,
    };
    // Marker ids the clip manages.
    enum : int32_t { kLoopLeft = 1, kLoopRight = 2, kSyncPoint = 3 };

    // No audio, no image, an empty history.
    PAudioClip();
    // A new cluster over the path, samples at 44100 Hz; a first file gives the markers,
    // the origin time and the rate.
    explicit PAudioClip(FNPath* path);
    // A new cluster over the stream (an audio file, say), samples at its rate; markers
    // and origin time as from a path.
    explicit PAudioClip(AudioStream* stream);
    // A clone of the other's audio; an image that reuses the other's peaks.
    PAudioClip(const PAudioClip& other);
    // A range of the source: the stream when given, else a cluster over the range (a
    // clone of the source's audio for the whole range).
    PAudioClip(PAudioClip* source, int64_t first, int64_t count, AudioStream* stream = nullptr);
    PAudioClip& operator=(const PAudioClip&) = delete;
    ~PAudioClip() override;

    static CmObject* create() { return new PAudioClip(); }

    CmObject* clone() const override { return new PAudioClip(*this); }
    bool isEqual(const CmObject* other) const override;
    void didChange() override;
    void update(CmObject* sender, int32_t hint) override;
    // The media item, the audio as a shared object, then the edit history as a container.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Cluster" (required when loading) besides the media item's attributes.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool handleMessage(FMessage*) override { return false; }
    // Kind 2: the edit history window, through the maker that the window's library
    // installs; none without one, and for any other kind.
    CmObject* createWindow(int32_t kind);
    using HistoryWindowMaker = CmObject* (*)(PAudioClip* clip);
    static void installHistoryWindowMaker(HistoryWindowMaker maker);
    // No skin bitmaps exist yet: none; getIconName names the bitmap.
    CmObject* getIcon() const override { return nullptr; }
    // "RexFile" for a REX file, "SliceFile" for a clip with slice data, else "AudioClip".
    const char* getIconName() const;
    // A new MAudioClipAccessor in the mode (the caller releases it).
    MAccessor* createAccessor(int32_t mode) override;

    // --- Time and change tracking.
    // Samples at the root's rate, else at the audio's; re-derived on every call.
    const TTimeDomain& getTimeDomain();
    const TTimeDomain& getDomain() const override;
    // The first event that grew the range since the last notification stays the changing
    // event; a second one makes it none. Sets 0x40 and grows the range without flag 1.
    void addRangeOf(MEvent* event);
    void eventChanged(MEvent* event, bool) override { addRangeOf(event); }
    // A pending 0x40 is announced (hint 1).
    void flushRangeChange();
    void notifyIfChanged() override;
    MEvent* getChangingEvent() const { return changingEvent_; }
    // False for an empty range; else first = trunc(start), length = trunc(end - first + 0.5).
    bool getRangeFrames(int64_t& first, int64_t& length) const;
    // The frames that the last audioChanged or audioLengthChanged named, and the length
    // change of the last audioLengthChanged: valid while flag 0x1000 (or 0x20) is set.
    using MListNode::getChangedRange;
    bool getChangedRange(int64_t& first, int64_t& count) const;
    int64_t getLengthChange() const { return lengthChange_; }

    // --- Audio.
    AudioCluster* getAudio() const { return audio_; }
    int64_t getLength() const override;
    double getSampleRate() const override;
    int32_t getBitsPerSample() const override;
    int32_t getNumChannels() const;
    int32_t getChannelCount() const override { return getNumChannels(); }
    // The audio's first file when it is an audio file.
    AudioFile* getFirstAudioFile() const;
    // Replaces the audio; false when the stream is the current audio.
    bool setStream(AudioStream* stream, bool keepContent);
    // The length of the audio (a clip being recorded follows its take); false without
    // audio or when the audio cannot change its length.
    bool setLength(int64_t frames);
    bool hasEdits() const;
    bool isEdited() const override { return hasEdits(); }
    bool isFormatSupported() const;
    // After an audio command rewrote frames: 0x20 and a rebuild of the range; a count of
    // 0 does nothing and answers false.
    bool audioChanged(int64_t first, int64_t count);
    // After the length changed from a frame on by count frames: 0x1020 and a shifted
    // rebuild.
    // Both hand the image's work to its worker (the image announces when it is done) and
    // answer whether it was accepted; true without an image.
    bool audioLengthChanged(int64_t first, int64_t count);

    // --- Files.
    FPath* getFile(int32_t index) const override;
    int32_t getFileCount() const override;
    // -1 asks for all files.
    bool isFileAvailable(int32_t index) const override;
    bool setPath(FPath* path, int32_t index) override;
    bool renameFile(const char* newName) override;
    bool deleteFiles();
    bool deleteFile() override { return deleteFiles(); }
    void setOwner(PPool* pool) override;
    void setOriginTime(double seconds) override;

    // --- Recording.
    bool isRecording() const override;
    bool isUsable();
    bool isReady() const override;
    void finishRecording();

    // --- Sample rate, attributes, texts.
    void changeRate(float factor);
    void setHitpointThreshold(double threshold);
    double getHitpointThreshold() const;
    void setLoopTempo(double tempo);
    double getLoopTempo() const;
    // Owned by the attribute list; none removes it.
    void setRexData(CmObject* data);
    CmObject* getRexData() const;
    bool getInfoText(CmStr& text) override;
    bool getFileTypeText(CmStr& text);
    bool getTypeText(CmStr& text) override { return getFileTypeText(text); }
    bool getComment(CmStr& text);
    bool getDescriptionText(CmStr& text) override { return getComment(text); }

    // --- Waveform image.
    // "Images" in the folder, else in the pool's or the root's project folder; created
    // when missing. One reference for the caller; none without a base folder or when the
    // folder cannot be made.
    FNPath* getImageFolder(FNPath* folder);
    // A stored image for a whole-file clip whose files are all there, or none.
    PAudioImage* createStoredImage(FNPath* previousPath);
    // The image file path for the audio in the image folder (one reference), or none.
    FNPath* getImageFilePath();
    // The image; made in memory when asked, or unasked for edited audio that is there.
    PAudioImage* getImage(bool create);
    PAudioImage* getCurrentImage() const { return image_; }
    bool writeImageCache(FArchive& archive);
    bool readImageCache(FArchive& archive);
    // The pool's cache record: the image cache in an archive over the stream.
    bool writeCache(FByteStream& stream) override;
    bool readCache(FByteStream& stream) override;

    // --- Edit history (owned entries, oldest first).
    const CmLinkedList& getEditHistory() const;
    // Takes over the entry's reference.
    void addEditEntry(PAudioEditData* entry);
    // The entry that stands for the command (PAudioEditData::isEqual), taken out and
    // released; false when there is none.
    bool removeEditEntry(PAudioCommand* command);
    // Every entry back at its command's start; then each length change moves the older
    // entries that lie above its position.
    void updateEditPositions();
    // The newest entry's length change that moves positions; 0 without one.
    int64_t getLastEditLengthChange() const;
    // A process command; one that changes the length only as the newest entry.
    bool canRemoveEdit(const PAudioEditData* entry) const;
    bool canModifyEdit(const PAudioEditData* entry) const;
    // Changing a stored edit is not offered: false, the history stays as it is.
    bool changeEdit(int32_t index, int32_t mode, const char* first, const char* second);
    bool changeEditTo(int32_t index, const char* first, const char* second) { return changeEdit(index, 0, first, second); }
    bool dropEdit(int32_t index) { return changeEdit(index, 1, nullptr, nullptr); }
    // Takes the undo actions that hold the entries' commands out of the undo history
    // (macros that change other material stay, without the command), releases every
    // entry and sets 0x2000.
    void clearEditHistory();
    // Whether the edited audio can be made again from the unprocessed file: some file is
    // missing, the first file is there, and every command can run again.
    bool canReconstruct() override;
    // Replays every command over the unprocessed file and builds a new image; false,
    // changing nothing, when canReconstruct is false.
    bool reconstruct() override;

    // --- The clipboard.
    // The frames as a region clip of this clip and a cluster over them; false for a count
    // of 0 or less (the clipboard stays as it was).
    bool copyRangeToClipboard(int64_t first, int64_t count);

    // --- Plain files of the audio.
    // Options of flatten.
    enum : int32_t { kFlattenInteractive = 1, kFlattenNewFile = 2 };
    // The edited audio into one file that replaces the clip's file or, with option 2 or a
    // target, becomes a new one; the history goes. True when done or nothing to do.
    bool flatten(int32_t options, FNPath* target, ProgressForwarder* progress);
    // The clip's audio, or [first, first + count), copied into a new file at the target
    // (else a numbered file beside the first file): the new audio with one reference for
    // the caller, or none (a partial file is removed).
    AudioCluster* writeToFile(FNPath* target, bool checkSpace, ProgressForwarder* progress, int64_t first = 0,
                              int64_t count = 0, CmBuffer* buffer = nullptr);
    // The file cut down to the ranges the project's events use, 0.05 s of silence
    // between them, the events shifted to match; with testOnly only whether it would
    // shrink. The new image goes to the project folder's "Images" when given.
    bool minimizeFile(bool testOnly, ProgressForwarder* progress, FNPath* target, FNPath* projectFolder);
    // Minimizing in two steps, for a copy that must leave the clip as it was until all of
    // it has succeeded: writeMinimized writes the cut-down file at the target and leaves
    // the clip alone (none when it cannot be cut down or the write failed); takeMinimized
    // puts it in use as minimizeFile does (false, the file deleted, when the clip's audio
    // changed meanwhile); dropMinimized deletes it. Both consume what was written.
    struct MinimizedAudio;
    MinimizedAudio* writeMinimized(ProgressForwarder* progress, FNPath* target);
    bool takeMinimized(MinimizedAudio* written, FNPath* projectFolder);
    static void dropMinimized(MinimizedAudio* written);
    // The remembered answers of the write-protection questions (process-wide, not saved).
    static void resetFileQuestionsForTesting();
    // What the file operations ask of the file system about protection and space; the
    // native one unless a test installs its own (null members keep the native answer).
    struct FileAccess {
        bool (*isWritable)(FNPath* path) = nullptr;
        bool (*setWritable)(FNPath* path, bool writable) = nullptr;
        bool (*getVolumeSpace)(FNPath* path, uint64_t& freeBytes) = nullptr;
    };
    static void setFileAccess(const FileAccess& access);
    // An audio event's part when minimizing moved its offset into the clip: installed by
    // the audio-tracks library.
    using ClipOffsetHook = void (*)(MEvent* event);
    static void installClipOffsetHook(ClipOffsetHook hook);

    // --- Markers and zero crossings.
    // The marker's start truncated; without the marker: the length for id 2, else 0.
    int64_t getMarkerPosition(int32_t id);
    void setMarkerPosition(int32_t id, int64_t frame);
    // Drops every event (and the undo actions that name it) and takes the markers from
    // the first loop of the audio's first file.
    void reloadMarkers();
    // The nearest upward zero crossing around the frame; the frame when none is near.
    int64_t findZeroCrossing(int64_t frame);
    // The nearest frame at which every channel stays within +-100 (16-bit scale); the
    // frame when none lies within one block either side.
    int64_t findQuietPoint(int64_t frame);
    // Called by a closing write accessor: the loop markers into the file's first loop.
    void writeLoopMarkers();

    // --- PAudioMedia.
    PAudioMedia* getAudioMedia() override { return this; }
    FPath* getAudioFile(int32_t index) const override { return getFile(index); }
    bool canCopyWithoutConversion() const override;
    // The pool copies and converts the clip's cluster.
    AudioStream* getAudioStream() const override;
    // The clip uses the file from now on, keeping its events when flag is set.
    bool replaceFile(AudioFile* file, int32_t flag) override;
    // The pool's freeze of edits: flatten.
    bool freezeEdits(int32_t flag, FPath* file, ProgressForwarder* progress) override;

    // The icons' start-up and shut-down hooks (named "PAudioClip").
    static bool createIcons();
    static bool releaseIcons();

private:
    void takeFileState();
    // The read history made whole: entries of the clip's own, owned, each knowing the clip.
    void adoptReadHistory(int16_t storedMode);
    void dropImage();
    void holdImage(PAudioImage* image);
    // minimizeFile's steps: the used ranges (with the write-protection questions when
    // the file itself is to be replaced), the cut-down file, and putting it in use.
    bool planMinimize(bool testOnly, FNPath* target, MinimizedAudio& plan);
    bool writeMinimizedAudio(MinimizedAudio& plan, ProgressForwarder* progress, FNPath* target);
    void adoptMinimized(MinimizedAudio& plan, bool toTarget, FNPath* projectFolder);
    void growRangeToLength(bool setFlag);
    void refreshDomain() const;

    PAudioImage* image_ = nullptr;  // counted; the clip is its dependent
    AudioCluster* audio_ = nullptr; // counted
    CmLinkedList history_;          // owns its entries
    MEvent* changingEvent_ = nullptr;
    int64_t changedFirst_ = 0;
    int64_t changedCount_ = 0;
    int64_t lengthChange_ = 0;
};

// The list accessor of a clip's events; media flag 2 stays set while one is open, and a
// closing write accessor writes the loop markers back into the file.
class MAudioClipAccessor : public MListAccessor {
    LUMETRA_DECLARE_CLASS(MAudioClipAccessor, MListAccessor)
public:
    MAudioClipAccessor(PAudioClip* clip = nullptr, int32_t mode = kRead, MEventFilter* filter = nullptr);
    MAudioClipAccessor(const MAudioClipAccessor& other);
    ~MAudioClipAccessor() override;
    CmObject* clone() const override { return new MAudioClipAccessor(*this); }

    PAudioClip* getClip() const;
    MMarkerEvent* findMarker(int32_t id) const;
    // Out and in again at the frame, so the list stays ordered; true at once when the
    // event is already there.
    bool moveEvent(MEvent* event, double frame);

    bool insert(MEvent* event) override;
    bool insertAfter(MEvent* at, MEvent* event) override;
    bool remove(MEvent* event) override;

private:
    // Whether a marker came or went through this accessor: only then may the file's loop
    // have to follow when it closes, so an edit of other events never walks the clip.
    void noteEvent(const MEvent* event);
    bool markersChanged_ = false;
};

} // namespace lumetra
