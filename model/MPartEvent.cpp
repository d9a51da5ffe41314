/*
 * Copies, splits and glues parts, and supplies the accessors to their content. Gluing makes a new
 * part from a copy of the earlier one, trims its content at that part's end and adds copies of the
 * later part's events at their global times; the two source parts are not removed here. Opening a
 * part node for writing first notifies the tracks of parts that are recording.
 */
#include "model/MPartEvent.h"

#include "foundation/containers/CmLinkedList.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MEventOperations.h"
#include "model/MTrackEvent.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace lumetra {

// ---- MPartEvent

MPartEvent::MPartEvent(const MPartEvent& other) : MEvent(other), start_(other.start_), length_(other.length_)
{
    // The copy uses the same node as its source, so an edit to the content of one shows in the
    // other until one is given its own.
    setNode(other.node_);
}

MPartEvent::~MPartEvent() { setNode(nullptr); }

bool MPartEvent::split(const MContext& context, double position, MEvent*& left, MEvent*& right)
{
    return splitWithContent(context, position, true, left, right);
}

MEvent* MPartEvent::glue(const MContext& context, MEvent* other)
{
    // The class names must be equal, so a part does not glue with one of a derived class. Both
    // need content.
    if (!other || std::strcmp(other->getClassName(), getClassName()) != 0 || !getNode() || !other->getNode())
        return nullptr;
    MEvent* first = this;
    MEvent* second = other;
    if (context.eventStartToGlobal(other) < context.eventStartToGlobal(this))
        std::swap(first, second);
    const double firstEnd = context.eventEndToGlobal(first);
    const double secondStart = context.eventStartToGlobal(second);
    // The later part may end inside the earlier one: 0–10 with 4–8 still ends at 10.
    const double end = std::max(firstEnd, context.eventEndToGlobal(second));
    MEvent* track = context.getTrackEvent();
    const bool noClip = track && track->isTrackEvent() &&
                        (static_cast<MTrackEvent*>(track)->getTrackFlags() & MTrackEvent::kNoClip) != 0;

    MEvent* glued = first->copy(0);
    if (!glued)
        return nullptr;
    context.setEventEndFromGlobal(glued, end);
    MDataNode* node = glued->getNode();
    if (!node)
        return glued;
    // A kind whose copy shares the content would otherwise trim the first part's own
    // events: the glued part gets content of its own.
    if (node == first->getNode()) {
        auto* own = static_cast<MDataNode*>(node->clone());
        if (!own) {
            glued->release();
            return nullptr;
        }
        glued->setNode(own);
        own->release();
        node = own;
    }
    MRoot* root = getRoot();
    // The content is edited while detached from the root. Any exit added below must first set the
    // root again, as the last step does.
    node->setRoot(nullptr);
    const MContext gluedFrame(context, glued);

    if (MAccessor* accessor = node->createAccessor(MDataNode::kUnlocked)) {
        while (MEvent* event = accessor->next()) {
            const double start = gluedFrame.eventStartToGlobal(event);
            // The tolerance also drops events that start a hair before the seam. Removing only
            // unlinks the event, so its reference is released separately.
            if (start > firstEnd || std::fabs(start - firstEnd) < kGlueEndTolerance) {
                accessor->remove(event);
                event->release();
            } else if (!noClip && gluedFrame.eventEndToGlobal(event) > firstEnd) {
                // With the seam at 10, an event from 8 to 12 is cut to end at 10, unless the track
                // has kNoClip.
                gluedFrame.setEventEndFromGlobal(event, firstEnd);
            }
        }
        accessor->release();
    }

    const MContext secondFrame(context, second);
    CmLinkedList collected;
    std::vector<double> starts;
    if (MAccessor* accessor = second->getNode()->createAccessor(MDataNode::kRead)) {
        while (MEvent* event = accessor->next()) {
            const double start = secondFrame.eventStartToGlobal(event);
            // Events before the later part's start are hidden in it and stay out. Starts are kept
            // as global times because the glued part has another local frame.
            if (start >= secondStart || std::fabs(start - secondStart) < kGlueStartTolerance) {
                collected.addLast(event);
                starts.push_back(start);
            }
        }
        accessor->release();
    }
    CmLinkedList copies;
    // Copies are matched to the noted starts by index, so they must come in the order collected. A
    // surplus copy lands at the later part's start.
    if (!collected.isEmpty() && getOperations()->copyEvents(context.getRoot(), collected, copies, 0)) {
        CmIterator* it = copies.newIterator();
        size_t index = 0;
        while (CmObject* object = it->next()) {
            auto* copy = static_cast<MEvent*>(object);
            // The start is set before adding, so the node receives the event at its final
            // position. A copy the node refuses is released.
            gluedFrame.setEventStartFromGlobal(copy, index < starts.size() ? starts[index] : secondStart);
            ++index;
            if (!node->addEvent(copy))
                copy->release();
        }
        delete it;
    }
    node->didChange();
    node->setRoot(root);
    return glued;
}

// ---- MPartNode

MAccessor* MPartNode::createAccessor(int32_t mode)
{
    // Other modes notify nobody.
    if (mode == kWrite) {
        // A recording track hears of the edit before it happens; the users are taken
        // first, as a track's answer may change them.
        const std::vector<MEvent*> users = getUserEvents();
        for (MEvent* user : users) {
            if (!user->isPartEvent() || !user->isRecording())
                continue;
            MDataNode* parent = user->getParentNode();
            // The track is found as the first user of the node that holds the part; a part without
            // a parent node is skipped.
            MEvent* track = parent ? parent->getFirstUserEvent() : nullptr;
            if (track && track->isTrackEvent()) {
                auto* message = new FMessage("WriteAccessInRecord");
                track->handleMessage(message);
                message->release();
            }
        }
    }
    return new MPartAccessor(this, mode);
}

void registerPartClasses()
{
    // Each class is registered against the record of its direct base.
    registerClass<MPartEvent>(MEvent::classRecord(), &createDefaultInstance<MPartEvent>);
    registerClass<MPartNode>(MListNode::classRecord(), &createDefaultInstance<MPartNode>);
    registerClass<MPartAccessor>(MListAccessor::classRecord(), &createDefaultInstance<MPartAccessor>);
}

} // namespace lumetra
