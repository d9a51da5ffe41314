#pragma once
// A media item of the pool: the record of one medium that a project uses. It names the
// file that holds the medium, knows whether that file is present, which version of the
// file it is among the pool's items, the medium's origin time and tape reference, and the
// marks that say whether it was recorded or created since the last save. Events that play
// the medium show the item as their data node, so it counts its users like any list node.
//
// The base class describes a medium of no particular kind with exactly one file; audio
// and video clips derive from it and answer the medium-specific queries.

#include "model/MListNode.h"
#include "persistence/attributes/FAttributeList.h"
#include "transport/TTime.h"

#include <cstdint>

namespace lumetra {

class CmLinkedList;
class FNPath;
class FPath;
class PAudioMedia;
class PPool;

// The tape a medium was taken from.
class PSourceInfo : public CmObject {
    LUMETRA_DECLARE_CLASS(PSourceInfo, CmObject)
public:
    PSourceInfo() = default;
    PSourceInfo(const PSourceInfo& other) = default;
    CmObject* clone() const override { return new PSourceInfo(*this); }

    int32_t getChannel() const { return channel_; }
    void setChannel(int32_t channel) { channel_ = channel; }
    void getName(CmStr& name) const { name = name_; }
    void setName(const char* name) { name_ = name; }
    void getStart(TTime& start) const { start = start_; }
    // Converted into the stored time's domain (Seconds).
    void setStart(const TTime& start) { start_.setTime(start); }

    // int32 channel, the name, then the start time's own record.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // "Channel", "Name", "Start" (a TTime).
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    int32_t channel_ = 0;
    CmStr name_;
    TTime start_;
};

class PMediaDescriptor : public MListNode {
    LUMETRA_DECLARE_CLASS(PMediaDescriptor, MListNode)
public:
    static constexpr int16_t kStoredVersion = 1;
    static constexpr const char* kIconName = "bmUnkownObject";
    static constexpr const char* kTapeRefKey = "tapeRef";

    // Media flags.
    enum : uint32_t {
        kRecorded = 0x1,  // recorded since the last save
        kCreated = 0x4,   // file made by the program since the last save
        kKept = 0x8,      // went through a stored project: the file is never offered for deletion
        kSelfAdded = 0x10 // entered its pool by itself on its first user
    };
    // File statuses (the first status uses 0, 1 and 3).
    enum : int32_t { kStatusUnknown = 0, kStatusPresent = 1, kStatusNoFile = 2, kStatusMissing = 3 };
    // Folder states.
    enum : int32_t { kFolderUnknown = 0, kFolderInside = 1, kFolderOutside = 2 };
    // Offline marks: 0 normal, 1 counts as missing without a look at the files; any other
    // value leaves the statuses alone.
    enum : int32_t { kOnline = 0, kOffline = 1 };
    // Ownership of an extra attribute's object.
    enum : int32_t { kPointed = 0, kOwned = 1, kShared = 2 };

    // The path is retained; the name comes from it without notification.
    explicit PMediaDescriptor(FPath* path = nullptr);
    // A new version of the other item: the same list, statuses, offline mark, path
    // (shared) and origin; history, media flags, owner, folder state, stored text and
    // extra attributes start empty.
    PMediaDescriptor(const PMediaDescriptor& other);
    ~PMediaDescriptor() override;

    CmObject* clone() const override { return new PMediaDescriptor(*this); }
    // Another item of the same length and file count whose files, where both have one,
    // are equal paths.
    bool isEqual(const CmObject* other) const override;
    // Tells the owning pool (hint 1) unless the root is not attached.
    void didChange() override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The icon is the skin bitmap kIconName; no skin exists yet.
    CmObject* getIcon() const override { return nullptr; }
    // The first user makes an item without owner enter its root's pool by itself; the
    // last one leaving moves a recorded item to the trash, or takes a self-added item
    // out of its pool again.
    void addUser(MDataNode* from) override;
    void removeUser(MDataNode* from) override;

