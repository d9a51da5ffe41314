#pragma once
// What the track list needs of windows, filled by the project window's layer: the
// "Selection Changed" broadcast to every window, the tracks' solo values, redraws of the
// track controls, the row scroll view around a view, window update deferral and the number
// dialog.

#include "project/model/PTrackList.h"

namespace lumetra {

class PTrackListWindowHooks : public PTrackListHooks {
public:
    void announceSelection(FMessage* message) override;
    UValue* getSoloValue(MTrackEvent* track) override;
    bool isSoloActive() override;
    bool isShiftDown() override;
    bool isTrackControls(CmObject* view) override;
    void invalidate(CmObject* view) override;
    bool offer(CmObject* receiver, FMessage* message) override;
    bool getRowArea(CmObject* view, int32_t& top, int32_t& height) override;
    CmObject* getWindow(CmObject* view) override;
    bool deferUpdates(CmObject* window) override;
    void restoreUpdates(CmObject* window, bool wasDeferred, bool redraw) override;
    bool askNumber(const char* title, const char* label, int32_t initial, int32_t min, int32_t max,
                   int32_t& number) override;
};

// Installs the one instance as the track list's hooks.
void registerTrackListWindowHooks();

} // namespace lumetra
