#pragma once
// The summary lane of a closed folder: a track event of its own kind, made by the
// folder's track view for the folder's edit context, whose node holds one folder part for
// each group of overlapping parts on the member tracks. It keeps them in step with the
// members: it rebuilds them when the members change, when the tempo changes while a
// member works in bars and beats, and once a recording on a member has ended. Each folder
// part carries the (member part, member context) pairs it stands for, which the folder
// operations apply an edit to. All times of folder parts and ranges are global seconds.

#include "model/MTrackEvent.h"
#include "transport/TTransport.h"

#include <atomic>
#include <vector>

namespace lumetra {

class MEditCandidateList;
class MEditContext;
class MEditTransaction;
class MFolderDataTrack;
class MFolderRangeSet;
class MTransferFolder;
class MTransferTrack;

// The edit contexts of a folder's members in pre-order; the list holds one reference on
// each and lets them go when it goes.
class MFolderContextList {
public:
    MFolderContextList() = default;
    MFolderContextList(const MFolderContextList&) = delete;
    MFolderContextList& operator=(const MFolderContextList&) = delete;
    ~MFolderContextList() { clear(); }

    // Takes over the caller's reference.
    void adopt(MEditContext* context) { items_.push_back(context); }
    void clear();
    int32_t getCount() const { return int32_t(items_.size()); }
    MEditContext* at(int32_t index) const
    {
        return index >= 0 && index < getCount() ? items_[size_t(index)] : nullptr;
    }

private:
    std::vector<MEditContext*> items_;
};

// A folder part: the span of one group of member parts.
class MFolderDataEvent : public MEvent {
    LUMETRA_DECLARE_CLASS(MFolderDataEvent, MEvent)
public:
    // The lane the part belongs to (transient, not owned) and its sub-list (transient,
    // owned).
    static constexpr uint32_t kLaneId = eventAttributeId("Prnt");
    static constexpr uint32_t kSubListId = eventAttributeId("SubL");

    explicit MFolderDataEvent(double start = 0.0, double length = 0.0) : start_(start), length_(length) {}

    // A part belongs to one lane and its sub-list to one part: nothing clones them.
    CmObject* clone() const override { return nullptr; }
    MEvent* copy(int32_t) const override { return nullptr; }

    void setStart(double start) override { start_ = start; }
    double getStart() const override { return start_; }
    void setLength(double length) override { length_ = length; }
    double getLength() const override { return length_; }
    void setSelected(bool on) override { setFlag(kSelected, on); }
    // Not while the lane waits for a recording to end.
    bool isEditable() const override;
    void setName(const char*) override {}
    // The folder's name; "Folder" without a lane.
    const char* getName() const override;
    MDataNode* getParentNode() const override { return parent_; }
    void setParentNode(MDataNode* node) override { parent_ = node; }
    bool split(const MContext&, double, MEvent*& left, MEvent*& right) override
    {
        left = right = nullptr;
        return false;
    }
    MEvent* glue(const MContext&, MEvent*) override { return nullptr; }

    MFolderDataTrack* getLane() const;
    void setLane(MFolderDataTrack* lane);
    MEditCandidateList* getSubList() const;
    // Takes over the caller's reference; none removes the list.
    void adoptSubList(MEditCandidateList* list);
    // +1 for each muted member part, -1 for each other one.
    int32_t muteBalance() const;

private:
    double start_;
    double length_;
    MDataNode* parent_ = nullptr;
};

// One group of member parts while they are merged: its span and its pairs.
class MFolderRange : public CmObject {
    LUMETRA_DECLARE_CLASS(MFolderRange, CmObject)
public:
    // A list given is taken over.
    MFolderRange(double start, double end, MEditCandidateList* list) : start_(start), end_(end), list_(list) {}
    MFolderRange(const MFolderRange&) = delete;
    MFolderRange& operator=(const MFolderRange&) = delete;
    ~MFolderRange() override;

    CmObject* clone() const override { return nullptr; }