    // --- What clips answer (the base: a medium of no kind with one file).
    // Bitmaps the pool view draws after its own status marks; none here.
    virtual bool getStatusBitmaps(CmLinkedList& list);
    // "%.3f kHz   %d Frames   %s": rate in kHz, frames, length text.
    virtual bool getInfoText(CmStr& text);
    virtual bool getTypeText(CmStr& text);
    virtual bool getDescriptionText(CmStr& text);
    virtual FPath* getFile(int32_t index) const;
    // Only index 0; the old path is released, the new one retained.
    virtual bool setPath(FPath* path, int32_t index);
    virtual int32_t getFileCount() const { return 1; }
    // The indexed file is an absolute native path that exists.
    virtual bool isFileAvailable(int32_t index) const;
    virtual bool canReconstruct() { return false; }
    virtual bool reconstruct() { return false; }
    virtual bool deleteFile();
    // Renames the file in its folder; the name follows.
    virtual bool renameFile(const char* newName);
    // Not retained; another pool than the old one makes both statuses unknown again.
    virtual void setOwner(PPool* pool);
    // Change flag 0x100 and a change (hint 1).
    virtual void setOriginTime(double seconds);
    virtual double getOriginTime() const { return originTime_; }
    virtual bool isRecording() const { return false; }
    virtual bool isReady() const { return false; }
    virtual bool isEdited() const { return false; }
    virtual double getLengthInSeconds() const;
    virtual int64_t getLength() const { return 0; }
    virtual double getSampleRate() const { return 0.0; }
    // Tests every file again; true when all are present. A file that came back marks
    // change flags 0x01 and 0x80 and announces the change.
    virtual bool checkFiles();
    // The item's record in the pool cache file: nothing here.
    virtual bool writeCache(FByteStream& stream);
    virtual bool readCache(FByteStream& stream);
    // What audio clips add: bits per sample and channel count (0 here).
    virtual int32_t getBitsPerSample() const { return 0; }
    virtual int32_t getChannelCount() const { return 0; }
    // The clip-only interface; none here (an audio clip answers itself).
    virtual PAudioMedia* getAudioMedia() { return nullptr; }

    // --- Status.
    // The first status, worked out on first demand.
    int32_t getStatus();
    // The current file status, worked out on first demand.
    int32_t getFileStatus();
    int32_t getStoredFileStatus() const { return fileStatus_; }
    bool isInPoolFolder();
    int16_t getOfflineMark() const { return int16_t(offline_); }
    void setOfflineMark(int16_t mark) { offline_ = mark; }

    // --- Pool membership and versions.
    PPool* getOwner() const { return owner_; }
    int32_t getVersion() const { return history_; }
    // The name follows (with notification). Versions run from 0 to kMaxVersion, so the
    // next version and the shown number (version + 1) stay in range.
    void setVersion(int32_t history);
    static constexpr int32_t kMaxVersion = INT32_MAX - 1;
    uint32_t getMediaFlags() const { return mediaFlags_; }
    bool hasMediaFlag(uint32_t bits) const { return (mediaFlags_ & bits) != 0; }
    void setMediaFlags(uint32_t bits, bool on) { on ? mediaFlags_ |= bits : mediaFlags_ &= ~bits; }
    const CmStr& getStoredText() const { return storedText_; }

    // --- Tape reference and extra attributes.
    bool hasTapeRef() const;
    // The stored reference, or a new empty one that is not stored (the caller stores it
    // with setTapeRef or releases it).
    PSourceInfo* getTapeRef();
    // Stored as owned under "tapeRef"; nothing for none.
    void setTapeRef(PSourceInfo* info);
    // "Tape Name", "Tape Channel" and "Tape Start TC" lines; false without a reference.
    bool getTapeText(CmStr& text);
    // Replaces, removes (no object) or adds the named attribute; ownership kOwned takes
    // over the caller's reference, kShared takes one of its own.
    bool setAttribute(const char* name, CmObject* object, int32_t ownership, bool transient);
    CmObject* getAttribute(const char* name, const char* className = nullptr) const;
    const FStringIDAttributeList& getAttributes() const { return attributes_; }
    FStringIDAttributeList& getAttributes() { return attributes_; }

    // --- Texts.
    // Under 60 s "%.3lf s"; else the Seconds time text without its last 4 characters and
    // " m" (below 3600 s) or " h".
    bool getLengthText(CmStr& text) const;
    static void formatLength(double seconds, CmStr& text);

    // While the project writer stores a copy of the project, items keep their kKept mark.
    static void setProjectCopyMode(bool on);
    static bool isProjectCopyMode();

protected:
    // Base name (extension of at most 5 characters cut) and " (n)" for history n - 1 > 0.
    void deriveName(bool notify);
    bool marksKept() const;

private:
    void resetAfterLoad();
    // Everything after the list: path, text, offline mark, history, origin, attributes.
    bool readOwnFields(FArchive& archive, int32_t version);
    static int32_t boundedHistory(int32_t history) { return history < 0 ? 0 : history > kMaxVersion ? kMaxVersion : history; }

    FStringIDAttributeList attributes_;
    int32_t history_ = 0;
    uint32_t mediaFlags_ = 0;
    int32_t fileStatus_ = kStatusUnknown;
    int32_t firstStatus_ = kStatusUnknown;
    int32_t offline_ = kOnline;
    CmStr storedText_;
    PPool* owner_ = nullptr; // not counted
    FPath* path_ = nullptr;  // counted
    int32_t folderState_ = kFolderUnknown;
    double originTime_ = 0.0;
};

} // namespace lumetra
