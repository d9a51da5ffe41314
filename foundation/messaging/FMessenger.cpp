/*
 * Carries messages from any thread to the thread that dispatches, through two queues. post appends
 * to posted_ under the posting lock; dispatch moves those pairs to delivering_ and calls the
 * handlers under the delivery lock alone, so other threads can post meanwhile. Code that needs
 * both locks takes the delivery lock first, and cancelling searches both queues under both. Names,
 * channels and the record of removed receivers share the posting lock.
 */
#include "foundation/messaging/FMessenger.h"

#include "foundation/messaging/FLoopWake.h"

#include "foundation/containers/CmAssociation.h"
#include "foundation/containers/CmBTree.h"
#include "foundation/containers/CmStack.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/object/FClass.h"
#include "foundation/text/CmString.h"

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace lumetra {

// Receivers that removed themselves, with the sequence number of their removal, so that
// the bounded history forgets an address only when its newest removal is the oldest kept.
struct FMessenger::LiveReceivers {
    static constexpr size_t kRemembered = 65536;
    // Address to the number of its newest removal; an address found here counts as dead.
    std::unordered_map<const CmObject*, uint64_t> gone;
    // One record per removal, oldest first. An address may appear several times, or still be here
    // after addLiveReceiver took it out of gone.
    std::deque<std::pair<const CmObject*, uint64_t>> order;
    uint64_t sequence = 0;
};

namespace {

#ifdef NDEBUG
constexpr bool kChecksByDefault = false;
#else
constexpr bool kChecksByDefault = true;
#endif

std::atomic<bool> gMessengerCleared{false};

FMessenger& processMessenger()
{
    // Made once and never deleted, so objects destroyed late in the process can still cancel their
    // pairs through it.
    static FMessenger* const messenger = new FMessenger();
    return *messenger;
}

FMessage* messageOf(const CmAssociation* pair) { return static_cast<FMessage*>(pair->getValue()); }

// The pair retains neither side, so the message is released by hand. The receiver is not touched,
// as it may already be gone.
void releasePair(CmAssociation* pair)
{
    messageOf(pair)->release();
    delete pair;
}

// Takes the receiver's pairs (and with an identifier only those whose message has it)
// out of the queue into `dropped`, keeping the order of the rest. The queue is rebuilt
// only when something matches, so the usual case (nothing waits) allocates nothing.
void collectPairs(CmQueue*& queue, const CmObject* receiver, const uint32_t* identifier,
                  std::vector<CmAssociation*>& dropped)
{
    // Compares the receiver's address without following it.
    auto matches = [&](const CmObject* element) {
        const auto* pair = static_cast<const CmAssociation*>(element);
        return pair->getKey() == receiver && (!identifier || messageOf(pair)->getID() == *identifier);
    };
    if (queue->isEmpty())
        return;
    bool any = false;
    {
        // The block ends the iterator before the queue it walks is emptied and released.
        std::unique_ptr<CmIterator> it(queue->newIterator());
        for (; !it->isDone() && !any; it->next())
            any = matches(it->current());
    }
    if (!any)
        return;
    auto* kept = new CmQueue();
    while (CmObject* element = queue->dequeue()) {
        if (matches(element))
            dropped.push_back(static_cast<CmAssociation*>(element));
        else
            kept->enqueue(element);
    }
    queue->release();
    // The caller's member now points to the new queue. dispatch reads delivering_ afresh for each
    // pair, so a handler's cancel may replace the queue in the middle of a delivery.
    queue = kept;
}

void releaseQueue(CmQueue* queue)
{
    while (CmObject* pair = queue->dequeue())
        releasePair(static_cast<CmAssociation*>(pair));
    queue->release();
}

} // namespace

FMessenger::FMessenger()
    : names_(new CmBTreeDictionary(3)), posted_(new CmQueue()), delivering_(new CmQueue()),
      checks_(kChecksByDefault), live_(new LiveReceivers())
{
}

// Pairs still waiting are dropped without being delivered.
FMessenger::~FMessenger()
{
    if (channels_)
        channels_->release();
    {
        std::unique_ptr<CmIterator> it(names_->newIterator());
        // The keys are the messenger's own references from registerReceiver; the named objects are
        // not retained and so not released.
        for (; !it->isDone(); it->next())
            static_cast<CmAssociation*>(it->current())->getKey()->release();
    }
    names_->release();
    releaseQueue(posted_);
    releaseQueue(delivering_);
    delete live_;
}

FMessenger* FMessenger::getMessenger()
{
    return gMessengerCleared.load(std::memory_order_acquire) ? nullptr : &processMessenger();
}

void FMessenger::clearMessenger() { gMessengerCleared.store(true, std::memory_order_release); }

void FMessenger::restoreMessenger() { gMessengerCleared.store(false, std::memory_order_release); }

void FMessenger::cancelProcessPosted(const CmObject* receiver) { processMessenger().cancelPosted(receiver, nullptr); }

void FMessenger::post(CmObject* receiver, FMessage* message)
{
    if (!message)
        return;
    bool queued = false;
    {
        std::lock_guard posting(postingLock_);
        // Check and enqueue share one hold of the lock. A removeLiveReceiver on another thread
        // therefore either comes first, and the post is refused, or comes later, and its cancel
        // finds the pair.
        if (!checks_.load(std::memory_order_relaxed) || !isDeadReceiver(receiver)) {
            posted_->enqueue(new CmAssociation(receiver, message));
            queued = true;
        }
    }
    // The wake-up and the release below run after the posting lock is let go, since either may run
    // code that posts.
    if (queued) {
        wakeLoop();
        return;
    }
    deadPosts_.fetch_add(1, std::memory_order_relaxed);
    std::fprintf(stderr, "FMessenger: message %u posted to receiver %p after it went away; dropped\n",
                 unsigned(message->getID()), static_cast<const void*>(receiver));
    // post took over the caller's reference, so a refused message is released here, after its
    // identifier was printed.
    message->release();
}

void FMessenger::dispatch()
{
    if (blocked_.load(std::memory_order_relaxed))
        return;
    // Tested after blocked_, so a blocked dispatch does not use up the skip. The pairs stay queued
    // for a later dispatch.
    if (skip_.exchange(false, std::memory_order_relaxed))
        return;
    // Held until the last handler returns: a cancelPosted on another thread waits for the whole
    // delivery, and once it returns no handler called from here is still running on its receiver.
    std::lock_guard delivery(deliveryLock_);
    {
        std::lock_guard posting(postingLock_);
        if (posted_->isEmpty())
            return;
        // Behind whatever an outer dispatch (a handler running a loop step) has not
        // delivered yet.
        if (delivering_->isEmpty())
            std::swap(posted_, delivering_);
        else
            while (CmObject* pair = posted_->dequeue())
                delivering_->enqueue(pair);
    }
    // One pair at a time from the front: a handler may cancel the pairs behind it.
    while (CmObject* element = delivering_->dequeue()) {
        // The pair has left the queue before the call, so a handler that cancels its own receiver
        // does not release the message it is handling.
        auto* pair = static_cast<CmAssociation*>(element);
        if (CmObject* receiver = pair->getKey())
            receiver->handleMessage(messageOf(pair));
        releasePair(pair);
    }
}

// Pairs already moved to delivering_ do not count. The delivery lock makes a call from another
// thread wait for a running dispatch.
bool FMessenger::isPosted(const CmObject* receiver)
{
    std::lock_guard delivery(deliveryLock_);
    std::lock_guard posting(postingLock_);
    std::unique_ptr<CmIterator> it(posted_->newIterator());
    for (; !it->isDone(); it->next())
        if (static_cast<CmAssociation*>(it->current())->getKey() == receiver)
            return true;
    return false;
}

void FMessenger::cancelPosted(const CmObject* receiver, const FMessage* message)
{
    std::vector<CmAssociation*> dropped;
    {
        // The given message may be one of those dropped: its identifier is read first.
        const uint32_t identifier = message ? message->getID() : 0;
        std::lock_guard delivery(deliveryLock_);
        std::lock_guard posting(postingLock_);
        collectPairs(posted_, receiver, message ? &identifier : nullptr, dropped);
        collectPairs(delivering_, receiver, message ? &identifier : nullptr, dropped);
    }
    // Outside the locks: a message's attributes may release objects that post or cancel.
    for (CmAssociation* pair : dropped)
        releasePair(pair);
}

bool FMessenger::registerReceiver(const char* name, CmObject* object)
{
    if (!name)
        return false;
    auto* key = new CmString(name);
    bool added;
    {
        std::lock_guard posting(postingLock_);
        added = names_->put(key, object);
    }
    // A refused name leaves the new key with the caller, so it is released here.
    if (!added)
        key->release();
    return added;
}

bool FMessenger::unregisterReceiver(const char* name)
{
    if (!name)
        return false;
    // The probe only finds the entry by its text; the stored key is a different object, which must
    // be fetched to be released.
    CmString probe(name);
    CmObject* key;
    CmObject* object;
    {
        std::lock_guard posting(postingLock_);
        CmAssociation* entry = names_->findAssociation(&probe);
        if (!entry)
            return false;
        key = entry->getKey();
        object = entry->getValue();
        names_->removeKey(&probe);
    }
    key->release();
    // Called after the posting lock is released, because cancelPosted takes the delivery lock
    // first; the reverse order could deadlock with dispatch.
    if (object)
        cancelPosted(object, nullptr);
    return true;
}

CmLinkedList* FMessenger::channelAt(int32_t channel) const
{
    if (!channels_ || channel < 1 || channel > channels_->getCount())
        return nullptr;
    // Channels count from 1 and the list from 0: with two channels, 2 reads index 1, while 0 and 3
    // answer null.
    return static_cast<CmLinkedList*>(channels_->at(channel - 1));
}

int32_t FMessenger::createChannel()
{
    std::lock_guard posting(postingLock_);
    if (!channels_) {
        channels_ = new CmLinkedList();
        channels_->setOwnershipMode(CmContainer::kModeOwned);
    }
    channels_->addLast(new CmLinkedList());
    return channels_->getCount();
}

bool FMessenger::addToChannel(int32_t channel, CmObject* receiver)
{
    std::lock_guard posting(postingLock_);
    CmLinkedList* list = channelAt(channel);
    return list && list->addLast(receiver);
}

bool FMessenger::removeFromChannel(int32_t channel, CmObject* receiver)
{
    std::lock_guard posting(postingLock_);
    CmLinkedList* list = channelAt(channel);
    if (!list)
        return false;
    list->removeObject(receiver);
    return true;
}

bool FMessenger::deleteChannel(int32_t channel)
{
    std::lock_guard posting(postingLock_);
    if (!channelAt(channel))
        return false;
    // With three channels, deleting 2 makes the former 3 the new 2, so numbers held by callers may
    // shift.
    return channels_->removeAt(channel - 1);
}

int32_t FMessenger::getChannelCount()
{
    std::lock_guard posting(postingLock_);
    return channels_ ? channels_->getCount() : 0;
}

int32_t FMessenger::countChannelReceivers(int32_t channel)
{
    std::lock_guard posting(postingLock_);
    CmLinkedList* list = channelAt(channel);
    return list ? list->getCount() : -1;
}

int32_t FMessenger::getPostedCount()
{
    std::lock_guard posting(postingLock_);
    // Leaves out pairs that a running dispatch has already moved to delivering_.
    return posted_->getCount();
}

void FMessenger::addLiveReceiver(const CmObject* receiver)
{
    if (!receiver || !checks_.load(std::memory_order_relaxed))
        return;
    std::lock_guard posting(postingLock_);
    // A new object may get the address of a removed one; without this, posts to it would be
    // refused.
    live_->gone.erase(receiver);
}

void FMessenger::removeLiveReceiver(const CmObject* receiver)
{
    if (!receiver)
        return;
    if (checks_.load(std::memory_order_relaxed)) {
        std::lock_guard posting(postingLock_);
        const uint64_t sequence = ++live_->sequence;
        live_->gone[receiver] = sequence;
        live_->order.emplace_back(receiver, sequence);
        while (live_->order.size() > LiveReceivers::kRemembered) {
            const auto [oldest, when] = live_->order.front();
            live_->order.pop_front();
            auto found = live_->gone.find(oldest);
            // Say an address was removed as number 1, entered again and removed as number 5. When
            // record 1 falls out, gone holds 5, so the address stays dead until record 5 falls out
            // too.
            if (found != live_->gone.end() && found->second == when)
                live_->gone.erase(found);
        }
    }
    // Runs with the checks off as well, and after the removal was recorded, so no post can slip in
    // behind the cancel while the checks are on.
    cancelPosted(receiver, nullptr);
}

bool FMessenger::isDeadReceiver(const CmObject* receiver) const
{
    return receiver && live_->gone.count(receiver) != 0;
}

void registerMessengerClasses()
{
    // Registered for its name only: a messenger made by name would take no part in the
    // run loop.
    registerClass<FMessenger>(CmObject::classRecord(), nullptr);
}

} // namespace lumetra
