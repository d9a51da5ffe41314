/*
 * Keeps an ordered list of retained edit contexts, with the current one in front, and works out
 * which context an event belongs to. Adding, removing and reordering change the list first and
 * then call contextsChanged, so an override sees the new state; construction and destruction make
 * no such call. The operations look-up and the candidate collection both build on findContext. The
 * event walk takes its accessors from newEventAccessor, where a derived class can narrow them
 * through prepareAccessor.
 */
#include "editors/eventframework/MEditContextHolder.h"

#include <algorithm>
#include <memory>

#include "editors/eventframework/MTimeEditController.h"
#include "foundation/containers/CmContainer.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEditCandidateList.h"
#include "model/MEvent.h"
#include "model/MEventOperations.h"

namespace lumetra {

// The letters are 0x50, 0x4E, 0x6F and 0x64, which with the first in the lowest byte give
// 0x646F4E50. The build stops if the constant and eventAttributeId ever disagree.
static_assert(MEditContextHolder::kNodeAttribute == eventAttributeId("PNod"));

namespace {

bool nodeHolds(MDataNode* node, const MEvent* event)
{
    // Comes straight from the node, not through newEventAccessor, so a derived class's narrowing
    // plays no part in the answer.
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return false;
    const bool found = accessor->contains(const_cast<MEvent*>(event));
    accessor->release();
    return found;
}

} // namespace

MEditContextHolder::MEditContextHolder(MEditContext* context)
{
    if (context) {
        context->retain();
        contexts_.push_back(context);
    }
}

MEditContextHolder::MEditContextHolder(const CmContainer& contexts)
{
    std::unique_ptr<CmIterator> it(contexts.newIterator());
    // Objects that are no edit contexts are passed over, and so are repeats: a context listed
    // twice would also be retained twice.
    while (it && !it->isDone())
        if (auto* context = dynamic_cast<MEditContext*>(it->next()); context && !hasContext(context)) {
            context->retain();
            contexts_.push_back(context);
        }
}

MEditContextHolder::MEditContextHolder(const MEditContextHolder& other)
{
    // Each holder takes references of its own, so either one can be destroyed first.
    for (MEditContext* context : other.contexts_) {
        context->retain();
        contexts_.push_back(context);
    }
}

MEditContextHolder::~MEditContextHolder()
{
    for (MEditContext* context : contexts_)
        context->release();
}

MRoot* MEditContextHolder::currentRoot() const
{
    MEditContext* context = currentContext();
    return context ? context->getRoot() : nullptr;
}

MEditContext* MEditContextHolder::contextAt(int32_t index) const
{
    return index >= 0 && index < countContexts() ? contexts_[size_t(index)] : nullptr;
}

bool MEditContextHolder::hasContext(const MEditContext* context) const
{
    return std::find(contexts_.begin(), contexts_.end(), context) != contexts_.end();
}

bool MEditContextHolder::addContext(MEditContext* context)
{
    if (!context || hasContext(context))
        return false;
    context->retain();
    contexts_.push_back(context);
    contextsChanged();
    return true;
}

bool MEditContextHolder::removeContext(MEditContext* context)
{
    auto it = std::find(contexts_.begin(), contexts_.end(), context);
    if (it == contexts_.end())
        return false;
    contexts_.erase(it);
    contextsChanged();
    // Released last, because this may be the final reference and contextsChanged must still run
    // with the context alive.
    context->release();
    return true;
}

void MEditContextHolder::removeAllContexts()
{
    // The list is already empty when contextsChanged runs, while the contexts themselves still
    // live in the local vector. A release that calls back into the holder cannot disturb the loop
    // either.
    std::vector<MEditContext*> gone;
    gone.swap(contexts_);
    contextsChanged();
    for (MEditContext* context : gone)
        context->release();
}

void MEditContextHolder::activateContext(MEditContext* context, bool active, bool notify)
{
    if (context && notify)
        context->changed(active ? kActivatedHint : kDeactivatedHint);
}

bool MEditContextHolder::setCurrentContext(MEditContext* context)
{
    MEditContext* current = currentContext();
    if (context == current)
        return true;
    // The order is: the old context hears it is inactive, the list changes, the new one hears it
    // is active. With A, B, C listed, choosing C gives C, A, B; the others keep their order.
    if (current)
        activateContext(current, false, true);
    // The list keeps its reference while the context changes places.
    if (auto it = std::find(contexts_.begin(), contexts_.end(), context); context && it != contexts_.end()) {
        contexts_.erase(it);
        contexts_.insert(contexts_.begin(), context);
        contextsChanged();
    }
    if (context)
        activateContext(context, true, true);
    return true;
}

MEditContext* MEditContextHolder::findContext(const MEvent* event) const
{
    // With a single context nothing is compared: it is the answer even for an event its node does
    // not hold.
    if (contexts_.size() < 2 || !event)
        return currentContext();
    if (const MDataNode* node = event->getParentNode()) {
        for (MEditContext* context : contexts_)
            if (context->getNode() == node)
                return context;
        // A parent node settles the matter. When no context shows that node the answer is none,
        // and neither the attribute nor the search is tried.
        return nullptr;
    }
    // The attribute's node may be gone already: it is compared, never followed.
    if (const void* named = event->getAttributes().getObject(kNodeAttribute)) {
        for (MEditContext* context : contexts_)
            if (static_cast<const void*>(context->getNode()) == named)
                return context;
        return nullptr;
    }
    // The last resort opens an accessor on one node after another, so the cheap pointer
    // comparisons come first.
    for (MEditContext* context : contexts_)
        if (nodeHolds(context->getNode(), event))
            return context;
    return nullptr;
}

MEditContext* MEditContextHolder::contextOf(CmObject* object) const
{
    if (auto* event = dynamic_cast<MEvent*>(object))
        return findContext(event);
    // Only events can be told apart by node; with two or more contexts another kind of object
    // belongs to none.
    return contexts_.size() < 2 || !object ? currentContext() : nullptr;
}

MAccessor* MEditContextHolder::newEventAccessor(int32_t flags, MEditContext* context)
{
    if (!context)
        context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    MAccessor* accessor = node ? node->createAccessor(flags) : nullptr;
    if (accessor)
        prepareAccessor(accessor, context);
    return accessor;
}

MEventOperations* MEditContextHolder::getEventOperations(const MEvent* event) const
{
    MEditContext* context = event ? findContext(event) : currentContext();
    return context ? context->getEventOperations() : nullptr;
}

bool MEditContextHolder::forEachEvent(EventCallback callback, void* data)
{
    if (!callback)
        return false;
    std::vector<const MDataNode*> visited;
    // A callback may change the list (a context closing with its part): walk a copy.
    std::vector<MEditContext*> contexts = contexts_;
    for (MEditContext* context : contexts)
        context->retain();
    bool going = true;
    for (MEditContext* context : contexts) {
        if (!going)
            break;
        const MDataNode* node = context->getNode();
        if (!node || std::find(visited.begin(), visited.end(), node) != visited.end())
            continue;
        // Contexts can share a node. With A and B on one node and C on another, the shared events
        // are reported once, together with A, because it comes first in the list.
        visited.push_back(node);
        MAccessor* accessor = newEventAccessor(MAccessor::kRead, context);
        if (!accessor)
            continue;
        while (going)
            if (MEvent* event = accessor->next())
                going = callback(event, context, data);
            else
                break;
        accessor->release();
    }
    // Reached after an early end as well, so each reference taken above is given back.
    for (MEditContext* context : contexts)
        context->release();
    return going;
}

bool MEditContextHolder::copyEvents(MEventOperations* operations, const CmContainer& source, CmContainer& target,
                                    int32_t mode)
{
    return operations && operations->copyEvents(currentRoot(), source, target, mode);
}

bool MEditContextHolder::isLinkEditors() { return MTimeEditController::isLinkEditors(); }

bool MEditContextHolder::collectEditCandidates(MEditCandidateList& list, const CmContainer& objects) const
{
    std::unique_ptr<CmIterator> it(objects.newIterator());
    while (it && !it->isDone()) {
        CmObject* object = it->next();
        // Null is sorted out here because contextOf would answer it with the current context and
        // put a null object into the list.
        if (MEditContext* context = object ? contextOf(object) : nullptr)
            list.add(object, context);
    }
    return !list.isEmpty();
}

} // namespace lumetra
