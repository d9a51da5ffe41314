#pragma once
// The video track's row in the project window: each video event filled with a row of
// thumbnails, each the frame at its cell's left edge, from the frame cache. Frames not
// decoded yet show as grey boxes and are drawn when the cache reports them; whenever the
// row moves or changes size it asks the cache, in advance, for every cell now visible.

#include "editors/eventframework/MEventImage.h"
#include "editors/tracklist/PTrackView.h"
#include "ui/draw/UGeometry.h"

#include <typeinfo>
#include <vector>

namespace lumetra {

class MVideoEvent;
class PVideoClip;
class MVideoTrackEvent;
class UValue;
class VideoFile;

// Where the thumbnails of an event go: the cells of width `cellWidth` from `first`, the
// pictures asked of the cache of `imageSize`.
struct VideoThumbnails {
    URect first;
    int32_t cellWidth = 0;
    UPoint imageSize;
    VideoFile* file = nullptr;
    double contentStart = 0.0; // global seconds
    double frameRate = 0.0;
    bool present = false; // the clip's file is there

    // False (no cells) without a clip, a file or a frame size; `area` is the event's
    // thumbnail rectangle.
    bool layOut(MVideoEvent* event, MEditContext* context, const URect& area);
    // The frame a cell shows: the time 2 pixels left of its left edge into the content,
    // truncated, 0 when negative, the file's last frame at most.
    int32_t frameOf(const PTimeView& view, int32_t cellLeft) const;
};

class PVideoEventImage : public MEventImage {
    LUMETRA_DECLARE_CLASS(PVideoEventImage, MEventImage)
public:
    // Palette colours.
    static constexpr int32_t kLineColour = 0;
    static constexpr int32_t kTextColour = 1;
    static constexpr int32_t kCellColour = 7;
    static constexpr int32_t kTransferMode = 4;
    // The cells go this far past the area's right edge.
    static constexpr int32_t kCellSlack = 3;

    // Takes a client id of the frame cache.
    explicit PVideoEventImage(MTimeView* viewer = nullptr);
    ~PVideoEventImage() override;
    PVideoEventImage(const PVideoEventImage&) = delete;
    PVideoEventImage& operator=(const PVideoEventImage&) = delete;
    CmObject* clone() const override { return nullptr; }

    // The thumbnails in the content rectangle, grey boxes for frames not at hand.
    void drawContent(MEvent* event, MEditContext* context, UDrawDevice& port, const URect& contentRect,
                     const URect& drawRect, const URect& visibleRect) override;
    // Asks the cache for every cell of the visible part when that part changed; a new
    // client id drops what was asked for before and is not decoded yet.
    void prefetch();

    int32_t getClientId() const { return clientId_; }
    const URect& getLastVisibleRect() const { return lastVisibleRect_; }

    // A clip whose frames were decoded: the cells of its events that show them redraw.
    void update(CmObject* sender, int32_t hint) override;

private:
    // The clip of a frame asked for and not at hand: its announcements redraw the row.
    void awaitFrames(PVideoClip* clip);

    int32_t clientId_ = 0;
    URect lastVisibleRect_;
    std::vector<PVideoClip*> awaited_; // retained, this image one of their dependents
};

class PVideoTrackView : public PTrackView {
    LUMETRA_DECLARE_CLASS(PVideoTrackView, PTrackView)
public:
    static constexpr const char* kControlsTemplate = "VideoTrackControls";
    static constexpr const char* kBackgroundColour = "VideoTrackBackground";
    static constexpr const char* kPanelName = "Video";
    static constexpr const char* kPreferenceSection = "PVideoTrackView";
    static constexpr const char* kPreferenceKey = "Show Thumbnails";

    // The class factory's view: no track.
    PVideoTrackView();
    // Events drawn in event order through its own thumbnail image.
    PVideoTrackView(MTrackEvent* track, MEditContext* context);
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PVideoTrackView) ? new PVideoTrackView(*this) : nullptr;
    }

    PVideoEventImage* getVideoImage() const;

    // Decoded frames of the clip (its changed range reported through the node) redraw
    // their stretch of the row; everything else as a time view.
    using PTrackView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool activate(bool active) override;
    void onMoved() override;
    void onResized(const URect& oldBounds) override;

    // "Track View", "Track Control View" and "Editor Window" factories.
    static CmObject* create(CmObject* track, CmObject* context);
    static CmObject* createControls(CmObject* track, CmObject* context);
    static CmObject* openVideoPanel(CmObject* event, CmObject* context);
    // The start-up hook: the view registrations, once a process.
    static bool startup();
    // Each program's start: the thumbnails preference.
    static bool addPreferences();

    static bool isShowThumbnails();
    // Switching off empties the frame cache; either way every video track view redraws.
    static void setShowThumbnails(bool on);
    static void thumbnailsChanged(UValue* value, int32_t direction);
    static void resetForTesting();

protected:
    PVideoTrackView(const PVideoTrackView& other);
};

void registerVideoTrackViewClasses();

} // namespace lumetra
