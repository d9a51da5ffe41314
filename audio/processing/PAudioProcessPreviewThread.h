#pragma once
// The "Audio Process Preview" thread: one preview of one process, which it keeps alive
// until the thread object is deleted. The process joins and deletes it.
#include "foundation/threads/FThread.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class PAudioProcess;

class PAudioProcessPreviewThread : public FThread {
public:
    PAudioProcessPreviewThread(PAudioProcess* process, int32_t mode);
    ~PAudioProcessPreviewThread() override;
    int32_t run() override;
    const char* getName() const override { return "Audio Process Preview"; }
    bool hasEnded() const { return ended_.load(std::memory_order_acquire); }
    int32_t getMode() const { return mode_; }

private:
    PAudioProcess* process_; // retained
    int32_t mode_;
    std::atomic<bool> ended_{false};
};

} // namespace lumetra
