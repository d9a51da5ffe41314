/*
 * Checks how messengers keep their peer list, over real sockets on the loopback addresses.
 * Messages reach a messenger by a direct call of its handler, over TCP from another messenger, or
 * as UDP announcements. The first way needs no dispatch; what a listener receives takes effect
 * when the test thread dispatches the posted messages. Sends run in the background, so a test
 * waits for them before it reads a list they may change. The fixture's messenger is shared by the
 * tests, while those that need a listener make their own and stop it before the last release.
 */
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmString.h"
#include "network/NMessenger.h"
#include "network/tests/TestServer.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/net/NetSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace lumetra {
namespace {

using testing::TestServer;

class Messenger : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The local static runs the start-up hooks once per process, even when the suite is set up
        // again in a repeated run.
        static const bool started = FInitializer::runAll();
        (void)started;
    }
    void SetUp() override
    {
        messenger = NMessenger::getMessenger();
        ASSERT_NE(messenger, nullptr) << "the start-up hook makes the messenger";
        // The messenger outlives each test, so peers left by an earlier one are taken off here;
        // the exact list comparisons below rely on an empty start.
        for (const std::string& peer : messenger->getPeers()) {
            const size_t colon = peer.rfind(':');
            messenger->removePeer(peer.substr(0, colon).c_str(), uint16_t(std::stoi(peer.substr(colon + 1))));
        }
    }
    // Builds announcements and farewells alike, since they differ only in the message name. The
    // address travels as an object, which works for direct delivery; a message that arrives over
    // the wire with an object is refused.
    static FMessage* announcement(const char* name, const char* address, int32_t port)
    {
        auto* message = new FMessage(name);
        message->setObject("kNetProgramIPAddr", new CmString(address), 1);
        message->setInt("kNetProgramPort", port);
        return message;
    }
    // Hands the message to the messenger as the main thread's delivery does.
    bool deliver(FMessage* message)
    {
        // The result is kept before the release because this call gives up the caller's reference:
        // a message passed to deliver() must not be used afterwards.
        const bool handled = messenger->handleMessage(message);
        message->release();
        return handled;
    }
    // Returns null when the bytes are refused; otherwise the caller releases the message.
    static FMessage* decode(const std::string& bytes, CmStr& receiver)
    {
        auto* stream = new FMemoryStream();
        stream->write(bytes.data(), int64_t(bytes.size()));
        // Writing leaves the stream at its end, so without the rewind the reader would find no
        // bytes.
        stream->rewind();
        FMessage* message = NMessenger::readWireForm(*stream, receiver);
        stream->release();
        return message;
    }

    NMessenger* messenger = nullptr;
};

TEST_F(Messenger, AnnouncedPeersAreListedOnceAndGreetedEachTime)
{
    // Server a has two scripted connections because it is announced twice. A greeting has no empty
    // line to end it, so each script reads until the sender closes the connection.
    TestServer a({{"", true}, {"", true}}), b({{"", true}}), c({{"", true}});
    for (TestServer* server : {&a, &b, &c})
        EXPECT_TRUE(deliver(announcement(kNetAvailableMessage, "127.0.0.1", server->port())));
    EXPECT_TRUE(deliver(announcement(kNetAvailableMessage, "127.0.0.1", a.port())));
    // Sends finish in the background, and a failed one can take its peer off the list, so the list
    // is settled only after this wait.
    ASSERT_TRUE(messenger->waitForSends(20000));
    const std::string prefix = "127.0.0.1:";
    // The list keeps the order of first announcement; the repeated one for a neither adds an entry
    // nor moves the old one.
    EXPECT_EQ(messenger->getPeers(), (std::vector<std::string>{prefix + std::to_string(a.port()),
                                                               prefix + std::to_string(b.port()),
                                                               prefix + std::to_string(c.port())}));
    for (TestServer* server : {&a, &b, &c}) {
        ASSERT_TRUE(server->waitForDone());
        for (const std::string& bytes : server->requests()) {
            // Receiver name with its zero counted, the ID, one attribute: msgPort 0.
            ASSERT_GE(bytes.size(), 22u);
            // Four length bytes, big end first, hold 0x12 = 18: the 17 characters of the name plus
            // its zero, so 4 + 18 = 22. The count passed to std::string is needed because the
            // literal starts with a zero byte and would otherwise give an empty string.
            EXPECT_EQ(bytes.substr(0, 22), std::string("\0\0\0\x12kNetMessengerName\0", 22));
            CmStr receiver;
            FMessage* hello = decode(bytes, receiver);
            ASSERT_NE(hello, nullptr);
            EXPECT_STREQ(receiver.text(), "kNetMessengerName");
            EXPECT_TRUE(hello->is(kSendHalloMsg));
            EXPECT_EQ(hello->getAttributes().getCount(), 1);
            EXPECT_EQ(hello->getInt("msgPort"), 0);
            hello->release();
        }
    }
    // The second announcement added no peer but still caused a second greeting.
    EXPECT_EQ(a.requests().size(), 2u);
}

