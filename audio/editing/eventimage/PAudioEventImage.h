#pragma once
// The content of audio events in time views: the clip's waveform shaped by its fades, the
// volume line with its handle, the fade handles and curves and the sync point; and the
// fade geometry that drawing and hit testing share.

#include "editors/eventframework/MEventImage.h"
#include "framework/editors/GManipulator.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class GTool;
class MAudioEvent;
class MContext;
class MEditContext;
class PAudioImage;
class UValue;

// Where an event's fades (or the crossfades at its edges) lie in pixels, for one event
// and one rectangle. Nothing in it is owned.
struct PFadeGeometry {
    static constexpr uint16_t kLeftPending = 0x2;
    static constexpr uint16_t kRightPending = 0x4;
    static constexpr uint16_t kValid = 0x8;

    MAudioEvent* event = nullptr;
    const MContext* context = nullptr;
    URect clipRect;
    MAudioEvent* rightPartner = nullptr;
    MAudioEvent* leftOwner = nullptr;
    uint16_t flags = 0;
    int32_t fadeInEnd = 0;
    int32_t fadeOutStart = 0;

    // Neighbours of higher priority on the same vertical are dropped unless kept; their
    // x positions stay.
    void compute(const MTimeView* viewer, const URect& contentRect, bool keepNeighbours);
    bool isValid() const { return (flags & kValid) != 0; }
};

// Draws audio events and edits them with the mouse: the fade handles, the volume handle and
// the crossfade zones, the cursors over them, scrubbing and playing with the scrub and
// speaker tools, and the commands the drags it starts end in (it is their applier).
class PAudioEventImage : public MEventImage, public GManipulationApplier {
    LUMETRA_DECLARE_CLASS(PAudioEventImage, MEventImage)
public:
    static constexpr uint16_t kWaveformOnly = 0x1;
    static constexpr int32_t kWaveStyleTag = 1000;
    static constexpr int32_t kShowVolumeCurvesTag = 1001;
    static constexpr const char* kPreferenceSection = "PAudioImage";
    static constexpr uint32_t kFadesBesideSelectedOnly = 0x400;
    static constexpr uint32_t kBackgroundDrawing = 0x4000;
    static constexpr uint32_t kOtherLock = 0x4000;
    static constexpr int32_t kMinimumSize = 14;
    static constexpr int32_t kHandleSize = 7;
    // The handle zones reach this far from a handle's corner.
    static constexpr int32_t kHandleReach = 7;
    static constexpr int32_t kVolumeZoneSpan = 29;
    static constexpr int32_t kCrossFadeEdgeReach = 4;
    static constexpr int32_t kCrossFadeEdgeMinimum = 8;
    // Grouped crossfades within this many seconds of the clicked one move with it.
    static constexpr double kGroupTolerance = 0.1;
    static constexpr uint16_t kAuditionSizing = 0x40;
    static constexpr int32_t kSizeCursorKind = 1;
    static constexpr int32_t kVolumeCursorKind = 2;
    // Four-character ids of a fade drag's attributes.
    static constexpr uint32_t kTypeAttribute = 0x54797065;  // 'Type': 0 fade-in, 1 fade-out
    static constexpr uint32_t kEventAttribute = 0x45766E74; // 'Evnt': the dragged event

    explicit PAudioEventImage(MTimeView* viewer = nullptr) : MEventImage(viewer) {}
    // A copy waits for no image.
    PAudioEventImage(const PAudioEventImage& other) : MEventImage(other), options_(other.options_) {}
    ~PAudioEventImage() override;
    CmObject* clone() const override { return new PAudioEventImage(*this); }

    // A clip image that was drawn while it was being made tells when it is done: the
    // viewer draws again.
    void update(CmObject* sender, int32_t hint) override;
    int32_t countAwaitedImages() const { return int32_t(awaited_.size()); }
    // Across every audio event image: the waveforms drawn while still being made, so a
    // view that shows them is drawn again once they are done (main thread).
    static int32_t countAllAwaitedImages();
    // Until an image that is not ready is made, the viewer waits for it (retained).
    void awaitImage(PAudioImage* image);

    uint16_t getOptions() const { return options_; }
    void setOptions(uint16_t options) { options_ = options; }

