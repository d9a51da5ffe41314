/*
 * Lets programs on one machine find each other and exchange short messages. One thread hears
 * broadcast announcements and another accepts connections; both decode the wire form and post the
 * result to the FMessenger, which brings it to handleMessage, where the peer list is kept.
 * Outgoing messages are queued as jobs for a worker thread, which connects through a "brmp" URL
 * and writes the same wire form. The listener has to run before announcements start, since they
 * carry its port. The peer list is shared between threads under peersLock_, and stop joins both
 * receiving threads before it releases their streams.
 */
#include "network/NMessenger.h"

#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "foundation/threads/FWorkerThread.h"
#include "network/NStream.h"
#include "network/NWebServer.h"
#include "persistence/archives/FSimpleArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "persistence/streams/FStream.h"
#include "platform/net/NetSocket.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>

namespace lumetra {

namespace {

constexpr const char* kSettingsSection = "NMessenger";

// The slot of the process's messenger, built at the first call and so usable during static
// initialization. It adds no reference of its own: destroyMessenger releases the one the messenger
// was created with.
std::atomic<NMessenger*>& processMessenger()
{
    static std::atomic<NMessenger*> messenger{nullptr};
    return messenger;
}


// The address text of an attribute: an object's text (a local post) or a text (a peer's).
const char* addressOf(FMessage& message, const char* name)
{
    if (auto* text = dynamic_cast<CmString*>(message.getObject(name)))
        return text->text();
    return message.getAttributes().getString(FMessage::hashName(name));
}

// One queued send. It holds a reference to the URL and the message from construction until
// release, so both outlive the caller's interest in them. A failure is not reported to the sender;
// a connection that cannot be opened takes the peer off the list instead.
struct SendJob final : FJob {
    SendJob(FUrl* target, FMessage* message, const char* receiverName)
        : target(target), message(message), receiverName(receiverName)
    {
        target->retain();
        message->retain();
    }
    void execute(uintptr_t) override
    {
        // Looked at once, before connecting: a cancel that comes later does not stop a send
        // already under way.
        if (cancelled.load())
            return;
        FUrlHandler* handler = target->findHandler() ? target->getHandler() : nullptr;
        if (!handler)
            return;
        if (!handler->open()) {
            // The port is the one the open used (0 became 6997): a peer listed with 0 stays.
            if (NMessenger* messenger = NMessenger::getMessenger())
                messenger->removePeer(target->getHost().text(), target->getPort());
            return;
        }
        if (FStream* stream = handler->getStream())
            NMessenger::writeWireForm(*stream, receiverName.text(), *message);
        handler->close();
    }
    void release() override
    {
        target->release();
        message->release();
        delete this;
    }
    void cancel() override { cancelled.store(true); }

    FUrl* target;
    FMessage* message;
    CmStr receiverName;
    std::atomic<bool> cancelled{false};
};

// Signals when the worker reaches it: every job queued before it has run.
struct MarkJob final : FJob {
    void execute(uintptr_t) override { reached(); }
    void release() override
    {
        // Signalled here too, so that a mark dropped without being run still wakes its waiter
        // instead of leaving it to the timeout. After execute this merely sets done again.
        reached();
        delete this;
    }
    void cancel() override {}
    void reached()
    {
        std::lock_guard<std::mutex> hold(state->lock);
        state->done = true;
        state->changed.notify_all();
    }
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        bool done = false;
    };
    // Shared with the waiter, because either side may finish first: the job deletes itself while
    // the waiter may still hold the lock's state, and a waiter that timed out is gone before the
    // job runs.
    std::shared_ptr<State> state = std::make_shared<State>();
};

} // namespace

// --- NMessage -------------------------------------------------------------------------

NMessage::NMessage(const NMessage& other) : FMessage(other), attached_(other.attached_)
{
    // The copy shares the attached object and needs a reference of its own, since both destructors
    // release it.
    if (attached_)
        attached_->retain();
}

NMessage::~NMessage()
{
    if (attached_)
        attached_->release();
}

// Takes over the caller's reference: nothing is retained here, and the object held before is
// released. Null just empties the place.
void NMessage::attach(CmObject* object)
{
    if (attached_)
        attached_->release();
    attached_ = object;
}

// --- NUrlMsgHandler -------------------------------------------------------------------

NUrlMsgHandler::NUrlMsgHandler(FUrl* url) : FUrlHandler(url)
{
    // Without a URL there is no stream either, and open and close then answer false.
    if (url)
        stream_ = new NStream(false);
}

