#pragma once
// A window layout: the open document and panel windows as window states, their stacking
// order and, for a project's own layout, the size of the desktop it was taken on.
// Capturing fills it from the screen; applying restores the remembered windows, closes
// the others their factories let go, and stacks the windows again.
//
// Stored forms: the attribute form ("Name", "Window States", "Z-Order", "ScreenWidth",
// "ScreenHeight") and the older binary form, versions 3 to 5 (written as 5).

#include <cstdint>
#include <vector>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class UWindow;
class UWindowState;

class UWindowLayout : public FShared {
    LUMETRA_DECLARE_CLASS(UWindowLayout, FShared)
public:
    static constexpr uint16_t kCaptured = 2;
    static constexpr int32_t kVersion = 5;
    static constexpr int32_t kOldestVersion = 3;
    static constexpr int32_t kMaxStates = 1000;

    UWindowLayout();
    ~UWindowLayout() override;
    UWindowLayout(const UWindowLayout&) = delete;
    UWindowLayout& operator=(const UWindowLayout&) = delete;

    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = name ? name : ""; }
    uint16_t getFlags() const { return flags_; }
    bool isCaptured() const { return flags_ & kCaptured; }
    int32_t getDesktopWidth() const { return desktopWidth_; }
    int32_t getDesktopHeight() const { return desktopHeight_; }
    int32_t countStates() const { return int32_t(states_.size()); }
    UWindowState* getState(int32_t index) const;
    const std::vector<int32_t>& getZOrder() const { return zOrder_; }

    // Always true.
    bool capture(CmObject* context);
    // False when not captured, or, while a layout is in progress, when the recorded
    // desktop is wider or taller than today's (then nothing changes).
    bool apply(CmObject* context);
    // Gives an existing window the layout's state for its factory; true when one was
    // found and used. The window and the state stay pending for the apply that follows.
    bool restoreMainWindow(CmObject* context, UWindow* window);

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& record) override;
    bool loadAttributes(FAttributes& record) override;
    // Why the last read or load refused the stored layout (which is then empty and not
    // applicable); null after one that succeeded.
    const char* getReadFailure() const { return failure_; }

    // The window a project's opening has already restored, and the state it took; both
    // empty outside that sequence.
    static UWindow* getPendingMainWindow();
    static void clearPending();

private:
    void deleteStates();
    bool fitsDesktop() const;

    CmStr name_;
    std::vector<UWindowState*> states_; // each one reference, restore order
    std::vector<int32_t> zOrder_;       // indexes into states_, front-most first
    uint16_t flags_ = 0;
    int32_t desktopWidth_ = 0;
    int32_t desktopHeight_ = 0;
    const char* failure_ = nullptr;
};

void registerWindowLayoutClasses();

} // namespace lumetra
