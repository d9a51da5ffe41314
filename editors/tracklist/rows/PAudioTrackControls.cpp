/*
 * Shows a track's muted state as the background of its control panel and lets the context menu
 * switch it. A muted track has a plain brush and its skin bitmap set aside in stored_; enabling
 * puts the bitmap back. The menu message adds one item according to the current state, and the
 * command message that follows calls disable or enable. The startup function registers the
 * factories for the audio track's row view and controls.
 */
#include "editors/tracklist/rows/PAudioTrackControls.h"

#include "editors/tracklist/rows/PAudioTrackView.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/misc/FComponentManager.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "model/MTrackEvent.h"
#include "project/model/PTrackList.h"
#include "ui/draw/UBitmap.h"
#include "ui/windows/UContextMenu.h"

namespace lumetra {

PAudioTrackControls::PAudioTrackControls(MTrackEvent* track, UView* templateView)
    : PTrackControls(templateView), track_(track)
{
    // The panel must match a track that is already muted when the row is made. The bitmap is
    // retained before the view lets go of it, and that reference is released in the destructor.
    if (track_ && track_->isMuted()) {
        if (UBitmap* bitmap = getBackgroundBitmap()) {
            bitmap->retain();
            stored_ = bitmap;
            setBackgroundBitmap(nullptr);
        }
        setBackgroundBrush(UBrush(UColor(kDisabledRGB)));
    } else {
        setBackgroundBrush(UBrush(UColor(kEnabledRGB)));
    }
}

PAudioTrackControls::~PAudioTrackControls()
{
    if (stored_)
        stored_->release();
}

MTrackEvent* PAudioTrackControls::track() const
{
    // Prefers the track the base class reports and falls back to the one given at construction.
    MTrackEvent* track = getTrackEvent();
    return track ? track : track_;
}

void PAudioTrackControls::disable()
{
    if (MTrackEvent* shown = track())
        shown->setMuted(true);
    if (UBitmap* bitmap = getBackgroundBitmap()) {
        // After an enable, stored_ can be this very bitmap. Retaining before releasing keeps its
        // count from reaching zero in between.
        bitmap->retain();
        if (stored_)
            stored_->release();
        stored_ = bitmap;
        setBackgroundBitmap(nullptr);
    }
    setBackgroundBrush(UBrush(UColor(kDisabledRGB)));
    URect all;
    getFrameExtent(all);
    invalidate(all);
}

void PAudioTrackControls::enable()
{
    if (MTrackEvent* shown = track())
        shown->setMuted(false);
    // The set-aside bitmap stays stored, so that a later disable sets it aside again.
    if (stored_)
        setBackgroundBitmap(stored_);
    else
        setBackgroundBrush(UBrush(UColor(kEnabledRGB)));
    URect all;
    getFrameExtent(all);
    invalidate(all);
}

int32_t PAudioTrackControls::answerMessage(FMessage* message)
{
    if (message->getID() == kBuildContextMenu) {
        // The base class fills the menu first, so the track item comes after its entries.
        PTrackControls::answerMessage(message);
        CmObject* menu = message->getObject("ContextMenu");
        if (MTrackEvent* shown = getTrackEvent(); menu && menu->isA("UContextMenu") && shown) {
            auto* context = static_cast<UContextMenu*>(menu);
            if (shown->isMuted())
                context->appendItem(tr("Enable Track"), kEnableTrack, this);
            else
                context->appendItem(tr("Disable Track"), kDisableTrack, this);
        }
        return 2;
    }
    if (message->getID() == kMenuCommand) {
        switch (message->getInt("Tag")) {
        case kDisableTrack:
            disable();
            return 1;
        case kEnableTrack:
            enable();
            return 1;
        // Reported as handled without doing anything, so the base class does not see it; unknown
        // tags do go on to it.
        case kNoCommand:
            return 1;
        default:
            break;
        }
    }
    return PTrackControls::answerMessage(message);
}

CmObject* PAudioTrackControls::create(CmObject* object, CmObject*)
{
    // Gives null for an object that is not a track event, and also when no panel can be made from
    // the template.
    if (!object || !object->isA("MTrackEvent"))
        return nullptr;
    auto* track = static_cast<MTrackEvent*>(object);
    UView* panel = createPanel(track, kTemplateName);
    return panel ? new PAudioTrackControls(track, panel) : nullptr;
}

bool PAudioTrackControls::startup()
{
    FComponentManager::registerViewComponent("MAudioTrackEvent", "Track View", "Audio Track View",
                                             &PAudioTrackView::create);
    FComponentManager::registerViewComponent("MAudioTrackEvent", "Track Control View", "Audio Track Controls",
                                             &PAudioTrackControls::create);
    return true;
}

void registerAudioTrackRowClasses()
{
    registerClass<PAudioTrackView>(PTrackView::classRecord(), &createDefaultInstance<PAudioTrackView>);
    registerClass<PAudioTrackControls>(PTrackControls::classRecord(), &createDefaultInstance<PAudioTrackControls>);
    // The static makes the initializer once, however often this function is called.
    static FInitializer start(&PAudioTrackControls::startup, "PAudioTrackView");
}

} // namespace lumetra
