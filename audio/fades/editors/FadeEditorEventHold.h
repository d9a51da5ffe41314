#pragma once
// What a fade or crossfade dialog holds of the event it edits: the event and its context
// retained, and the context's data node followed, so that the dialog hears of edits and of
// the event going.

#include "model/MContext.h"
#include "model/MDataNode.h"
#include "project/tracks/audio/MAudioEvent.h"

namespace lumetra::fadeeditors {

inline void holdEvent(CmObject* dialog, MAudioEvent*& event, MContext*& context, MAudioEvent* newEvent,
                      MContext* newContext)
{
    event = newEvent;
    context = newContext;
    if (event)
        event->retain();
    if (context) {
        context->retain();
        if (MDataNode* node = context->getNode())
            node->addDependent(dialog);
    }
}

inline void releaseEvent(CmObject* dialog, MAudioEvent*& event, MContext*& context)
{
    if (context) {
        if (MDataNode* node = context->getNode())
            node->removeDependent(dialog);
        context->release();
        context = nullptr;
    }
    if (event) {
        event->release();
        event = nullptr;
    }
}

} // namespace lumetra::fadeeditors
