#pragma once
// Tool tips: once the mouse has rested on a view with a tip text for the delay, the tip
// shows as the window server's help tag over the view. The controller's mouse-over
// tracking reports the mouse, clicks and keys hide the tip; a view that goes away is
// forgotten. One process-wide instance, an idle receiver only while it waits.

#include <cstdint>

#include "foundation/object/FShared.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class UView;

class UToolTipCollection : public FShared {
    LUMETRA_DECLARE_CLASS(UToolTipCollection, FShared)
public:
    enum State : int32_t { kIdle = 0, kWaiting = 1, kShown = 2 };
    // The rest before a tip shows, always (there is no shorter second delay).
    static constexpr int32_t kDelayMs = 600;

    static UToolTipCollection& instance();
    // Fills the controller's tip hooks with this manager (done at registration).
    static void install();
    // Tests: back to idle without a candidate.
    static void resetForTests();

    // The root (a window) and the mouse in its coordinates.
    void mouseMoved(UView* root, const UPoint& where);
    void hide();
    void viewRemoved(UView* view);
    // The idle message runs the delay.
    bool handleMessage(FMessage* message) override;

    int32_t getState() const { return state_; }
    UView* getShownView() const { return shown_; }
    UView* getCandidate() const { return candidate_; }

    // The view under the point whose tip text is not empty: the root's shown children in
    // order, each one's descendants before itself; null when none.
    static UView* findTipView(UView* root, const UPoint& where);

private:
    void startWaiting();
    void stopWaiting();
    void idle();

    int32_t state_ = kIdle;
    UView* shown_ = nullptr;
    UView* candidate_ = nullptr;
    int32_t candidateMs_ = 0;
};

void registerToolTipClasses();

} // namespace lumetra