NUrlMsgHandler::~NUrlMsgHandler()
{
    if (stream_)
        stream_->release();
}

bool NUrlMsgHandler::open()
{
    if (!url_ || !stream_)
        return false;
    // The replacement is written into the URL itself, so whoever holds that URL sees the changed
    // port afterwards. This is why sendMessage gives each job a copy.
    if (url_->getPort() == 0)
        url_->setPort(kPortZeroConnectsOn);
    auto* stream = static_cast<NStream*>(stream_);
    const bool connected = stream->connect(url_->getHost().text(), url_->getPort(), 6);
    setErrorText(connected ? "" : stream->getErrorText());
    return connected;
}

bool NUrlMsgHandler::close() { return stream_ && static_cast<NStream*>(stream_)->disconnect(); }

// --- NMessenger -----------------------------------------------------------------------

NMessenger* NMessenger::getMessenger() { return processMessenger().load(); }

// The slot is emptied before the release, so a second call finds null and the reference is dropped
// once. The destructor's own exchange then finds nothing to clear.
void NMessenger::destroyMessenger()
{
    if (NMessenger* messenger = processMessenger().exchange(nullptr))
        messenger->release();
}

NMessenger::NMessenger()
{
    // Only the first messenger takes the slot; a later one finds it filled, leaves it alone and
    // works beside it.
    NMessenger* none = nullptr;
    processMessenger().compare_exchange_strong(none, this);
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        registered_ = messenger->registerReceiver(kNetMessengerName, this);
        channel_ = messenger->createChannel();
        messenger->addToChannel(channel_, this);
    }
    worker_ = new FWorkerThread();
    // The default worker of the process is not this one's to take.
    if (FWorkerThread::getDefault() == worker_)
        FWorkerThread::setDefault(nullptr);
}

// Takes the object down in the order its threads depend on it: the receiving threads first, then
// the process's slot and the messenger's posts, then the worker, and the peer list last.
NMessenger::~NMessenger()
{
    // Joins the threads that post to this object, so none of them can add a post after
    // cancelPosted below.
    stop();
    NMessenger* self = this;
    // Clears the slot only if it holds this object. A send job that fails from here on finds no
    // messenger there and leaves the peer list alone.
    processMessenger().compare_exchange_strong(self, nullptr);
    if (FMessenger* messenger = FMessenger::getMessenger()) {
        messenger->cancelPosted(this, nullptr);
        if (channel_ > 0) {
            messenger->removeFromChannel(channel_, this);
            messenger->deleteChannel(channel_);
        }
    }
    if (worker_)
        worker_->terminate();
    std::lock_guard<std::mutex> hold(peersLock_);
    for (FUrl* peer : peers_)
        peer->release();
    peers_.clear();
}

// Ends announcements, listening and registration, each only if it was started. Pointers and flags
// are reset on the way, so a second call, such as the destructor's after an explicit stop, does
// nothing.
void NMessenger::stop()
{
    if (broadcast_) {
        announce(kNetByeByeMessage);
        // Set before the abort: hear goes back to reading after an empty result unless it finds
        // this flag. The release waits for the join because the thread uses broadcast_ up to its
        // last pass.
        stopHearing_.store(true);
        broadcast_->abort();
        if (broadcastListener_.joinable())
            broadcastListener_.join();
        broadcast_->release();
        broadcast_ = nullptr;
    }
    if (server_) {
        stopListening_.store(true);
        server_->close();
        if (listener_.joinable())
            listener_.join();
        server_->release();
        server_ = nullptr;
    }
    if (registered_) {
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->unregisterReceiver(kNetMessengerName);
        registered_ = false;
    }
}

// Keeps the peer list from three messages. When A announces itself, B adds A and sends it a hello
// with B's message port; A's listener notes the address the hello came from, and A adds B. A
// goodbye removes its sender. Anything else is left unhandled with false.
bool NMessenger::handleMessage(FMessage* message)
{
    if (!message)
        return false;
    if (message->is(kNetAvailableMessage)) {
        const CmStr address(addressOf(*message, "kNetProgramIPAddr"));
        // Keeps the low 16 bits of the number received: 65541 (65536 + 5) becomes port 5.
        const auto port = static_cast<uint16_t>(message->getInt("kNetProgramPort") & 0xFFFF);
        addPeer(address.text(), port);
        auto* hello = new FMessage(kSendHalloMsg);
        hello->setInt("msgPort", msgPort_.load());
        auto* target = new FUrl("brmp", address.text(), port, "", "", "");
        sendMessage(target, kNetMessengerName, hello);
        // Both can be released at once, because sendMessage queues copies.
        target->release();
        hello->release();
        return true;
    }
    if (message->is(kNetByeByeMessage)) {
        const CmStr address(addressOf(*message, "kNetProgramIPAddr"));
        removePeer(address.text(), static_cast<uint16_t>(message->getInt("kNetProgramPort") & 0xFFFF));
        return true;
    }
    if (message->is(kSendHalloMsg)) {
        const CmStr address(addressOf(*message, "kMsgRemoteIPAddr"));
        addPeer(address.text(), static_cast<uint16_t>(message->getInt("msgPort") & 0xFFFF));
        return true;
    }
    return false;
}