TEST_F(Messenger, AnUnreachablePeerIsDroppedButAPortZeroPeerStays)
{
    uint16_t closedPort = 0;
    // Opening a listener and closing it at once yields a port number that was free a moment ago,
    // so a connection to it should be refused.
    net::closeSocket(net::listenLoopback(0, 1, &closedPort));
    // Handling succeeds even though nobody listens there: the failure shows up later, in the send
    // job, which then drops the peer.
    EXPECT_TRUE(deliver(announcement(kNetAvailableMessage, "127.0.0.1", closedPort)));
    // A greeting from port 0: its send goes to 6997, which the failed job then looks for.
    auto* hello = new FMessage(kSendHalloMsg);
    // A greeting names only its sender's port; the address is taken from this attribute, set by
    // hand here because no connection delivered the message.
    hello->setObject("kMsgRemoteIPAddr", new CmString("127.0.0.2"), 1);
    hello->setInt("msgPort", 0);
    EXPECT_TRUE(deliver(hello));
    EXPECT_TRUE(deliver(announcement(kNetAvailableMessage, "127.0.0.2", 0)));
    ASSERT_TRUE(messenger->waitForSends(20000));
    EXPECT_EQ(messenger->getPeers(), (std::vector<std::string>{"127.0.0.2:0"}));
}

TEST_F(Messenger, FarewellsAndOtherMessages)
{
    messenger->addPeer("10.0.0.1", 5);
    messenger->addPeer("10.0.0.1", 6);
    // An empty address is not listed, which is why the count below is 2 after three calls.
    messenger->addPeer("", 7);
    // A farewell from an unlisted peer still counts as handled; it just removes nothing.
    EXPECT_TRUE(deliver(announcement(kNetByeByeMessage, "10.0.0.9", 5)));
    EXPECT_EQ(messenger->getPeers().size(), 2u);
    // Address and port must both match: port 5 goes, while port 6 at the same address stays.
    EXPECT_TRUE(deliver(announcement(kNetByeByeMessage, "10.0.0.1", 5)));
    EXPECT_EQ(messenger->getPeers(), (std::vector<std::string>{"10.0.0.1:6"}));
    EXPECT_FALSE(deliver(new FMessage("kSomethingElse")));
    // The list must be empty before the cap is tried; with one peer left over, the last entry
    // would be port kMaxPeers - 1.
    messenger->removePeer("10.0.0.1", 6);

    // The list stops growing at its cap.
    for (int32_t port = 1; port <= NMessenger::kMaxPeers + 1; ++port)
        messenger->addPeer("10.0.0.3", uint16_t(port));
    const auto peers = messenger->getPeers();
    ASSERT_EQ(int32_t(peers.size()), NMessenger::kMaxPeers);
    // The extra peer, port kMaxPeers + 1, is turned away; no earlier entry makes room for it.
    EXPECT_EQ(peers.back(), "10.0.0.3:" + std::to_string(NMessenger::kMaxPeers));

    auto* gopher = new FUrl("gopher://h/");
    auto* message = new FMessage(kSendHalloMsg);
    // A scheme the messenger does not send by is refused at once. The message and the URL still
    // belong to the caller, who releases both.
    EXPECT_FALSE(messenger->sendMessage(gopher, kNetMessengerName, message));
    gopher->release();
    message->release();
    EXPECT_EQ(FUrl("brmp://h").getPort(), NUrlMsgHandler::kDefaultPort);
}

