#pragma once
// A part whose content is a track list, so that a whole arrangement nests inside another
// (the project root is one). A group event also keeps the registry of the project's
// virtual groups.

#include "foundation/containers/CmIDLinkedList.h"
#include "model/MPartEvent.h"

namespace lumetra {

class CmLinkedList;
class MTrackList;
class MVirtualGroupEvent;

class MGroupEvent : public MPartEvent {
    LUMETRA_DECLARE_CLASS(MGroupEvent, MPartEvent)
public:
    // Over a new track list of that name.
    explicit MGroupEvent(const char* name);
    // For archives: the track list comes from reading.
    MGroupEvent();
    // Shares the track list; no virtual groups (a group belongs to one registry).
    MGroupEvent(const MGroupEvent& other);
    // The registered virtual groups are released.
    ~MGroupEvent() override;

    CmObject* clone() const override { return new MGroupEvent(*this); }

    // The event, then the virtual groups. Reading replaces old automation tracks by device
    // tracks in place and keeps every stored virtual group registered, its members
    // marked with flag 0x400.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    // The event attributes and the virtual groups under "VirtualGroups".
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The same length for the group and every track below it; their edit contexts follow.
    void setLength(double length) override;

    // Appends the track events below this group in list order, each followed by its
    // automation tracks and, when recursive, by the tracks inside it. The walk of a list
    // ends at its first event that is not a track event.
    virtual void collectTracks(CmLinkedList& list, bool recursive);
    // The same walk from any track list.
    static void collectTracksOf(MDataNode* trackList, CmLinkedList& list, bool recursive);

    // A new group of that name, registered without marking members.
    MVirtualGroupEvent* createVirtualGroup(const char* name);
    // Registers the group (the registry holds it until it is removed or the group event
    // goes) and marks its members; false when it is registered already.
    bool addVirtualGroup(MVirtualGroupEvent* group);
    // The same at that place among the registered groups (the last place when there are
    // fewer), as an undone removal puts it back.
    bool addVirtualGroup(MVirtualGroupEvent* group, int32_t index);
    // The group's place among the registered ones; -1 when it is not registered.
    int32_t indexOfVirtualGroup(const MVirtualGroupEvent* group) const;
    // Takes the group out (not released) and clears its members' flag 0x400; false when
    // it was not registered.
    bool removeVirtualGroup(MVirtualGroupEvent* group);
    // The first registered group whose members hold that very event.
    MVirtualGroupEvent* findVirtualGroup(const MEvent* event) const;
    const CmIDLinkedList& getVirtualGroups() const { return virtualGroups_; }

    MTrackList* getTrackList() const;

private:
    // Sets or clears flag 0x400 on every member of the group.
    static void markMembers(MVirtualGroupEvent* group, bool on);
    // After reading: each group read is kept registered and its members marked.
    void adoptReadGroups();
    // Replaces each old automation track of the track list by a device track.
    bool convertAutomationTracks(FArchive& archive);

    CmIDLinkedList virtualGroups_; // mode 0 while alive
};

void registerGroupEventClasses();

} // namespace lumetra