    void drawContent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& contentRect,
                     const URect& updateRect, const URect& visibleRect) override;
    // The size handle of a side that a crossfade covers is hidden.
    bool hasSizeHandle(MEvent* event, int32_t side) override { return wantsSizeHandle(event, side); }
    bool wantsSizeHandle(MEvent* event, int32_t side) const;

    // --- The mouse
    bool updateCursor(const UPoint& point) override;
    GManipulator* findManipulator(GTool* tool, const UPoint& point) override;
    bool applyManipulation(GManipulator* manipulator) override;
    // The zones, in the viewer's coordinates; the event rectangle is the event's there.
    bool hitFadeHandle(MAudioEvent* event, const UPoint& point, const URect& eventRect, int32_t& whichEnd,
                       int32_t& grabOffset);
    bool hitVolumeHandle(MAudioEvent* event, const UPoint& point, const URect& eventRect);
    bool hitCrossFadeEdge(const UPoint& point, MAudioEvent* event);
    // The crossfade under a click: its editor on a double click, a move inside it, its
    // edges sized; none elsewhere.
    GManipulator* crossFadeManipulator(MAudioEvent* event, const UPoint& point, const URect& eventRect);
    // The top of the handle row in the event rectangle: the drawn row moved down by the
    // distance between the rectangle's top and its content's.
    static int32_t handleRowTop(float volume, const URect& eventRect, const URect& contentRect);
    // The scrub tool's process-wide size-zone state, for tests.
    static void resetCursorState();

    static bool isLargeEnough(const URect& rect);
    // The message shown instead of the waveform, or null when the clip can be drawn.
    static const char* messageFor(MAudioEvent* event, const MContext* context);
    // The waveform, its zero lines in the same colour.
    void drawWaveform(const PFadeGeometry& geometry, UDrawDevice& port, const URect& contentRect,
                      double verticalScale, int32_t colour = UColor::kBlack);
    void drawFadesAndVolume(const PFadeGeometry& geometry, UDrawDevice& port, const URect& contentRect);
    void drawSyncPoint(const PFadeGeometry& geometry, UDrawDevice& port, const URect& contentRect);

    // The volume line's y: single precision, truncated, the factor limited to 1.
    static int32_t volumeY(float volume, const URect& contentRect);
    // The wave style's mode bits applied to the style flags.
    static int32_t styleFlagsFor(int32_t waveStyle, int32_t flags);

    static int32_t getWaveImageStyle();
    static void setWaveImageStyle(int32_t style);
    static bool isShowVolumeCurvesAlways();
    static void setShowVolumeCurvesAlways(bool on);
    static void resetSettings();
    // The sample editor's wave style follows the preference once it installs this.
    static void setSampleEditorWaveStyleHook(void (*hook)(int32_t style));
    // Direction 0 fills the value with the setting, 1 takes it over and redraws the
    // time editors' windows when it changed.
    static void preferenceChanged(UValue* value, int32_t direction);
    // The start-up hook "PAudioEventImage": the two preferences, when a manager exists.
    static bool registerPreferences();

private:
    // The press of the scrub and speaker tools: plays until the button goes up.
    // Whether the point lies on the handle row of an event large enough and not locked;
    // the event's fade geometry (neighbours not kept) and the row's top.
    bool onHandleRow(MAudioEvent* event, const UPoint& point, const URect& eventRect, PFadeGeometry& geometry,
                     int32_t& top);
    GManipulator* scrubAt(GTool* tool, const UPoint& point);
    GManipulator* playAt(const UPoint& point);
    GManipulator* fadeManipulator(MAudioEvent* event, MEditContext* context, const URect& eventRect,
                                  int32_t whichEnd, int32_t grabOffset);
    GManipulator* volumeManipulator(MAudioEvent* event, const UPoint& point);
    // A double click in a fade's area opens (or retargets) a fade editor.
    GManipulator* fadeEditorAt(MAudioEvent* event, MEditContext* context, const UPoint& point,
                               const URect& eventRect);
    bool applyFadeDrag(GManipulator* manipulator);
    bool applyCrossFadeDrag(GManipulator* manipulator);
    // The view the drags run in (the parent time view when there is one) and the offset
    // of the viewer in it.
    MTimeView* dragView(UPoint& offset) const;

    bool isSelected(MEvent* event) const;
    // Under the viewer option 0x400 only beside a selected crossfade neighbour.
    bool wantsFadesAndVolume(const PFadeGeometry& geometry) const;
    // The audio events of an audio part, each in its own box inside the part's.
    void drawPartContent(MEvent* part, MEditContext* context, UDrawDevice& port, const URect& contentRect,
                         const URect& updateRect);
    void drawSideCurves(const PFadeGeometry& geometry, UDrawDevice& port, const URect& contentRect, bool left,
                        bool selected);

    uint16_t options_ = 0;
    std::vector<PAudioImage*> awaited_;
};

void registerAudioEventImageClasses();

} // namespace lumetra