TEST_F(Messenger, AGreetingThroughTheListenerAddsItsSender)
{
    auto* local = new NMessenger();
    // Port 0 lets the system choose, so parallel runs do not collide; getMsgPort() then tells the
    // port chosen.
    ASSERT_TRUE(local->startListener(0));
    ASSERT_NE(local->getMsgPort(), 0);
    auto* target = new FUrl("brmp", "127.0.0.1", local->getMsgPort(), "", "", "");
    // An object in a message from elsewhere is refused, and so is a message of another name.
    auto* carriesObject = announcement(kNetAvailableMessage, "10.9.9.9", 99);
    auto* otherName = new FMessage("kOther");
    otherName->setInt("msgPort", 5);
    auto* hello = new FMessage(kSendHalloMsg);
    hello->setInt("msgPort", 4321);
    for (FMessage* message : {carriesObject, otherName, hello}) {
        // True means only that the send was taken on. The refusal of the first two messages
        // happens at the receiver, so it shows in the peer list and not here.
        EXPECT_TRUE(messenger->sendMessage(target, kNetMessengerName, message));
        message->release();
    }
    ASSERT_TRUE(messenger->waitForSends(20000));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The listener posts what it accepts, and this thread must dispatch it before the list can
    // change. The time limit turns a lost greeting into a failed comparison instead of a hang.
    while (local->getPeers().empty() && std::chrono::steady_clock::now() < until) {
        FMessenger::getMessenger()->dispatch();
        std::this_thread::yield();
    }
    EXPECT_EQ(local->getPeers(), (std::vector<std::string>{"127.0.0.1:4321"}));
    local->stop();
    target->release();
    local->release();
}

// A UDP port on every address with the announcements' options; the test hears the
// datagrams on it as the messengers do.
struct AnnounceWatch {
    AnnounceWatch() : fd(net::openBroadcastSocket(0))
    {
        // The socket was bound to port 0, so the system is asked which port it gave. On failure
        // the port stays 0, which a test can check for.
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (fd >= 0 && ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            port = ntohs(bound.sin_port);
    }
    ~AnnounceWatch() { net::closeSocket(fd); }
    // The next datagram within the bound, as its listener reads it.
    FMessage* next()
    {
        // Null stands for a timeout, a failed wait or a datagram that readAnnouncement() refuses.
        // A message returned is the caller's to release.
        if (net::waitReady(fd, net::WaitMode::readable, 20000) <= 0)
            return nullptr;
        uint8_t bytes[1024];
        uint32_t sender = 0;
        uint16_t senderPort = 0;
        const int64_t n = net::receiveFrom(fd, bytes, sizeof bytes, sender, senderPort);
        return NMessenger::readAnnouncement(bytes, n, sender);
    }
    int32_t fd;
    uint16_t port = 0;
};

// Dispatches posted messages, as the idle loop does, until the condition holds.
template <class Condition> bool dispatchUntil(Condition condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < until) {
        FMessenger::getMessenger()->dispatch();
        std::this_thread::yield();
    }
    // The condition is tested once more after the loop, so a change made by the last dispatch
    // before the time limit still counts.
    return condition();
}

