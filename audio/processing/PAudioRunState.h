#pragma once
// PAudioRunState: the one record that a run, its dialog, its preview thread and the setup
// views share. The flags are atomics because the preview thread polls what the main thread
// sets and the other way round, once per block; nothing here is ever waited on.
//
// The progress display of a run lives here too: the caller's progress object when one is
// installed, else the progress service's display, held by as many nested runs as began it.

#include <atomic>
#include <cstdint>

namespace lumetra {

// A caller's own progress display (the pool's, a batch job's): every run reports to it
// instead of showing a display of its own.
class PAudioProgress {
public:
    virtual ~PAudioProgress() = default;
    virtual void start() = 0;
    virtual void end() = 0;
    virtual void setText(const char* text) = 0;
    // The flag the display sets when its user aborts.
    virtual void setCancelFlag(std::atomic<bool>* flag) = 0;
    virtual void setMinimum(int64_t minimum) = 0;
    virtual void setMaximum(int64_t maximum) = 0;
    virtual void setValue(int64_t value) = 0;
};

class PAudioRunState {
public:
    static PAudioRunState& instance();
    // Every flag off, no progress object, no display held, no new-version flag.
    static void resetForTesting();

    std::atomic<bool> restart{false};
    std::atomic<bool> cancel{false};
    std::atomic<bool> previewing{false};
    std::atomic<bool> progressActive{false};

    // Main thread only (progress operations do nothing while previewing).
    PAudioProgress* externalProgress = nullptr;
    // How many runs hold the progress service's display; 0 when none is shown.
    int32_t progressHolders = 0;
    // The frames the shown display counts to.
    int64_t progressMaximum = 0;
    // The caller's "Create New Version" choice while a dialog runs.
    bool* newVersionFlag = nullptr;

private:
    PAudioRunState() = default;
};

} // namespace lumetra
