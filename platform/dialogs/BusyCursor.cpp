/*
 * Keeps one process-wide pointer to the busy cursor backend, read afresh at each lookup; while it
 * is null, a host whose calls do nothing stands in.
 */
#include "platform/dialogs/BusyCursor.h"

#include <atomic>

namespace lumetra::dialogs {

namespace {

class NoBusyCursor : public BusyCursorBackend {
public:
    void show() override {}
    void restore() override {}
};

std::atomic<BusyCursorBackend*> installed{nullptr};

} // namespace

void ScriptedBusyCursor::show()
{
    ++shown_;
    ++depth_;
}

void ScriptedBusyCursor::restore()
{
    // A restore without a matching show is ignored, so the depth stays at zero.
    if (depth_ > 0)
        --depth_;
}

BusyCursorBackend& busyCursorBackend()
{
    static NoBusyCursor* host = new NoBusyCursor;
    BusyCursorBackend* set = installed.load();
    return set ? *set : *host;
}

void setBusyCursorBackend(BusyCursorBackend* backend) { installed.store(backend); }

} // namespace lumetra::dialogs
