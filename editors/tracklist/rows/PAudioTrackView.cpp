/*
 * Shows an audio track's events in a row and keeps the row in step with the track device's stereo
 * value. The constructor looks that value up and registers as its dependent, update() turns its
 * notices into a redraw, and the destructor unregisters. Menu messages go through a table of
 * function pointers shared by the rows, and the event image comes from a shared factory pointer,
 * so an installed factory only affects views built afterwards.
 */
#include "editors/tracklist/rows/PAudioTrackView.h"

#include "editors/eventframework/MEventImage.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MTrackEvent.h"
#include "project/tracks/audio/MAudioTrack.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {
constexpr uint32_t kContextMenuMessage = 2005;
constexpr uint32_t kMenuCommandMessage = 1002;

UValue* stereoSwitchOf(MTrackEvent* track)
{
    MTrack* device = track ? track->getTrack() : nullptr;
    if (!device || !device->isA("MAudioTrack"))
        return nullptr;
    return &static_cast<MAudioTrack*>(device)->getStereoValue();
}
} // namespace

PAudioTrackView::AudioEditing& PAudioTrackView::audioEditing()
{
    static AudioEditing editing;
    return editing;
}

namespace {
PAudioTrackView::EventImageFactory& eventImageFactory()
{
    static PAudioTrackView::EventImageFactory factory = nullptr;
    return factory;
}
} // namespace

void PAudioTrackView::setEventImageFactory(EventImageFactory factory) { eventImageFactory() = factory; }

MEventImage* PAudioTrackView::makeEventImage(MTimeView* viewer)
{
    return eventImageFactory() ? eventImageFactory()(viewer) : new MEventImage(viewer);
}

PAudioTrackView::PAudioTrackView(MTrackEvent* track, MEditContext* context) : PTrackView(track, context)
{
    setViewerFlag(kOverlapMode, true);
    ownedObjects();
    stereo_ = stereoSwitchOf(track);
    if (stereo_)
        stereo_->addDependent(this);
    setEventImage(makeEventImage(this));
}

PAudioTrackView::~PAudioTrackView()
{
    // Undoes the constructor's addDependent(), so the value does not go on notifying a destroyed
    // view.
    if (stereo_)
        stereo_->removeDependent(this);
}

void PAudioTrackView::update(CmObject* sender, int32_t hint)
{
    // A notice from the stereo value ends here even while the row is hidden; other senders go to
    // the base class.
    if (sender && sender == stereo_) {
        if (isInWindow() && isShown()) {
            URect all;
            getLocalRect(all);
            update(all);
        }
        return;
    }
    PTrackView::update(sender, hint);
}

bool PAudioTrackView::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    AudioEditing& editing = audioEditing();
    // The menu builder's result is ignored and the base class still gets the message; a command
    // stops here only on a nonzero answer.
    if (message->getID() == kContextMenuMessage && editing.buildContextMenu)
        editing.buildContextMenu(this, message);
    else if (message->getID() == kMenuCommandMessage && editing.handleCommand && editing.handleCommand(this, message))
        return true; // the audio editing's own item: the row has nothing more to do with it
    return PTrackView::handleMessage(message);
}

CmObject* PAudioTrackView::create(CmObject* track, CmObject* context)
{
    if (!track || !track->isA("MTrackEvent") || !context || !context->isA("MEditContext"))
        return nullptr;
    return new PAudioTrackView(static_cast<MTrackEvent*>(track), static_cast<MEditContext*>(context));
}

} // namespace lumetra
