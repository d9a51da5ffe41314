/*
 * Keeps the list of open roots, switches the active one and stores the context pair that the
 * players follow. A root enters through addRoot or activateRoot, which both move it to the front,
 * and leaves through removeRoot or, when it is destroyed, through rootDestroyed. The switch to
 * another active root and the swap of the play pair both run between gTransport().lock() and
 * unlock(). Pool queries gather a fresh list with collectPools and search that. The hooks in
 * MModelServices are optional, so they are tested for null before use.
 */
#include "model/MProject.h"

#include "foundation/object/FClass.h"
#include "model/MContext.h"
#include "model/MEvent.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "transport/TGTransport.h"

#include <algorithm>

namespace lumetra {

namespace {

MProject*& theProject()
{
    static MProject* project = nullptr;
    return project;
}

// Removes every occurrence of the value and keeps the order of the rest; a value that is not
// listed changes nothing.
template <class T>
void eraseValue(std::vector<T*>& list, const T* value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

} // namespace

MModelServices& MModelServices::instance()
{
    static auto* services = new MModelServices;
    return *services;
}

// Assigns over the one object, so references obtained from instance() earlier stay valid.
void MModelServices::resetForTesting() { instance() = MModelServices(); }

MProject::MProject() : MListNode(nullptr, true) {}

MProject::~MProject() { clear(); }

MProject& MProject::instance()
{
    MProject*& project = theProject();
    if (!project)
        project = new MProject;
    return *project;
}

void MProject::resetForTesting() { instance().clear(); }

void MProject::clear()
{
    roots_.clear();
    pools_.clear();
    removalListeners_.clear();
    activeRoot_ = nullptr;
    // Goes through the setter because the stored pair is retained and has to be released.
    setPlayContext(nullptr, nullptr);
}

MRoot* MProject::getRootAt(int32_t index) const
{
    return index >= 0 && index < getRootCount() ? roots_[size_t(index)] : nullptr;
}

void MProject::addRoot(MRoot* root)
{
    if (!root)
        return;
    // Taken before the insertion: adding a root that is already listed moves it to the front
    // without announcing an open project again.
    const bool wasEmpty = roots_.empty();
    eraseValue(roots_, root);
    roots_.insert(roots_.begin(), root);
    if (wasEmpty) {
        if (MWindowManagerHook* windows = MModelServices::instance().windowManager)
            windows->setProjectOpen(true);
    }
}

bool MProject::removeRoot(MRoot* root)
{
    // A copy, so a listener may unregister itself during the call. The root is still listed and
    // may still be active while the listeners run.
    const std::vector<MRootRemovalListener*> listeners = removalListeners_;
    for (MRootRemovalListener* listener : listeners)
        listener->rootRemoved(root);
    // eraseValue does not tell whether it found the root, and removing an unlisted root from an
    // empty list must not announce a closed project.
    const bool listed = std::find(roots_.begin(), roots_.end(), root) != roots_.end();
    eraseValue(roots_, root);
    if (root && root == activeRoot_) {
        MStudioHook* studio = MModelServices::instance().studio;
        if (studio)
            studio->suspendDevices();
        // Comes before deactivate(), which asks isClosing() whether to flush the deferred changes.
        root->markClosing();
        {
            gTransport().lock();
            root->deactivate();
            activeRoot_ = nullptr;
            gTransport().unlock();
        }
        if (studio)
            studio->resumeDevices();
    }
    if (listed && roots_.empty()) {
        if (MWindowManagerHook* windows = MModelServices::instance().windowManager)
            windows->setProjectOpen(false);
    }
    return true;
}

void MProject::rootDestroyed(MRoot* root)
{
    // Reads the slot directly, since instance() would make a project. Neither the listeners nor
    // deactivate() are called here: the root is already in its destructor.
    MProject* project = theProject();
    if (!project || !root)
        return;
    eraseValue(project->roots_, root);
    if (project->activeRoot_ == root)
        project->activeRoot_ = nullptr;
}

bool MProject::activateRoot(MRoot* root)
{
    if (!root)
        return false;
    if (root == activeRoot_)
        return true;
    gTransport().lock();
    // The old root goes first: its deactivate() sets the transport's maps to null, which would
    // wipe the new root's maps if it ran after activate().
    if (activeRoot_)
        activeRoot_->deactivate();
    eraseValue(roots_, root);
    roots_.insert(roots_.begin(), root);
    // Set before root->activate(), because MRoot::isActiveRoot() compares against this slot.
    activeRoot_ = root;
    MStudioHook* studio = MModelServices::instance().studio;
    if (studio)
        studio->activeProjectChanged(this);
    root->activate();
    if (studio)
        studio->synchronizeProjectDevices();
    gTransport().unlock();
    return true;
}

void MProject::addPool(PPool* pool)
{
    if (pool)
        pools_.push_back(pool);
}

void MProject::removePool(PPool* pool) { eraseValue(pools_, pool); }

void MProject::collectPools(std::vector<PPool*>& pools) const
{
    pools.insert(pools.end(), pools_.begin(), pools_.end());
    for (MRoot* root : roots_) {
        if (PPool* pool = root->getPool())
            pools.push_back(pool);
    }
}

bool MProject::isPathInPools(const FPath* path) const
{
    std::vector<PPool*> pools;
    collectPools(pools);
    return path && std::any_of(pools.begin(), pools.end(), [&](PPool* pool) { return pool && pool->usesFile(path); });
}

bool MProject::poolContains(const CmObject* object) const
{
    std::vector<PPool*> pools;
    collectPools(pools);
    for (PPool* pool : pools) {
        if (pool->findMedia(object))
            return true;
    }
    return false;
}

PPool* MProject::findPoolByID(int32_t id) const
{
    std::vector<PPool*> pools;
    collectPools(pools);
    for (PPool* pool : pools) {
        if (pool->getID() == id)
            return pool;
    }
    return nullptr;
}

void MProject::addRemovalListener(MRootRemovalListener* listener)
{
    if (listener)
        removalListeners_.push_back(listener);
}

void MProject::removeRemovalListener(MRootRemovalListener* listener) { eraseValue(removalListeners_, listener); }

bool MProject::setPlayContext(MContext* context, MEvent* event)
{
    if (context == playContext_ && event == playEvent_)
        return false;
    // The new pair is retained before the old one is released. When just the event changes, the
    // shared context's count goes up by one and down again and cannot touch zero in between.
    if (context)
        context->retain();
    if (event)
        event->retain();
    MContext* oldContext;
    MEvent* oldEvent;
    {
        // The players read the pair on the timer thread under the tick lock.
        gTransport().lock();
        oldContext = playContext_;
        oldEvent = playEvent_;
        playContext_ = context;
        playEvent_ = event;
        gTransport().unlock();
    }
    // A last release may destroy the object, so it waits until the transport's lock has been given
    // back.
    if (oldContext)
        oldContext->release();
    if (oldEvent)
        oldEvent->release();
    return true;
}

bool MProject::getPlayContext(MContext*& context, MEvent*& event) const
{
    // The pointers are handed out without a retain, so a caller that keeps them has to take its
    // own references.
    context = playContext_;
    event = playEvent_;
    return context && event;
}

void registerProjectClasses()
{
    registerClass<MProject>(MListNode::classRecord(), nullptr);
}

} // namespace lumetra
