/*
 * Two hooks that run along with the drag of an audio event. One auditions the clip at the moved
 * edge: its constructor picks up the studio's previewer, and the steps of the drag start, move and
 * stop it, or do nothing if there is none. The other sends the project time of the event's sync
 * point to the transport display and remembers it, so an unchanged time is not sent again.
 * Previewer and context are retained, by copies too, while the events are plain pointers that must
 * stay alive as long as steps arrive.
 */
#include "audio/editing/eventimage/PAudioEventHooks.h"

#include "audio/clips/PAudioClip.h"
#include "devices/core/PStudio.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "model/PPreviewer.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "transport/TTime.h"

#include <cmath>

namespace lumetra {

// An object of that name that is not a previewer also gives null, so callers need one test only.
PPreviewer* findAudioPreviewer()
{
    PStudio* studio = PStudio::getStudio();
    return studio ? dynamic_cast<PPreviewer*>(studio->lookupByName("PAudioClip")) : nullptr;
}

// --- PAuditionHook
// --------------------------------------------------------------------------

PAuditionHook::PAuditionHook(MContext*, MEvent* event, bool atEnd) : atEnd_(atEnd)
{
    event_ = dynamic_cast<MAudioEvent*>(event);
    PAudioClip* clip = event_ ? event_->getClip() : nullptr;
    // A clip whose file is not there is not auditioned.
    if (!clip || clip->getFileStatus() != PAudioClip::kStatusPresent)
        return;
    previewer_ = findAudioPreviewer();
    if (previewer_)
        previewer_->retain();
}

PAuditionHook::PAuditionHook(const PAuditionHook& other)
    : GManipulationHook(other), event_(other.event_), previewer_(other.previewer_), atEnd_(other.atEnd_)
{
    if (previewer_)
        previewer_->retain();
}

PAuditionHook::~PAuditionHook() { dropPreviewer(); }

void PAuditionHook::dropPreviewer()
{
    if (previewer_)
        previewer_->release();
    previewer_ = nullptr;
}

// A position in the clip: offset 1000 and length 500 give 1000 for the start edge and 1500 for the
// end edge.
double PAuditionHook::edgeFrames() const { return event_->getOffset() + (atEnd_ ? event_->getLength() : 0.0); }

void PAuditionHook::onStep(GManipulator* manipulator, const UPoint&)
{
    // A previewer is held only together with an event that has a clip, so this test covers event_
    // in the cases below as well.
    if (!previewer_ || !manipulator)
        return;
    switch (manipulator->getState()) {
    case GManipulator::kStarting: {
        // Rounded down and held within the range of int32_t, because converting a double outside
        // it is undefined.
        const double frames = std::floor(edgeFrames());
        // If playing is refused, the previewer is dropped and the later steps of the drag do
        // nothing.
        if (!previewer_->playClip(event_->getClip(), int32_t(std::clamp(frames, 0.0, 2147483647.0)), 0, this))
            dropPreviewer();
        break;
    }
    case GManipulator::kDragging: previewer_->setPosition(edgeFrames()); break;
    case GManipulator::kEnding: previewer_->stop(); break;
    default: break;
    }
}

// --- PAESlipEditModeHook
// ----------------------------------------------------------------------

PAESlipEditModeHook::PAESlipEditModeHook(MAudioEvent* event, MContext* context, double lastShown)
    : event_(event), context_(context), lastShown_(lastShown)
{
    if (context_)
        context_->retain();
}

PAESlipEditModeHook::PAESlipEditModeHook(const PAESlipEditModeHook& other)
    : GManipulationHook(other), event_(other.event_), context_(other.context_), lastShown_(other.lastShown_)
{
    if (context_)
        context_->retain();
}

PAESlipEditModeHook::~PAESlipEditModeHook()
{
    if (context_)
        context_->release();
}

void PAESlipEditModeHook::onStep(GManipulator*, const UPoint&)
{
    if (!event_ || !context_)
        return;
    // The sync point lies where the slipped content puts it, from the event's
    // start.
    const double t = context_->eventPositionToGlobal(event_, event_->getSnapPoint());
    if (t == lastShown_)
        return;
    if (MTransportDeviceHook* device = MModelServices::instance().transportDevice)
        device->setDisplayedPosition(TTime(gSecondsDomain, t));
    // Kept even when there is no device, so one that appears later hears only of the next change.
    lastShown_ = t;
}

void registerAudioEventHookClasses()
{
    registerClass<PAESlipEditModeHook>(GManipulationHook::classRecord(), &createDefaultInstance<PAESlipEditModeHook>);
}

} // namespace lumetra
