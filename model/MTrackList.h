#pragma once
// The ordered list of track events of a group (the project's tracks, or a folder's), and
// its accessor, which holds a section of the root's lock for its whole life.

#include "foundation/containers/CmIDLinkedList.h"
#include "model/MAccessor.h"
#include "model/MDataNode.h"

namespace lumetra {

class MRoot;
class MTrackEvent;

class MTrackList : public MDataNode {
    LUMETRA_DECLARE_CLASS(MTrackList, MDataNode)
public:
    static constexpr int16_t kStoredVersion = 0;

    explicit MTrackList(const char* name = nullptr);
    // The node's own members only: a copy starts with no tracks.
    MTrackList(const MTrackList& other);
    // The track events still listed are released.
    ~MTrackList() override;

    CmObject* clone() const override { return new MTrackList(*this); }
    std::ostream& printOn(std::ostream& out) const override;

    // The node, int16 0, int32 n and n track event objects. Reading skips a track event
    // that reads as null with error -97 or -98; n is bounded by the bytes that remain.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The node attributes, then every track event under "Tracks".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    int32_t getEventCount() const override { return tracks_.getCount(); }
    MEvent* getEvent(int32_t index) const override;
    // A new MTrackListAccessor; the caller releases it.
    MAccessor* createAccessor(int32_t mode) override;
    // The node, then every track event of the list in order.
    bool activate() override;
    bool deactivate() override;
    // Inside a write section of the root's lock.
    bool removeEvent(MEvent* event) override;
    bool addEvent(MEvent* event) override;

    const CmIDLinkedList& getTracks() const { return tracks_; }

private:
    friend class MTrackListAccessor;
    // Parent node, root and change bookkeeping of a track event that entered the list.
    void adopt(MEvent* event);
    // False (the tracks let go) when stored data made the list its own descendant.
    bool refuseLoop();
    void dropTracks();

    CmIDLinkedList tracks_; // mode 0: an added event's reference passes to the list
};

class MTrackListAccessor : public MAccessor {
    LUMETRA_DECLARE_CLASS(MTrackListAccessor, MAccessor)
public:
    static constexpr int16_t kStoredVersion = 0;

    // Mode 1 holds a write section of the root's lock, mode 0 a read section (only when
    // the list has a root); other modes none. Starts at the first track.
    explicit MTrackListAccessor(MTrackList* list = nullptr, int32_t mode = kRead);
    // Takes its mode's section again, so that each copy gives back its own.
    MTrackListAccessor(const MTrackListAccessor& other);
    // A write accessor leaves its section, then the list posts its pending change (hint 1).
    ~MTrackListAccessor() override;

    CmObject* clone() const override { return new MTrackListAccessor(*this); }

    bool isDone() const override { return position_ == nullptr; }
    MEvent* next() override;
    MEvent* previous() override;
    MEvent* current() const override { return position_; }
    // On that track; a null event, or one that is not in the list, leaves the accessor at
    // the end.
    void setCurrent(MEvent* event) override;
    void first() override;
    void last() override;
    bool removeCurrent() override;
    bool remove(MEvent* event) override;
    // Appends.
    bool insert(MEvent* event) override;
    bool contains(MEvent* event) const override;
    // Counting every element, whatever the filter.
    int32_t indexOf(MEvent* event) const override;
    MEvent* at(int32_t index) const override;
    int32_t count() const override;
    // Before (after) the given element of the list; false when it is not one.
    bool insertBefore(MEvent* position, MEvent* event);
    bool insertAfter(MEvent* position, MEvent* event);

    MTrackList* getList() const { return list_; }

private:
    void enter();
    void leave();
    bool isMember(MEvent* event) const;
    // Parent node, root and change bookkeeping of a track that entered the list.
    void adopt(MEvent* event);

    MTrackList* list_;
    MEvent* position_ = nullptr;
    MRoot* root_ = nullptr; // whose section the accessor holds
};

void registerTrackListClasses();

} // namespace lumetra
