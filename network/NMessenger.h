#pragma once
// The peer messenger: the list of known peers (running copies of the program elsewhere),
// the reactions to the messages that announce, greet and dismiss a peer, and the sending
// of a message to a peer: one TCP connection to the peer's brmp URL that carries the
// receiver name, the message ID and its attributes, sent on the messenger's own worker.
//
// The peer list is guarded by one lock (the worker drops peers it cannot reach) and holds
// at most kMaxPeers. The listeners are off unless started (startListener, startAnnouncements,
// or the settings section "NMessenger" through startFromSettings): the message listener
// serves 127.0.0.1 only and takes the three peer messages with integer and text
// attributes, never objects by class name; announcements and farewells go as datagrams to
// the loopback broadcast, so peers are the programs of this machine.

#include "foundation/messaging/FMessage.h"
#include "foundation/object/FShared.h"
#include "persistence/files/FUrl.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumetra {

class FWorkerThread;
class NBroadcastStream;
class NServer;
class NStream;

inline constexpr const char* kNetMessengerName = "kNetMessengerName";
inline constexpr const char* kNetAvailableMessage = "kNetAvailableMessage";
inline constexpr const char* kSendHalloMsg = "kSendHalloMsg";
inline constexpr const char* kNetByeByeMessage = "kNetByeByeMessage";

// A message with one attached object, released with the message.
class NMessage : public FMessage {
    LUMETRA_DECLARE_CLASS(NMessage, FMessage)
public:
    NMessage() = default;
    explicit NMessage(const char* name) : FMessage(name) {}
    NMessage(const NMessage& other);
    ~NMessage() override;
    CmObject* clone() const override { return new NMessage(*this); }
    // Takes over the caller's reference.
    void attach(CmObject* object);
    CmObject* getAttached() const { return attached_; }

private:
    CmObject* attached_ = nullptr;
};

// The handler of brmp URLs: a TCP connection to the peer (port 0 connects on 6997).
class NUrlMsgHandler : public FUrlHandler {
    LUMETRA_DECLARE_CLASS(NUrlMsgHandler, FUrlHandler)
public:
    explicit NUrlMsgHandler(FUrl* url = nullptr);
    ~NUrlMsgHandler() override;

    bool open() override;
    bool close() override;

    static constexpr uint16_t kDefaultPort = 6991;
    static constexpr uint16_t kPortZeroConnectsOn = 6997;
    static FUrlHandler* create(FUrl* url) { return new NUrlMsgHandler(url); }
};

class NMessenger : public FShared {
    LUMETRA_DECLARE_CLASS(NMessenger, FShared)
public:
    static constexpr int32_t kMaxPeers = 64;

    // Becomes the process-wide messenger when there is none; registers under
    // kNetMessengerName with the process-wide FMessenger and joins a channel of its own.
    NMessenger();
    NMessenger(const NMessenger&) = delete;
    NMessenger& operator=(const NMessenger&) = delete;
    ~NMessenger() override;
    CmObject* clone() const override { return nullptr; }

    // The process-wide messenger, or null.
    static NMessenger* getMessenger();
    // The shut-down hook's work: destroys the process-wide messenger.
    static void destroyMessenger();

    // Stops the listener and unregisters the name.
    void stop();
    bool handleMessage(FMessage* message) override;

    // Nothing without an address, for a peer already listed, or once kMaxPeers are listed.
    void addPeer(const char* address, uint16_t port);
    void removePeer(const char* address, uint16_t port);
    // Queues a send job for the target (both retained); false when the target has no
    // handler or the job cannot be queued.
    bool sendMessage(FUrl* target, const char* receiverName, FMessage* message);
    // Waits at most timeoutMs until the sends queued before the call have run.
    bool waitForSends(int32_t timeoutMs);

    // A copy of the peer list as "address:port" texts, in order.
    std::vector<std::string> getPeers();
    uint16_t getMsgPort() const { return msgPort_.load(); }

    // Listens on 127.0.0.1 at the port (0: one the system picks) for messages of peers; the
    // port becomes the one greetings tell. False when the port cannot be had.
    bool startListener(uint16_t port);

    // Hears the announcements and farewells of peers at the port and announces this
    // messenger there; stop says farewell. The listener must run first (its port is what
    // the announcement tells). False without it, or when the port cannot be had.
    bool startAnnouncements(uint16_t port);
    // With "Listen" set in the settings section "NMessenger", the listener at "Message Port"
    // and the announcements at "Announce Port"; false when off or a port cannot be had.
    bool startFromSettings();
    static constexpr uint16_t kDefaultMessagePort = 6997;
    static constexpr uint16_t kDefaultAnnouncePort = 6996;

    // An announcement or farewell datagram as its listener takes it: null unless it came
    // from this machine (a loopback sender) and is one of the two; its address is the
    // sender's, whatever the datagram says.
    static FMessage* readAnnouncement(const void* bytes, int64_t length, uint32_t sender);

    // The wire form of a message for a receiver (tests and the listener's reader).
    static bool writeWireForm(FStream& stream, const char* receiverName, FMessage& message);
    // Reads one message's wire form; null when it is damaged, carries an object, or is
    // none of the three peer messages. The receiver name goes to receiverName.
    static FMessage* readWireForm(FStream& stream, CmStr& receiverName);

private:
    void listen();
    void hear();
    // Sends an announcement or farewell datagram naming msgPort.
    bool announce(const char* name);

    std::mutex peersLock_;
    std::vector<FUrl*> peers_;
    FWorkerThread* worker_ = nullptr;
    int32_t channel_ = 0;
    std::atomic<uint16_t> msgPort_{0};
    bool registered_ = false;

    NServer* server_ = nullptr;
    std::thread listener_;
    std::atomic<bool> stopListening_{false};

    NBroadcastStream* broadcast_ = nullptr;
    uint16_t announcePort_ = 0;
    std::thread broadcastListener_;
    std::atomic<bool> stopHearing_{false};
};

} // namespace lumetra
