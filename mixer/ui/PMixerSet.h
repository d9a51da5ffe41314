#pragma once
// Mixer sets: which channels a mixer shows. A set's channels stand in folders, each channel
// with a shown flag; the set also keeps where its window stood and how it was scrolled and
// zoomed. The ZOV mixer keeps one list of sets (ZovMixerSets, two at the start) in its
// device record. Stored sets come from project files: every count is bounded by the bytes
// that remain.

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class FArchive;
class FAttributes;

class PMixerSetFolder : public CmObject {
    LUMETRA_DECLARE_CLASS(PMixerSetFolder, CmObject)
public:
    PMixerSetFolder() = default;
    // Every channel shown; the folder's own flag 0.
    PMixerSetFolder(int32_t channelCount, const char* title);

    // Growing past the capacity shows the new channels; shrinking keeps the flags.
    void setChannelCount(int32_t count);
    int32_t getChannelCount() const { return count_; }
    int32_t getCapacity() const { return int32_t(flags_.size()); }
    const CmStr& getTitle() const { return title_; }
    int32_t getFlags() const { return folderFlags_; }
    void setFlags(int32_t flags) { folderFlags_ = flags; }
    bool isChannelShown(int32_t channel) const;
    // False for a channel outside the folder.
    bool setChannelShown(int32_t channel, bool shown);
    int32_t countShown() const;

    // int32 channel count, int32 flags, the channel flags, the title.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Flags", "NumChannels", the list "ChannelFlags", "Title"; fewer flags than channels
    // does not load.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    CmStr title_;
    int32_t count_ = 0;
    int32_t folderFlags_ = 0;
    std::vector<int32_t> flags_; // one per channel up to the capacity; bit 0 shown
};

class PMixerSet : public FShared {
    LUMETRA_DECLARE_CLASS(PMixerSet, FShared)
public:
    // Stored folders and channels are refused past these.
    static constexpr int32_t kMaxFolders = 1024;
    static constexpr int32_t kMaxChannels = 1 << 20;

    PMixerSet() : PMixerSet("Default") {}
    explicit PMixerSet(const char* title);
    // Announces its end to its dependents first.
    ~PMixerSet() override;

    int32_t getFolderCount() const { return int32_t(folders_.size()); }
    int32_t getFolderChannelCount(int32_t folder) const;
    PMixerSetFolder* getFolder(int32_t folder) const;
    const CmStr& getName() const { return title_; }
    // These three announce a change (the last only when the flag changes).
    void setName(const char* text);
    void addFolder(int32_t channelCount, const char* title);
    void setChannelShown(int32_t folder, int32_t channel, bool shown);
    bool isChannelShown(int32_t folder, int32_t channel) const;
    // Quietly.
    void setFolderShown(int32_t folder, bool shown);
    int32_t countShown(int32_t folder) const;
    // The position (channels of the earlier folders + the index) of the n-th shown
    // channel; -1 when there are fewer.
    virtual int32_t channelOfShownIndex(int32_t n);

    // Placement, scroll, zoom and flags are only kept and stored.
    struct Place {
        int32_t x = 40, y = 100, width = 200, height = 400;
        int32_t hScroll = 0, vScroll = 0, hZoom = 0, vZoom = 0;
        int32_t flags = 0;
        bool operator==(const Place&) const = default;
    };
    Place& place() { return place_; }
    const Place& place() const { return place_; }

    bool write(FArchive& archive) override;
    // Replaces the folders; false on a damaged record.
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    // The folder and index of the n-th shown channel; false when there are fewer.
    bool findShown(int32_t n, int32_t& folder, int32_t& index) const;

private:
    void clearFolders();

    Place place_;
    CmStr title_;
    std::vector<PMixerSetFolder*> folders_; // owned
};

// A set of the ZOV mixer: its folders are "Channels", "ReWire", "ZOV Instruments" and
// "Groups".
class ZOVMixerSet : public PMixerSet {
    LUMETRA_DECLARE_CLASS(ZOVMixerSet, PMixerSet)
public:
    enum Folder : int32_t { kChannels = 0, kReWire = 1, kInstruments = 2, kGroups = 3 };
    static constexpr int32_t kFirstGroupChannel = 96;

    ZOVMixerSet() : PMixerSet("Default") {}
    // The mixer channel number of the n-th shown channel: an engine channel of "Channels"
    // or 96 + a plain bus strip of "Groups"; -1 for every other folder or a channel the
    // engine or the busses do not run.
    int32_t channelOfShownIndex(int32_t n) override;
};

// The ZOV mixer's list of sets: " 1  All" and " 2  All but Tracks" at the start.
class ZovMixerSets : public FShared {
    LUMETRA_DECLARE_CLASS(ZovMixerSets, FShared)
public:
    static constexpr int32_t kMaxSets = 1024;

    ZovMixerSets();
    ~ZovMixerSets() override;

    int32_t getCount() const { return int32_t(sets_.size()); }
    ZOVMixerSet* getSet(int32_t index) const;

    // int32 set count, then each set.
    bool write(FArchive& archive) override;
    // Replaces the sets; a damaged record leaves the list as it was and fails.
    bool read(FArchive& archive) override;

private:
    void clearSets();

    std::vector<ZOVMixerSet*> sets_; // owned
};

void registerMixerSetClasses();

} // namespace lumetra