// Adds a peer once per pair of address and port, so two programs at one address are two peers. An
// empty address, a known pair or a full list changes nothing.
void NMessenger::addPeer(const char* address, uint16_t port)
{
    if (!address || !*address)
        return;
    std::lock_guard<std::mutex> hold(peersLock_);
    for (FUrl* peer : peers_)
        if (peer->getHost().compare(address) == 0 && peer->getPort() == port)
            return;
    if (int32_t(peers_.size()) >= kMaxPeers)
        return;
    peers_.push_back(new FUrl("brmp", address, port, "", "", ""));
}

void NMessenger::removePeer(const char* address, uint16_t port)
{
    // The lock is needed because a failed send calls this from the worker thread while messages
    // change the list elsewhere.
    std::lock_guard<std::mutex> hold(peersLock_);
    for (auto it = peers_.begin(); it != peers_.end(); ++it)
        if ((*it)->getHost().compare(address) == 0 && (*it)->getPort() == port) {
            (*it)->release();
            peers_.erase(it);
            // One removal is enough, as addPeer admits no pair twice. Leaving here also avoids
            // using the iterator that erase made invalid.
            return;
        }
}

std::vector<std::string> NMessenger::getPeers()
{
    std::lock_guard<std::mutex> hold(peersLock_);
    std::vector<std::string> out;
    for (FUrl* peer : peers_)
        out.push_back(std::string(peer->getHost().text()) + ":" + std::to_string(peer->getPort()));
    return out;
}

// True means that the message was queued, not that it arrived. The caller keeps its references to
// target and message, and a null receiver name is sent as an empty one.
bool NMessenger::sendMessage(FUrl* target, const char* receiverName, FMessage* message)
{
    if (!target || !message || !worker_)
        return false;
    // The job owns a copy: the worker changes the port of a URL it opens.
    auto* own = new FUrl(*target);
    // Asked here so that a protocol without a handler is refused to the caller; on the worker the
    // job would just end without a word.
    if (!own->findHandler()) {
        own->release();
        return false;
    }
    // And of the message: the caller releases its own at once, and a count shared by the two
    // threads is not atomic.
    auto* ownMessage = new FMessage(*message);
    auto* job = new SendJob(own, ownMessage, receiverName ? receiverName : "");
    // The job retained both in its constructor, so after these two releases it is their sole
    // owner.
    own->release();
    ownMessage->release();
    if (!worker_->addJob(job)) {
        // A job the worker refused still belongs to this method; releasing it frees the two copies
        // as well.
        job->release();
        return false;
    }
    return true;
}

// Waits until the sends queued so far are through, by queueing a mark behind them. False when the
// time runs out or the mark cannot be queued; true says nothing about whether the sends succeeded.
bool NMessenger::waitForSends(int32_t timeoutMs)
{
    auto* mark = new MarkJob();
    const std::shared_ptr<MarkJob::State> state = mark->state;
    if (!worker_ || !worker_->addJob(mark)) {
        mark->release();
        return false;
    }
    std::unique_lock<std::mutex> hold(state->lock);
    // The predicate covers a mark reached before the wait began, and wakeups without a signal.
    return state->changed.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return state->done; });
}

bool NMessenger::writeWireForm(FStream& stream, const char* receiverName, FMessage& message)
{
    FSimpleArchive archive(&stream, true);
    // Receiver name, 32-bit identifier, attributes: readWireForm reads in this same order, so the
    // two have to change together. The first part that fails stops the rest.
    return CmStr(receiverName).write(archive) && stream.writeInt32(static_cast<int32_t>(message.getID())) &&
           message.getAttributes().writeToStream(archive);
}