// A messenger that starts announces itself on the machine; one that hears it lists it and
// greets it, the greeting lists the greeter there, and a farewell takes the leaver off.
TEST_F(Messenger, ProgramsOnThisMachineFindEachOtherByAnnouncementAndLeaveByFarewell)
{
    AnnounceWatch watch;
    ASSERT_NE(watch.port, 0);
    auto* first = new NMessenger();
    // An announcement names the TCP port where peers can answer, so the listener has to be started
    // first.
    EXPECT_FALSE(first->startAnnouncements(watch.port)) << "announcing needs the listener's port";
    ASSERT_TRUE(first->startListener(0));
    ASSERT_TRUE(first->startAnnouncements(watch.port));
    FMessage* heard = watch.next();
    ASSERT_NE(heard, nullptr);
    EXPECT_TRUE(heard->is(kNetAvailableMessage));
    EXPECT_EQ(heard->getInt("kNetProgramPort"), first->getMsgPort());
    heard->release();

    auto* second = new NMessenger();
    ASSERT_TRUE(second->startListener(0));
    ASSERT_TRUE(second->startAnnouncements(watch.port));
    const std::string firstPeer = "127.0.0.1:" + std::to_string(first->getMsgPort());
    const std::string secondPeer = "127.0.0.1:" + std::to_string(second->getMsgPort());
    // The second messenger started too late to hear the first one's announcement. It learns of the
    // first by the greeting: the first hears the second, lists it and greets it over TCP.
    EXPECT_TRUE(dispatchUntil([&] { return !first->getPeers().empty() && !second->getPeers().empty(); }));
    // Neither lists itself from its own announcement.
    EXPECT_EQ(first->getPeers(), (std::vector<std::string>{secondPeer}));
    EXPECT_EQ(second->getPeers(), (std::vector<std::string>{firstPeer}));

    // Stopping sends the farewell, which the first messenger acts on once it is dispatched.
    second->stop();
    EXPECT_TRUE(dispatchUntil([&] { return first->getPeers().empty(); }));
    // The watch has not been read since the first announcement, so two datagrams are waiting on
    // its socket, in the order they were sent.
    heard = watch.next();
    ASSERT_NE(heard, nullptr);
    EXPECT_TRUE(heard->is(kNetAvailableMessage)) << "the second one's announcement";
    heard->release();
    heard = watch.next();
    ASSERT_NE(heard, nullptr);
    EXPECT_TRUE(heard->is(kNetByeByeMessage));
    // The port number can still be read after stop(), so the farewell can be compared with it.
    EXPECT_EQ(heard->getInt("kNetProgramPort"), second->getMsgPort());
    heard->release();
    first->stop();
    second->release();
    first->release();
}

// Only announcements and farewells of programs of this machine are taken, each with the
// sender's address whatever the datagram names.
TEST_F(Messenger, AnnouncementsComeFromThisMachineWithTheSendersAddress)
{
    // Gives the wire form of a message as one datagram would carry it. The address is a plain
    // string attribute here, unlike in announcement(), because objects are not accepted from the
    // wire.
    const auto datagram = [](const char* name, const char* address) {
        auto* message = new FMessage(name);
        message->getAttributes().setString(FMessage::hashName("kNetProgramIPAddr"), address, false);
        message->setInt("kNetProgramPort", 4000);
        auto* stream = new FMemoryStream();
        NMessenger::writeWireForm(*stream, kNetMessengerName, *message);
        std::string bytes(reinterpret_cast<const char*>(stream->getBuffer()), size_t(stream->getSize()));
        stream->release();
        message->release();
        return bytes;
    };
    struct Case {
        const char* name;
        uint32_t sender; // host order
        bool taken;
    };
    const Case cases[] = {
        {kNetAvailableMessage, 0x7F000001, true},  {kNetByeByeMessage, 0x7F000002, true},
        {kNetAvailableMessage, 0x7FFFFFFF, true},  {kNetAvailableMessage, 0x80000001, false},
        {kNetAvailableMessage, 0x7EFFFFFF, false}, {kNetAvailableMessage, 0xC0A80001, false},
        {kSendHalloMsg, 0x7F000001, false},
    };
    for (const Case& c : cases) {
        const std::string bytes = datagram(c.name, "10.1.2.3");
        FMessage* message = NMessenger::readAnnouncement(bytes.data(), int64_t(bytes.size()), htonl(c.sender));
        ASSERT_EQ(message != nullptr, c.taken) << c.name << " " << std::hex << c.sender;
        if (!message)
            continue;
        EXPECT_STREQ(message->getAttributes().getString(FMessage::hashName("kNetProgramIPAddr")),
                     net::dotted(htonl(c.sender)).c_str());
        EXPECT_EQ(message->getInt("kNetProgramPort"), 4000);
        message->release();
    }
    // A cut datagram is refused, or, when only the named address was cut, taken with the
    // sender's address and the port it names.
    const std::string whole = datagram(kNetAvailableMessage, "10.1.2.3");
    // Tries each shorter length, from empty to one byte missing. Which cuts are taken is left
    // open, but one that is taken must have its port whole.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        FMessage* message = NMessenger::readAnnouncement(whole.data(), int64_t(cut), htonl(0x7F000001));
        if (!message)
            continue;
        EXPECT_STREQ(message->getAttributes().getString(FMessage::hashName("kNetProgramIPAddr")), "127.0.0.1");
        EXPECT_EQ(message->getInt("kNetProgramPort"), 4000) << cut;
        message->release();
    }
}

