#pragma once
// A track that holds other tracks. Its content node is a track list of member track
// events (folders among them, to any depth); it plays nothing itself, so its connection
// has no endpoint. It adds the open or closed state that decides whether the project
// window shows the members or the folder's summary lane, a solo/mute switch of its own in
// the studio, and the passing of the time domain and of change notices on to the members
// and to the summary lane.

#include "devices/core/SoloMuteSwitch.h"
#include "model/MTrackEvent.h"

namespace lumetra {

class MRoot;
class MTrackList;

class MFolderTrack : public MTrackEvent, public SoloMuteSwitch {
    LUMETRA_DECLARE_CLASS(MFolderTrack, MTrackEvent)
public:
    // Track flag: the folder is open (its members are shown).
    static constexpr uint32_t kExpanded = 0x20;
    // Attribute ids: the summary lane (transient, not owned), the automation folder's
    // kind, and the two entries that exist only while a folder is written or read.
    static constexpr uint32_t kLaneId = eventAttributeId("Data");
    static constexpr uint32_t kDeviceFolderId = eventAttributeId("DevF");
    static constexpr uint32_t kExpandedId = eventAttributeId("Expd");
    static constexpr uint32_t kSwitchId = eventAttributeId("Solo");

    // For archives: no member list, no connection; expanded.
    MFolderTrack();
    // A member list named `name` and an endpoint-less connection on `root` (which may be
    // none); expanded.
    MFolderTrack(MRoot* root, const char* name);
    ~MFolderTrack() override;

    // A whole copy with a member list and a connection of its own (copy mode 0), so that
    // nothing it holds has two owners.
    CmObject* clone() const override { return copy(0); }
    void update(CmObject* sender, int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Mode 1: a new empty, unnamed, expanded folder on the same root in the same time
    // domain; mode 2: none (a member list is never shown by two folders); other modes
    // are the track event's.
    MEvent* copy(int32_t mode) const override;
    // The switch enters the studio before the members are activated, and leaves it
    // before they are deactivated.
    bool activate() override;
    bool deactivate() override;
    // A folder is muted through its switch only.
    void setMuted(bool) override {}
    void setStateFlag(bool) override {}
    // The member list and every member, inner folders passing it on.
    void setDomain(const TTimeDomain& domain) override;
    void setTimeDomain(const TTimeDomain& domain) { setDomain(domain); }
    bool isFolder() const override { return true; }

    // The switch asks the owner to mute or solo: the folder posts a deferred change with
    // hint 1 (its inspector passes the state on to the members) and takes the request.
    bool applyMute(bool on) override;
    bool applySolo(bool on) override;

    bool isExpanded() const { return (getTrackFlags() & kExpanded) != 0; }
    void setExpanded(bool on) { setTrackFlags(on ? getTrackFlags() | kExpanded : getTrackFlags() & ~kExpanded); }
    SoloMuteSwitch* getSoloMuteSwitch() { return this; }
    // The switch's word (the event's own flags are MEvent::getFlags).
    uint32_t getSwitchFlags() const { return SoloMuteSwitch::getFlags(); }
    MTrackList* getMemberList() const;
    // The folder's project root: its connection's, else its member list's.
    MRoot* getFolderRoot() const;

    // The "Folder" component's factory: a folder on the context when it is a root.
    static CmObject* createForContext(CmObject* context);
    // The indentation of a track row: 1 for an automation track, plus 1 for each folder
    // that encloses the track.
    static int32_t getNestingLevel(const MTrackEvent* track);

private:
    MFolderTrack(const MFolderTrack&) = delete;
};

void registerFolderTrackClasses();
void registerFolderTrackKind();

} // namespace lumetra