// Returns a message whose reference belongs to the caller, or null for anything malformed or
// unexpected.
FMessage* NMessenger::readWireForm(FStream& stream, CmStr& receiverName)
{
    FSimpleArchive archive(&stream, false);
    // No object is made from what a peer sends but a text cell's own string.
    const FClassAllowList textsOnly{"CmString"};
    archive.setClassFilter(&textsOnly);
    int32_t id = 0;
    if (!receiverName.read(archive) || !stream.readInt32(id))
        return nullptr;
    const auto identifier = static_cast<uint32_t>(id);
    // Just the three messages of the peer dialogue are taken; another identifier is refused before
    // its attributes are read.
    if (identifier != FMessage::hashName(kNetAvailableMessage) && identifier != FMessage::hashName(kSendHalloMsg) &&
        identifier != FMessage::hashName(kNetByeByeMessage))
        return nullptr;
    auto* message = new FMessage(identifier);
    if (!message->getAttributes().readFromStream(archive) || archive.getError() != kArchiveNoError) {
        message->release();
        return nullptr;
    }
    // Integers and texts only: an object of another class was dropped unmade, and a string
    // stored as an object cell refuses the message.
    FAttributeList& cells = message->getAttributes();
    for (int32_t i = 0; i < cells.getCount(); ++i)
        if (cells.getObject(cells.at(i)->getID())) {
            message->release();
            return nullptr;
        }
    return message;
}

// Starts accepting messages on the port; false when a listener already runs or the port cannot be
// listened on.
bool NMessenger::startListener(uint16_t port)
{
    if (server_)
        return false;
    auto* server = new NServer(port, 6, 0);
    if (!server->listen()) {
        server->release();
        return false;
    }
    server_ = server;
    // Asked back from the server instead of copied from the argument, because this number goes out
    // in announcements and hellos for others to connect to.
    msgPort_.store(server->getPort());
    // Cleared before the thread starts: an earlier stop leaves it true, and listen would then
    // return at once.
    stopListening_.store(false);
    listener_ = std::thread([this] { listen(); });
    return true;
}

void NMessenger::listen()
{
    while (!stopListening_.load()) {
        NStream* connection = server_->accept(1000);
        if (!connection) {
            // No connection has two meanings: a closed server ends the thread, while a wait that
            // brought nothing goes round to look at the stop flag again.
            if (server_->getState() == NServer::kClosed)
                return;
            continue;
        }
        uint32_t peer = 0;
        std::string address;
        if (NSocket* socket = connection->getSocket()) {
            sockaddr_storage from{};
            socklen_t length = sizeof from;
            if (::getpeername(socket->getDescriptor(), reinterpret_cast<sockaddr*>(&from), &length) == 0)
                peer = reinterpret_cast<sockaddr_in*>(&from)->sin_addr.s_addr;
            // The address is already in network byte order, as dotted receives it in
            // readAnnouncement too. If the call above fails, peer is still 0.
            address = net::dotted(peer);
        }
        // One message per connection, read within the receive time.
        CmStr receiver;
        FMessage* message = NMessenger::readWireForm(*connection, receiver);
        connection->release();
        if (!message)
            continue;
        // A hello names only its sender's port; the address comes from the connection, and
        // handleMessage needs both to add the peer.
        if (message->is(kSendHalloMsg))
            message->setObject("kMsgRemoteIPAddr", new CmString(address.c_str()), 1);
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, message);
        else
            message->release();
    }
}

// Hears other programs and makes this one known. Those already running learn of it from the
// announcement sent here; those started later announce themselves and are heard by the thread.
// Refused without a listener, whose port is announced, or when already started.
bool NMessenger::startAnnouncements(uint16_t port)
{
    if (!server_ || broadcast_)
        return false;
    auto* receiving = new NBroadcastStream();
    if (!receiving->open(port, NBroadcastStream::kReceiving)) {
        receiving->release();
        return false;
    }
    broadcast_ = receiving;
    announcePort_ = port;
    stopHearing_.store(false);
    broadcastListener_ = std::thread([this] { hear(); });
    announce(kNetAvailableMessage);
    return true;
}

// Starts both services as the settings say; without the section, or with "Listen" at 0, nothing is
// started.
bool NMessenger::startFromSettings()
{
    FDefaults* section = FDefaultPool::getSection(kSettingsSection, 0, false);
    if (!section || section->getInt("Listen") == 0)
        return false;
    const auto portOf = [&](const char* key, uint16_t fallback) {
        const int32_t port = section->getInt(key);
        // A port outside 1..65535 gives the default, so 70000 is not cut down to 4464.
        return port > 0 && port <= 65535 ? uint16_t(port) : fallback;
    };
    return startListener(portOf("Message Port", kDefaultMessagePort)) &&
           startAnnouncements(portOf("Announce Port", kDefaultAnnouncePort));
}

