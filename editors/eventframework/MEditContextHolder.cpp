#include "editors/eventframework/MEditContextHolder.h"

#include <algorithm>

#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MDataNode.h"
#include "model/MEvent.h"

namespace lumetra {

namespace {
constexpr uint32_t kNodeAttribute = 0x504E6F64; // 'PNod'

bool nodeHolds(MDataNode* node, const MEvent* event)
{
    MAccessor* accessor = node ? node->createAccessor(MAccessor::kRead) : nullptr;
    if (!accessor)
        return false;
    const bool found = accessor->contains(const_cast<MEvent*>(event));
    accessor->release();
    return found;
}
} // namespace

MEditContextHolder::MEditContextHolder(const MEditContextHolder& other)
{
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
    context->release();
    return true;
}

void MEditContextHolder::removeAllContexts()
{
    std::vector<MEditContext*> gone;
    gone.swap(contexts_);
    contextsChanged();
    for (MEditContext* context : gone)
        context->release();
}

bool MEditContextHolder::setCurrent(MEditContext* context)
{
    if (!context)
        return false;
    auto it = std::find(contexts_.begin(), contexts_.end(), context);
    if (it == contexts_.begin())
        return true;
    if (it != contexts_.end())
        contexts_.erase(it);
    else
        context->retain();
    contexts_.insert(contexts_.begin(), context);
    contextsChanged();
    return true;
}

MEditContext* MEditContextHolder::findContext(const MEvent* event) const
{
    if (contexts_.size() < 2 || !event)
        return currentContext();
    if (const MDataNode* node = event->getParentNode()) {
        for (MEditContext* context : contexts_)
            if (context->getNode() == node)
                return context;
        return nullptr;
    }
    // The attribute's node may be gone already: it is compared, never followed.
    if (const void* named = event->getAttributes().getObject(kNodeAttribute)) {
        for (MEditContext* context : contexts_)
            if (static_cast<const void*>(context->getNode()) == named)
                return context;
    }
    for (MEditContext* context : contexts_)
        if (nodeHolds(context->getNode(), event))
            return context;
    return nullptr;
}

MAccessor* MEditContextHolder::createEventIterator(int32_t mode, MEditContext* context)
{
    if (!context)
        context = currentContext();
    MDataNode* node = context ? context->getNode() : nullptr;
    MAccessor* accessor = node ? node->createAccessor(mode) : nullptr;
    if (accessor)
        setUpAccessor(accessor);
    return accessor;
}

MEventOperations* MEditContextHolder::findEventOperations(const MEvent* event) const
{
    MEditContext* context = findContext(event);
    if (!context)
        context = currentContext();
    return context ? context->getEventOperations() : nullptr;
}

} // namespace lumetra
