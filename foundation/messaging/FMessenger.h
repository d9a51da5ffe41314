#pragma once
// The process-wide messenger: any thread posts (receiver, message) pairs, and the main
// thread's run loop delivers every posted pair once per step, in posting order. It also
// keeps receivers by name and numbered channels of receivers for the network services.
//
// Receivers are not retained. An object that receives posted messages cancels its waiting
// pairs when it goes away (cancelPosted with itself and no message, or removeLiveReceiver,
// which also lets the live-receiver checks catch a later post to it).

#include "foundation/object/CmObject.h"
#include "foundation/threads/FLock.h"

#include <atomic>
#include <cstdint>

namespace lumetra {

class CmBTreeDictionary;
class CmLinkedList;
class CmQueue;
class FMessage;

class FMessenger : public CmObject {
    LUMETRA_DECLARE_CLASS(FMessenger, CmObject)
public:
    // A messenger of its own (tests); the program uses getMessenger.
    FMessenger();
    FMessenger(const FMessenger&) = delete;
    FMessenger& operator=(const FMessenger&) = delete;
    // Releases the messages of the pairs still waiting, the channels and the names.
    ~FMessenger() override;

    // The process-wide messenger, made on first use; null once clearMessenger ran.
    static FMessenger* getMessenger();
    // The application's end: nothing may post afterwards. The messenger itself stays.
    static void clearMessenger();
    // A program's start: the reference answers the process-wide messenger again (after an
    // earlier program's clearMessenger).
    static void restoreMessenger();
    // Cancels what waits for the receiver in the process-wide messenger, also after
    // clearMessenger: for a receiver destroyed after the application's end, which a later
    // program in the same process would otherwise reach.
    static void cancelProcessPosted(const CmObject* receiver);

    // Appends the pair; the messenger takes over the caller's reference to the message.
    // Any thread. A null message is ignored.
    void post(CmObject* receiver, FMessage* message);
    // Delivers every pair posted before the call, in order, through the receiver's
    // handleMessage, and releases each message. Pairs posted meanwhile wait for the next
    // dispatch. Main thread only.
    void dispatch();
    // The next dispatch only clears this.
    void skipNextDispatch() { skip_.store(true, std::memory_order_relaxed); }
    // While set, dispatch does nothing and the pairs wait. Answers the previous value.
    bool setBlocked(bool blocked) { return blocked_.exchange(blocked, std::memory_order_relaxed); }
    // True when a pair for this very receiver waits in the posted queue.
    bool isPosted(const CmObject* receiver);
    // Drops the receiver's waiting pairs (with a message: only those whose message has its
    // identifier), also those of a dispatch in progress that have not been delivered.
    void cancelPosted(const CmObject* receiver, const FMessage* message);

    // Named receivers. False for a null or a taken name.
    bool registerReceiver(const char* name, CmObject* object);
    // Removes the name and cancels its object's waiting pairs; false when not registered.
    bool unregisterReceiver(const char* name);

    // Channels, numbered from 1; deleting one renumbers those behind it.
    // A new empty channel; answers its number (the channel count).
    int32_t createChannel();
    bool addToChannel(int32_t channel, CmObject* receiver);
    // False only when there is no such channel.
    bool removeFromChannel(int32_t channel, CmObject* receiver);
    bool deleteChannel(int32_t channel);

    // Live-receiver checks: receivers enter themselves while they live. removeLiveReceiver
    // cancels the receiver's waiting pairs; a later post to it is reported on stderr,
    // counted and its message released instead of queued. On by default in debug builds.
    void addLiveReceiver(const CmObject* receiver);
    void removeLiveReceiver(const CmObject* receiver);
    void setReceiverChecks(bool on) { checks_.store(on, std::memory_order_relaxed); }
    int32_t getDeadPostCount() const { return deadPosts_.load(std::memory_order_relaxed); }

    // Diagnostics.
    int32_t getPostedCount();
    int32_t getChannelCount();
    // Receivers in the channel; -1 when there is no such channel.
    int32_t countChannelReceivers(int32_t channel);

private:
    // The channel's receiver list, or null; under the posting lock.
    CmLinkedList* channelAt(int32_t channel) const;
    // Whether the post is to a receiver that removed itself; under the posting lock.
    bool isDeadReceiver(const CmObject* receiver) const;

    // Named receivers (the values are not retained; the keys are the messenger's).
    CmBTreeDictionary* names_;
    // Guards the posted queue (and the names, the channels and the live receivers).
    FLock postingLock_{"FLock"};
    // Held while pairs are delivered and while queued pairs are searched or cancelled.
    FLock deliveryLock_{"FLock"};
    // Pairs (key: receiver, value: message), neither retained by the pair. Pointers, so
    // that a whole posted queue becomes the delivery queue at once when that is empty.
    CmQueue* posted_;
    CmQueue* delivering_;
    std::atomic<bool> skip_{false};
    std::atomic<bool> blocked_{false};
    // Owned list of receiver lists; null until the first channel.
    CmLinkedList* channels_ = nullptr;

    // The live-receiver checks; their registry is under the posting lock.
    struct LiveReceivers;
    std::atomic<bool> checks_;
    std::atomic<int32_t> deadPosts_{0};
    LiveReceivers* live_;
};

} // namespace lumetra