// Broadcasts one message with this program's port through a stream opened for that purpose. True
// when all its bytes were written.
bool NMessenger::announce(const char* name)
{
    auto* sending = new NBroadcastStream();
    bool sent = false;
    if (sending->open(announcePort_, NBroadcastStream::kSending)) {
        sending->setBroadcastAddress(NBroadcastStream::kLoopbackBroadcast);
        auto* message = new FMessage(name);
        message->getAttributes().setString(FMessage::hashName("kNetProgramIPAddr"), "127.0.0.1", false);
        message->setInt("kNetProgramPort", msgPort_.load());
        // Gathered in memory first, so that the wire form leaves in a single write and hear can
        // decode it from a single read.
        auto* bytes = new FMemoryStream();
        if (writeWireForm(*bytes, kNetMessengerName, *message))
            sent = sending->write(bytes->getBuffer(), bytes->getSize()) == bytes->getSize();
        bytes->release();
        message->release();
    }
    sending->release();
    return sent;
}

// Decodes one datagram, with the sender's address in network byte order. Returns a message the
// caller owns, or null when it is not an announcement or goodbye with an integer port.
FMessage* NMessenger::readAnnouncement(const void* bytes, int64_t length, uint32_t sender)
{
    // Only programs of this machine: the message listener serves no other.
    if ((ntohl(sender) >> 24) != 127 || !bytes || length <= 0)
        return nullptr;
    auto* stream = new FMemoryStream(const_cast<void*>(bytes), length);
    CmStr receiver;
    FMessage* message = readWireForm(*stream, receiver);
    stream->release();
    int64_t port = 0;
    if (message && ((!message->is(kNetAvailableMessage) && !message->is(kNetByeByeMessage)) ||
                    !message->getAttributes().getInt64(FMessage::hashName("kNetProgramPort"), port))) {
        message->release();
        return nullptr;
    }
    // Overwrites the address written in the message with the one the datagram came from, so peers
    // are listed by the latter.
    if (message)
        message->getAttributes().setString(FMessage::hashName("kNetProgramIPAddr"), net::dotted(sender).c_str(),
                                           false);
    return message;
}

void NMessenger::hear()
{
    // A datagram of the announcement form is a few dozen bytes; a longer one is cut, and
    // its wire form then fails.
    uint8_t datagram[1024];
    while (!stopHearing_.load()) {
        const int64_t n = broadcast_->read(datagram, int64_t(sizeof datagram));
        // Covers a wait that ended without data as well as the abort from stop; the loop condition
        // tells them apart.
        if (n <= 0)
            continue;
        FMessage* message = readAnnouncement(datagram, n, broadcast_->getSenderAddress());
        if (!message)
            continue;
        // Its own announcements come back to it too.
        if (uint16_t(message->getInt("kNetProgramPort") & 0xFFFF) == msgPort_.load() &&
            ntohl(broadcast_->getSenderAddress()) == INADDR_LOOPBACK) {
            // Port and address must both match: another program on this machine announces from the
            // same address but with a different message port.
            message->release();
            continue;
        }
        // Posted rather than handled here, as in listen. The post takes over the reference;
        // without a messenger it has to be released.
        if (FMessenger* messenger = FMessenger::getMessenger())
            messenger->post(this, message);
        else
            message->release();
    }
}

// Registers the classes and arranges the messenger's start and end and the "brmp" handler that
// sendMessage looks up. The hooks are function statics, so a second call does not create them
// again.
void registerPeerMessengerClasses()
{
    registerClass<NMessage>(FMessage::classRecord(), &createDefaultInstance<NMessage>);
    registerClass<NMessenger>(FShared::classRecord(), &createDefaultInstance<NMessenger>);
    registerClass<NUrlMsgHandler>(FUrlHandler::classRecord(), &createDefaultInstance<NUrlMsgHandler>);
    // Creates a messenger only when the slot is empty. The new object enters itself there, so its
    // pointer is not lost, and the comma makes the result true either way.
    static FInitializer start([] { return NMessenger::getMessenger() || new NMessenger(), true; }, "NMessenger", nullptr, FHookScope::kProgram);
    static FTerminator end([] { return NMessenger::destroyMessenger(), true; }, "NMessenger", FHookScope::kProgram);
    static FInitializer brmp(
        [] { return FUrl::registerHandler("brmp", NUrlMsgHandler::kDefaultPort, &NUrlMsgHandler::create); },
        "NUrlMsgHandler");
}

} // namespace lumetra