// The listeners start from the settings only when "Listen" is set, at the ports given.
TEST_F(Messenger, TheSettingsStartTheListenersOnlyWhenAskedTo)
{
    AnnounceWatch watch;
    uint16_t messagePort = 0;
    net::closeSocket(net::listenLoopback(0, 1, &messagePort));
    auto* local = new NMessenger();
    // This holds only while no "NMessenger" section exists, so the test removes its section at the
    // end.
    EXPECT_FALSE(local->startFromSettings()) << "no section";
    FDefaults* section = FDefaultPool::getSection("NMessenger", 0, true);
    ASSERT_NE(section, nullptr);
    section->setInt("Message Port", messagePort);
    // Announcing on the watch's port lets the test hear what the settings started.
    section->setInt("Announce Port", watch.port);
    section->setInt("Listen", 0);
    EXPECT_FALSE(local->startFromSettings());
    // With "Listen" at 0 the ports given have no effect: no listener runs, so the port is still 0.
    EXPECT_EQ(local->getMsgPort(), 0);
    section->setInt("Listen", 1);
    // A port the system freed may be taken by another program meanwhile: then another.
    bool started = local->startFromSettings();
    for (int32_t attempt = 0; !started && attempt < 5; ++attempt) {
        net::closeSocket(net::listenLoopback(0, 1, &messagePort));
        section->setInt("Message Port", messagePort);
        started = local->startFromSettings();
    }
    ASSERT_TRUE(started);
    EXPECT_EQ(local->getMsgPort(), messagePort);
    FMessage* heard = watch.next();
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->getInt("kNetProgramPort"), messagePort);
    heard->release();
    local->stop();
    local->release();
    FDefaultPool::removeSection("NMessenger", 0);
}

TEST_F(Messenger, DamagedWireFormsAreRefused)
{
    auto* stream = new FMemoryStream();
    auto* hello = new FMessage(kSendHalloMsg);
    hello->setInt("msgPort", 7);
    ASSERT_TRUE(NMessenger::writeWireForm(*stream, kNetMessengerName, *hello));
    hello->release();
    const std::string whole(reinterpret_cast<const char*>(stream->getBuffer()), size_t(stream->getSize()));
    stream->release();
    CmStr receiver;
    // The undamaged form is read first, so the refusals below can only come from the cuts.
    FMessage* read = decode(whole, receiver);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->getInt("msgPort"), 7);
    read->release();
    // Unlike readAnnouncement(), this reader forgives no missing byte: each proper prefix, the
    // empty one included, must give null.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        FMessage* partial = decode(whole.substr(0, cut), receiver);
        EXPECT_EQ(partial, nullptr) << cut;
        if (partial)
            partial->release();
    }
}

} // namespace
} // namespace lumetra