    double getStart() const { return start_; }
    double getEnd() const { return end_; }
    void setStart(double start) { start_ = start; }
    void setEnd(double end) { end_ = end; }
    MEditCandidateList* getList() const { return list_; }
    // The list leaves the range; the caller holds its reference.
    MEditCandidateList* takeList();

private:
    double start_;
    double end_;
    MEditCandidateList* list_; // owned, may be none
};

class MFolderDataTrack : public MTrackEvent, public TPunchListener {
    LUMETRA_DECLARE_CLASS(MFolderDataTrack, MTrackEvent)
public:
    // Track flag: some member works in bars and beats, so the parts follow the tempo.
    static constexpr uint32_t kFollowsTempo = 0x20;
    // The mark a folder part's mute leaves on the lane's node: refresh mutes only.
    static constexpr uint32_t kMuteOnlyChange = 0x20;
    // A rebuild in place of the member list's.
    static constexpr const char* kRebuildMessage = "Rebuild";

    // For the class registry: no folder context.
    MFolderDataTrack() = default;
    // The lane of the context's folder; it ends with a full rebuild.
    explicit MFolderDataTrack(MEditContext* folderContext);
    ~MFolderDataTrack() override;

    CmObject* clone() const override { return nullptr; }
    MEvent* copy(int32_t) const override { return nullptr; }
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;
    void setDomain(const TTimeDomain&) override {}
    MEventOperations* getOperations() const override;
    bool isFolder() const override { return true; }
    void punchIn(double) override {}
    // A recording on a member ended: the idle loop ends the wait and rebuilds once.
    void punchOut(double seconds) override;

    MTrackEvent* getFolderTrack() const;
    MEditContext* getFolderContext() const { return context_; }
    // Full: the parts made anew from the members; otherwise only their mute states.
    void rebuild(bool full = true);
    // The part's sub-list, built and stored on it when missing; none unless the
    // context's event is a lane.
    static MEditCandidateList* getSubList(const MContext& context, MEvent* event);
    // The member parts that lie wholly inside the folder part.
    void buildSubList(MEvent* part, MEditCandidateList& list);
    // Every member track at any depth, in pre-order.
    void collectMemberTracks(std::vector<MTrackEvent*>& list) const;
    // The names the folder's row view uses: a part's contents ('SubL', built when
    // missing), those contents appended to `out`, and the member tracks in order.
    static MEditCandidateList* getContents(const MContext& context, MEvent* part) { return getSubList(context, part); }
    void collectContents(MEvent* part, MEditCandidateList& out);
    void collectTracks(std::vector<MTrackEvent*>& list) const { collectMemberTracks(list); }
    // An edit context for each member track in the same order, each made from its
    // parent's.
    void collectMemberContexts(MFolderContextList& list) const;

    // Range copies and pastes through folder parts (start and end are global).
    static MTransferTrack* makeTransferTrack(const CmContainer& events, const MContext& context, double start,
                                             double end);
    static MTransferFolder* makeTransferFolder(MFolderDataTrack* lane, const MContext& context,
                                               const CmContainer& objects, double start, double end);
    // False when a transfer track has no member at its position or one of another
    // class; what was collected before stays in the transaction.
    static bool pasteTransferFolder(MFolderDataTrack* lane, MEditTransaction& transaction,
                                    const MTransferTrack& folder, double start, double end, bool share);
    // The same for the track list's transfers: the folder's own node, its entry for the
    // chosen objects (none when nothing is taken) and the paste of an entry back.
    MDataNode* getFolderNode() const
    {
        MTrackEvent* folder = getFolderTrack();
        return folder ? folder->getNode() : nullptr;
    }
    MTransferTrack* createTransfer(double start, double end, const MContext& context, const CmContainer& objects);
    bool pasteTransfer(MEditTransaction& transaction, const MContext& context, const MTransferTrack& entry,
                       double start, double end, bool share);

private:
    void collectRanges(MFolderRangeSet& ranges, MEditContext* context, int32_t depth);
    void collectInto(MEditCandidateList& list, MEditContext* context, double start, double end, int32_t depth);
    void collectTracks(MDataNode* node, std::vector<MTrackEvent*>& list, int32_t depth) const;
    void collectContexts(MEditContext* parent, MFolderContextList& list, int32_t depth) const;
    void refreshMutes();
    void listenToTempo(bool on);
    bool isTempoSender(CmObject* sender) const;
    // On the main thread after a punch-out: the recording flag and the listener go.
    void endRecordingWait();

    MEditContext* context_ = nullptr; // retained
    MDataNode* tempoNode_ = nullptr;  // listened to, not retained
    std::atomic<bool> listening_{false};  // to the transport's punches
    std::atomic<bool> punchedOut_{false}; // a rebuild is on its way from the idle loop
};

void registerFolderDataTrackClasses();

} // namespace lumetra
