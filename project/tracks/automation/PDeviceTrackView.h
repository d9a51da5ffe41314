#pragma once
// The event area of a device track whose device offers no parameter for the row (or that
// has no device): the row's background in the skin's device track colour and nothing
// else, as a device track holds no events of its own. The factories here make a device
// track's rows: the lane shown in the track when there is one, else this view; the skin's
// controls; and the inspector of the "Audio" device.

#include "editors/tracklist/PTrackView.h"

namespace lumetra {

class PDeviceTrackView : public PTrackView {
    LUMETRA_DECLARE_CLASS(PDeviceTrackView, PTrackView)
public:
    static constexpr const char* kControlsTemplate = "DeviceTrackControls";
    static constexpr const char* kInspectorTemplate = "DeviceInspectorView";
    static constexpr const char* kBackgroundColour = "deviceTrackBackground";
    // The palette's colour when the skin has none.
    static constexpr int32_t kFallbackColour = 6;

    PDeviceTrackView() = default;
    PDeviceTrackView(MTrackEvent* track, MEditContext* context) : PTrackView(track, context) {}
    CmObject* clone() const override { return nullptr; }

    void drawBackdrop(UDrawDevice& port, const URect& area) override;

    // "Device Track View", "Device Track Controls" and "Device Track Inspector View".
    static CmObject* create(CmObject* track, CmObject* context);
    static CmObject* createControls(CmObject* track, CmObject* context);
    static CmObject* createInspector(CmObject* track, CmObject* context);
};

} // namespace lumetra
