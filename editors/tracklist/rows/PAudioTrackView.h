#pragma once
// The event area of an audio track's row: a track view whose audio events overlap, drawn
// through an audio event image, that redraws when the track switches between mono and
// stereo and lets the audio editing add its items and commands to the row's menu.

#include "editors/tracklist/PTrackView.h"

namespace lumetra {

class MEventImage;
class MTimeView;

class FMessage;
class UValue;

class PAudioTrackView : public PTrackView {
    LUMETRA_DECLARE_CLASS(PAudioTrackView, PTrackView)
public:
    // What the audio editing adds to a track view's context menu (2005) and handles of its
    // menu commands (1002); each answers like a message handler. None installed: nothing.
    struct AudioEditing {
        int32_t (*buildContextMenu)(PAudioTrackView* view, FMessage* message) = nullptr;
        int32_t (*handleCommand)(PAudioTrackView* view, FMessage* message) = nullptr;
    };
    static AudioEditing& audioEditing();
    // Makes the rows' event image once the audio editing installed one; else the base image.
    using EventImageFactory = MEventImage* (*)(MTimeView* viewer);
    static void setEventImageFactory(EventImageFactory factory);
    // The installed audio event image for `viewer` (a row, or another view of audio events).
    static MEventImage* makeEventImage(MTimeView* viewer);

    // The class factory's view: no track, no context.
    PAudioTrackView() : PAudioTrackView(nullptr, nullptr) {}
    // A dependent of the track's stereo switch when its track device has one.
    PAudioTrackView(MTrackEvent* track, MEditContext* context);
    ~PAudioTrackView() override;

    UValue* getStereoSwitch() const { return stereo_; }

    using PTrackView::update;
    // The stereo switch redraws the row at once while it is shown in a window.
    void update(CmObject* sender, int32_t hint) override;
    bool handleMessage(FMessage* message) override;

    static CmObject* create(CmObject* track, CmObject* context);

private:
    UValue* stereo_ = nullptr; // the track device's, not retained
};

} // namespace lumetra
