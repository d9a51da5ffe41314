#pragma once
// The left half of a project window row: the track's control panel built from the skin,
// over the row's background (the skin's normal, selected and record-enabled bitmaps, an
// indentation of 11 pixels per nesting level and an outline, or a plain fill with a raised
// edge), and the row's context menu with the track commands. Every track kind's controls
// derive from it; the track control list makes them through the component manager under
// "Track Control View". Beside it, the background of the inspector's level meters.

#include "ui/draw/UColor.h"
#include "ui/draw/UDrawAttributes.h"
#include "ui/windows/UView.h"

#include <cstdint>

namespace lumetra {

class FMessage;
class MEventController;
class MTrackEvent;
class PTrackListEntry;
class UBitmap;
class UDrawDevice;

class PTrackControls : public UView {
    LUMETRA_DECLARE_CLASS(PTrackControls, UView)
public:
    static constexpr int32_t kDefaultWidth = 160;
    static constexpr int32_t kDefaultHeight = 35;
    static constexpr int32_t kIndentPerLevel = 11;
    // Menu item tags.
    static constexpr int32_t kRemoveTrack = 1500;
    static constexpr int32_t kSelectAllEvents = 1501;
    static constexpr int32_t kDuplicateTrack = 1502;
    static constexpr int32_t kShowAutomation = 1503;
    static constexpr int32_t kShowUsedAutomation = 1504;
    // Messages.
    static constexpr uint32_t kMenuCommand = 1002;
    static constexpr uint32_t kBuildContextMenu = 2005;
    // Colours of the plain drawing: the raised edge and the selected frame's scheme pen.
    static constexpr int32_t kEdgeLight = 5;
    static constexpr int32_t kEdgeDark = 11;
    static constexpr int32_t kSelectedPen = 21;

    // Only the fields: no template, no background bitmaps.
    PTrackControls();
    // The template (built from the skin) becomes the only child, following all four edges;
    // its first repeated image at least as large as itself becomes the row background.
    explicit PTrackControls(UView* templateView);
    // Tells the track's controller that this view goes and lets the entry go.
    ~PTrackControls() override;
    CmObject* clone() const override { return nullptr; }

    // The skin's panel of that name built for the track's shared controller (made when the
    // track has none yet), for a track kind's "Track Control View" factory; none when the
    // skin has no such panel.
    static UView* createPanel(MTrackEvent* track, const char* templateName);

    // Retains the new entry and releases the old; none tells the controller first. The
    // controls hold one use of the entry's track controller while the entry is set.
    virtual void setEntry(PTrackListEntry* entry);
    PTrackListEntry* getEntry() const { return entry_; }
    MTrackEvent* getTrackEvent() const;
    // 1 for an automation lane plus 1 for each enclosing folder track.
    int32_t getNestingDepth() const;
    // Whether the track's controller reports its "record" value on.
    virtual bool isRecordEnabled() const;

    UBitmap* getBackgroundBitmap() const { return background_; }
    UBitmap* getSelectedBitmap() const { return selected_; }
    UBitmap* getIndentBitmap() const { return indent_; }
    const UBrush& getBackgroundBrush() const { return brush_; }
    const UColor& getOutlineColor() const { return outline_; }
    // Takes its own reference.
    void setBackgroundBitmap(UBitmap* bitmap);
    void setBackgroundBrush(const UBrush& brush) { brush_ = brush; }

    bool drawBackground(const URect& area) override;
    // Inset by 1, and from 1 + 11 per nesting level on the left.
    void updateBounds() override;
    // The bounds again; a change relays the children out and redraws the frame.
    void updateFrame() override;
    // The context menu (2005) and the track commands (1002): 2 menu built, 1 handled,
    // -1 no menu or no track, 0 not for this view.
    bool handleMessage(FMessage* message) override;
    virtual int32_t answerMessage(FMessage* message);

private:
    int32_t buildMenu(FMessage* message);
    int32_t command(int32_t tag);
    void selectAllEvents();
    void duplicateTrack();
    void toggleAutomation();
    void showUsedAutomation();
    void removeTrack();
    // The first registered view of the entry that is a track view.
    CmObject* findTrackView() const;
    void forgetFromController();
    // Retains the controller and takes one use of it (none: gives back the one held).
    void holdController(MEventController* controller);

    UBrush brush_{0};
    UBitmap* background_ = nullptr; // retained
    UBitmap* selected_ = nullptr;   // retained
    UBitmap* indent_ = nullptr;     // retained
    UColor outline_{0};
    PTrackListEntry* entry_ = nullptr; // retained
    MEventController* controller_ = nullptr; // retained, one use held
};

// The background of a level meter: mode 3 fills the area with named colour 0, mode 4
// draws bands up to 2 %, 17 % and the whole of the view's height in colours 12, 24, 15.
void drawMeterBackground(int32_t mode, UView* view, UDrawDevice& port, const URect& area);

void registerTrackControlsClasses();

} // namespace lumetra
