#pragma once
// The one queue between the render jobs and the main thread. Finished jobs are queued
// from the worker and completed here on an idle pass; the paths of superseded fade files
// are queued from either thread and deleted once nothing can still read them: no render
// job is alive, no open project has updates pending, and five seconds have passed since
// the last completion. One item per idle pass keeps the interface responsive; an item
// that must wait goes back to the end of the queue.
//
// Only files this program created for fades are ever deleted (noteCreatedFile); a path
// read from a project never is.

#include "foundation/object/CmObject.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <set>
#include <string>

namespace lumetra {

class FNPath;
class MFadeJob;

class MFadeModifier : public CmObject {
    LUMETRA_DECLARE_CLASS(MFadeModifier, CmObject)
public:
    static constexpr int32_t kIdleMessage = 1000;
    // A file is kept this long after the last completed job.
    static constexpr int32_t kDeletionDelay = 5000;

    using Clock = int32_t (*)();

    MFadeModifier() = default;
    MFadeModifier(const MFadeModifier&) = delete;
    MFadeModifier& operator=(const MFadeModifier&) = delete;
    ~MFadeModifier() override;
    CmObject* clone() const override { return nullptr; }

    // Made on first use, never destroyed.
    static MFadeModifier& instance();

    // Any thread. The queue takes over the job; it completes it once the worker let go
    // of it (the job's released flag).
    void addJob(MFadeJob* job);
    // Any thread. A copy of the path is queued for deletion.
    void addPath(const FNPath& path);
    // A file a render job created: only such files are ever deleted.
    void noteCreatedFile(const FNPath& path);

    // The idle message serves one item; every message answers true.
    bool handleMessage(FMessage* message) override;
    // Drops every item: no job is completed and no file deleted.
    void clear();
    // The program's end: what is queued is its program's and dropped as clear() drops it, the
    // idle registration (with that program's idle passes) is given up and the files it
    // rendered are forgotten, so that the next program's first job registers with its own.
    void endProgram();

    int32_t getQueuedCount() const;
    bool isRegistered() const;
    int32_t getLastCompletion() const;

    // Milliseconds for the deletion delay (tests drive their own).
    static void setClock(Clock clock);
    static int32_t now();
    // Tests: empties the queue and forgets the created files, the clock and the state.
    static void resetForTesting();

private:
    struct Item {
        MFadeJob* job = nullptr;
        FNPath* path = nullptr; // owned
    };
    void append(Item item);
    // Main thread, under the lock.
    bool mayDelete(int32_t time) const;
    bool deletePath(FNPath& path);

    mutable std::mutex lock_;
    std::deque<Item> queue_;
    std::set<std::string> created_;
    bool registered_ = false;
    int32_t lastCompletion_ = 0;
};

} // namespace lumetra
