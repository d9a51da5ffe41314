#pragma once
// PSearchThread: the walk behind the pool window's search pane. It walks a folder (or every
// local disk) depth first, without following links, and posts each audio file whose name
// matches the pattern to the pane as message 10000 ("File": a path the message owns), then
// 10001 when the walk has ended. The pane stops it through its stop flag; the pattern is
// the thread's own.

#include "foundation/text/CmRegularExpression.h"
#include "foundation/threads/FThread.h"

#include <atomic>

namespace lumetra {

class CmObject;
class CmStr;
class FNPath;

class PSearchThread : public FThread {
public:
    // The pane's messages.
    static constexpr uint32_t kStartMessage = 9999;
    static constexpr uint32_t kFileMessage = 10000;
    static constexpr uint32_t kEndMessage = 10001;
    static constexpr const char* kFileAttribute = "File";
    static constexpr const char* kThreadName = "Search Thread";

    // The pattern compared without regard to case; a copy of the root (none: every local
    // disk) goes to the walker; the receiver is not retained (it joins the thread before
    // it goes).
    PSearchThread(const char* pattern, const FNPath* root, CmObject* receiver);
    ~PSearchThread() override;

    // The name text as a pattern: "*text*" unless the text holds a "*" already.
    static void makePattern(const char* text, CmStr& pattern);

    // The walk ends after the entry in progress.
    void requestStop() { stop_.store(true, std::memory_order_release); }
    bool isStopRequested() const { return stop_.load(std::memory_order_acquire); }
    const char* getName() const override { return kThreadName; }

    int32_t run() override;

private:
    CmRegularExpression pattern_;
    std::atomic<bool> stop_{false};
    FNPath* root_ = nullptr; // owned until the walker takes it
    CmObject* receiver_;
};

} // namespace lumetra
