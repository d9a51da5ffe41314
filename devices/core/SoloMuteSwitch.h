#pragma once
// The solo and mute state of one channel or track, and its links to other switches. A
// switch is part of its owner (a base or a member) and is never made on its own. It
// decides nothing: the studio keeps the registered switches and their rules (exclusive
// solo, the implied mutes of unsoloed channels, saving and restoring the user's mutes)
// and reaches the owner through applyMute and applySolo, whose answers the switch stores.
//
// Two kinds of links: the followers of a switch (for example the channels that feed a
// group channel; each follower knows its leader), and a group whose members all share one
// list (a track and its mixer channel). Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumetra {

class SoloMuteSwitch;

// An ordered list of switch references: appends at the tail, removes the first
// occurrence, walked from head to tail. Not owning.
class SwitchList {
public:
    void append(SoloMuteSwitch* item) { items_.push_back(item); }
    // The first occurrence; false when absent.
    bool remove(const SoloMuteSwitch* item);
    bool contains(const SoloMuteSwitch* item) const;
    int32_t getCount() const { return int32_t(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    SoloMuteSwitch* at(int32_t index) const
    {
        return index >= 0 && index < int32_t(items_.size()) ? items_[size_t(index)] : nullptr;
    }
    // A copy to walk while the walk may change the list.
    std::vector<SoloMuteSwitch*> snapshot() const { return items_; }
    void clear() { items_.clear(); }

private:
    std::vector<SoloMuteSwitch*> items_;
};

class SoloMuteSwitch {
public:
    // The flag word.
    static constexpr uint32_t kSolo = 0x01;
    static constexpr uint32_t kMute = 0x02;
    static constexpr uint32_t kSavedMute = 0x04;
    static constexpr uint32_t kSoloDefeat = 0x08;
    static constexpr uint32_t kFolderMute = 0x10;

    SoloMuteSwitch() = default;
    SoloMuteSwitch(const SoloMuteSwitch&) = delete;
    SoloMuteSwitch& operator=(const SoloMuteSwitch&) = delete;
    // Forgets the followers (clearing their leader), leaves the group (a list left empty
    // goes; other members keep theirs), then leaves the leader's followers. A switch its
    // owner forgot to unregister is dropped from the studio's list without a call.
    virtual ~SoloMuteSwitch();

    // The owner mutes or unmutes itself and answers the resulting state.
    virtual bool applyMute(bool on) = 0;
    // The owner solos or unsolos itself and answers the resulting state; by default true.
    virtual bool applySolo(bool on);

    uint32_t getFlags() const { return flags_; }
    // The whole word as an owner stores and loads it (bits 0 to 4); no notification.
    void setFlagWord(uint32_t flags) { flags_ = flags & 0x1Fu; }

    // Bit operations: no notification, no propagation. Any nonzero low byte is on.
    void setSolo(int32_t on) { setBit(kSolo, on); }
    void setMute(int32_t on) { setBit(kMute, on); }
    int32_t isSolo() const { return (flags_ & kSolo) ? 1 : 0; }
    int32_t isMute() const { return (flags_ & kMute) ? 1 : 0; }
    void saveMute() { setBit(kSavedMute, isMute()); }
    int32_t isMuteSaved() const { return (flags_ & kSavedMute) ? 1 : 0; }
    // The owner is called only when the saved mute differs from the mute.
    void restoreMute();
    // Answers the argument unchanged.
    int32_t setSoloDefeat(int32_t on)
    {
        setBit(kSoloDefeat, on);
        return on;
    }
    int32_t isSoloDefeat() const { return (flags_ & kSoloDefeat) ? 1 : 0; }
    void saveFolderMute() { setBit(kFolderMute, isMute()); }
    int32_t getFolderMute() const { return (flags_ & kFolderMute) ? 1 : 0; }

    // Followers. Adding appends (the same switch may follow twice) and makes this the
    // other's leader; a switch never follows itself. A list emptied by removing goes.
    void addFollower(SoloMuteSwitch* other);
    void removeFollower(SoloMuteSwitch* other);
    // Null without followers.
    const SwitchList* getFollowers() const { return followers_; }
    SoloMuteSwitch* getLeader() const { return leader_; }
    // A switch named as its own leader is ignored.
    void setLeader(SoloMuteSwitch* leader);
    void clearLeader() { leader_ = nullptr; }

    // Groups. Joining makes the other a member of this switch's group (made on first
    // use): the other leaves the group it was in first, and no member is listed twice.
    // Leaving takes the other out; a list left with one member goes, and that member is
    // no longer in a group.
    void joinGroup(SoloMuteSwitch* other);
    void leaveGroup(SoloMuteSwitch* other);
    bool isInGroup(const SoloMuteSwitch* other) const;
    // Null outside a group; the list every member shares.
    const SwitchList* getGroup() const { return group_; }

    // Propagation through the studio, which counts, saves and passes each change on.
    // Members already in the requested state are skipped, so nothing loops round a group.
    void soloGroup(bool on);
    void muteGroup(bool on);
    void soloFollowers(bool on);
    void muteFollowers(bool on);
    // The leader follows a solo; it is unsoloed only when none of its followers is still
    // soloed. Through PStudio::applySoloState, so its own followers are not soloed again.
    void soloLeader(bool on);

    // The names callers of the studio and of the mixer know these by.
    int32_t isSavedMute() const { return isMuteSaved(); }
    bool groupContains(const SoloMuteSwitch* other) const { return isInGroup(other); }
    void soloLinked(bool on) { soloFollowers(on); }
    void muteLinked(bool on) { muteFollowers(on); }
    void followMaster(bool on) { soloLeader(on); }
    void link(SoloMuteSwitch* other) { joinGroup(other); }
    void unlink(SoloMuteSwitch* other) { leaveGroup(other); }
    void rememberMute() { saveFolderMute(); }
    int32_t getRememberedMute() const { return getFolderMute(); }
    const SwitchList* getLinkedSwitches() const { return getFollowers(); }
    SoloMuteSwitch* getMaster() const { return getLeader(); }

private:
    void setBit(uint32_t bit, int32_t on) { flags_ = (on & 0xFF) ? (flags_ | bit) : (flags_ & ~bit); }
    // Takes the other out of whatever group it is in.
    static void leaveCurrentGroup(SoloMuteSwitch* other);

    uint32_t flags_ = 0;
    SwitchList* followers_ = nullptr; // owned
    SwitchList* group_ = nullptr;     // shared by the members
    SoloMuteSwitch* leader_ = nullptr;
};

} // namespace lumetra
