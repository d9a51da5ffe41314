#pragma once
// What the audio commands share around a change of a clip's audio: the busy mark, the
// announcements of changed frames, the history-entry bookkeeping and the copies they keep.

#include "foundation/containers/CmLinkedList.h"
#include "model/commands/MCommandSupport.h"

#include <cstdint>

namespace lumetra {

class AudioCluster;
class PAudioClip;
class PAudioCommand;

namespace audiocommand {

// The clip's busy mark: the same media bit an open clip accessor sets, so that process
// handlers skip a clip being changed.
void setBusy(PAudioClip* clip, bool busy);

// The end of every execute, undo and redo: the busy mark off, the changed range reported,
// the command's history entry added (being applied) or removed (being undone), and the clip
// told its audio and, for a length change, its length changed.
void notifyClipChanged(PAudioCommand& command);

// A copy of [start, start + count) of the clip's audio, marked as an edit-history copy;
// none without audio or when nothing lies in the range.
AudioCluster* copyForHistory(PAudioClip* clip, int64_t start, int64_t count);

// A cluster over the clip's first audio file with its first `skip` frames dropped: what
// undo rebuilds from when no copy of the old audio was kept. None without a first file.
AudioCluster* unprocessedFrom(PAudioClip* clip, int64_t skip);

// The frames at start were rewritten (count > 0), removed (count < 0 through
// lengthChanged) or inserted: the clip's range operations, each by a frame count.
void changedInPlace(PAudioClip* clip, int64_t start, int64_t count);
void lengthChanged(PAudioClip* clip, int64_t start, int64_t count);

// A write accessor on the node (none without a node or when the node refuses one),
// released when the scope ends.
class WriteScope {
public:
    explicit WriteScope(MDataNode* node) : accessor_(commands::writeAccessor(node)) {}
    ~WriteScope()
    {
        if (accessor_)
            accessor_->release();
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    explicit operator bool() const { return accessor_ != nullptr; }

private:
    MAccessor* accessor_;
};

} // namespace audiocommand
} // namespace lumetra
