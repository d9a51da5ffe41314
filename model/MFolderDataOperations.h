#pragma once
// The edit operations of a folder's summary lane. Edits on the lane never change folder
// parts: they are carried to the member parts a folder part stands for (remove, mute), or
// to the member tracks as a whole (the time-range operations and range copies); the lane
// then rebuilds its parts from the changed members.

#include "model/MEventOperations.h"

namespace lumetra {

class MFolderDataOperations : public MEventOperations {
public:
    static MFolderDataOperations& instance();

    // Folder parts are never copied as events.
    bool copyEvents(MRoot* root, const CmContainer& source, CmContainer& target, int32_t mode) override;
    // One removal for each member part behind the folder part.
    bool removeEvent(MEditTransaction& transaction, const MContext& context, MEvent* event) override;
    // The member parts at once, outside the undo history; the lane then refreshes only
    // its mute states, so the folder part (and its selection) stays.
    bool setMuted(const MContext& context, MEvent* event, bool mute) override;
    // Carried to every member track, nested folders' members included. On an open folder
    // insert time is refused, and the deleting ones unless checking or the edit covers
    // the lane alone (else each member row edits itself).
    bool insertTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    bool deleteTime(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool shiftLocal, MAccessor* accessor) override;
    bool deleteRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                     bool checkOnly, MAccessor* accessor, bool force) override;
    bool splitRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                    bool checkOnly, bool selectedOnly, MAccessor* accessor) override;
    // A folder lane is never cropped.
    bool cropRange(MEditTransaction& transaction, const MContext& context, double start, double length,
                   bool checkOnly, MAccessor* accessor) override;
    // A transfer folder with one transfer track per member that has something in the
    // range, owner values counting the members in pre-order.
    MTransferTrack* copyRange(const MContext& context, double start, double length, int32_t owner,
                              bool force) override;
    // True for a folder part only.
    bool canOpen(const MEvent* event) override;

private:
    MFolderDataOperations() = default;
};

} // namespace lumetra
