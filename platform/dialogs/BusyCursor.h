#pragma once
// The busy cursor as a service: an operation that keeps the main thread busy shows it for
// its duration (BusyCursorScope) and the cursor comes back afterwards. Showings nest.
//
// Backends: the host's default without a window, which shows nothing; ScriptedBusyCursor,
// the headless one that tests read; the window server installs its own.

#include <cstdint>

namespace lumetra::dialogs {

class BusyCursorBackend {
public:
    virtual ~BusyCursorBackend() = default;
    virtual void show() = 0;
    virtual void restore() = 0;
};

class ScriptedBusyCursor : public BusyCursorBackend {
public:
    void show() override;
    void restore() override;
    // Showings so far, and those not yet restored.
    int32_t shown() const { return shown_; }
    int32_t open() const { return depth_; }

private:
    int32_t shown_ = 0;
    int32_t depth_ = 0;
};

// The backend in use: the host's unless another was set (null restores the host's).
BusyCursorBackend& busyCursorBackend();
void setBusyCursorBackend(BusyCursorBackend* backend);

// Shows the busy cursor while it lives.
class BusyCursorScope {
public:
    BusyCursorScope() : backend_(busyCursorBackend()) { backend_.show(); }
    ~BusyCursorScope() { backend_.restore(); }
    BusyCursorScope(const BusyCursorScope&) = delete;
    BusyCursorScope& operator=(const BusyCursorScope&) = delete;

private:
    BusyCursorBackend& backend_;
};

} // namespace lumetra::dialogs
