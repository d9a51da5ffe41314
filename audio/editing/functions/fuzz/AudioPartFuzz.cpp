// Untrusted bytes as a stored audio part, the way a project from someone else reaches one:
// an object archive read with the audio tracks' classes allowed only. Whatever was read is
// placed in a node, asked for the event at a few positions, copied in every mode, glued
// with a copy of itself, and written again by the shared frame.
#include "audio/editing/functions/FunctionsRegistration.h"
#include "audio/editing/MAudioPartEvent.h"
#include "model/MContext.h"
#include "model/MListNode.h"
#include "model/fuzz/MapFuzzSupport.h"
#include "project/tracks/audio/MAudioEvent.h"

namespace {

using namespace lumetra;

void exercise(MAudioPartEvent* part)
{
    auto* node = new MListNode("fuzz");
    // The node takes over the caller's reference and hands it back when it lets go.
    const bool placed = node->addEvent(part);
    const MContext context(nullptr, node);
    for (double t : fuzz::kProbes)
        (void)part->findEventAt(context, t);
    (void)part->findEventAt(context, context.eventStartToGlobal(part));
    for (int32_t mode = 0; mode < 3; ++mode) {
        if (MEvent* copy = part->copy(mode)) {
            if (MEvent* glued = part->glue(context, copy))
                glued->release();
            copy->release();
        }
    }
    if (placed)
        node->removeEvent(part);
    node->release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (registerAudioEditingFunctions(), true);
    (void)registered;
    return fuzz::readRoot(data, size, "MAudioPartEvent", MAudioEvent::archiveClasses(), [](CmObject* object) {
        if (auto* part = dynamic_cast<MAudioPartEvent*>(object))
            exercise(part);
    });
}
