/*
 * Wraps socket descriptors and carries bytes over them, either as a TCP stream, in the clear or
 * through TLS, or as broadcast datagrams. A stream's connect makes the socket, resolves the host,
 * connects and then runs the TLS handshake if asked; read and write afterwards go through the TLS
 * session when there is one and through the socket otherwise. The stream's owner drives all this
 * from one thread, while abort may come from another, which is why the aborted flag is atomic and
 * the socket pointer changes hands under a lock. Stream reads, writes, connects and opens refuse
 * to work until the start-up hook registered at the end has set the process-wide ready flag.
 */
#include "network/NStream.h"

#include <mutex>

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "platform/net/NetSocket.h"

#include <arpa/inet.h>
#include <cstring>
#include <sys/socket.h>

namespace lumetra {

namespace {

std::atomic<bool>& networkReady()
{
    // A local static is built on the first call, so start-up code in other files can use the flag
    // whatever order their statics are built in.
    static std::atomic<bool> ready{false};
    return ready;
}

CmStr trimmed(const std::string& text)
{
    CmStr out(text.c_str());
    out.trim();
    return out;
}

} // namespace

// --- NSocket --------------------------------------------------------------------------

NSocket::~NSocket() { markClosed(); }

int32_t NSocket::create(int32_t domain, int32_t type, int32_t protocol)
{
    const int32_t fd = net::openSocket(domain, type, protocol);
    if (fd < 0)
        return kSocketCreateFailed;
    descriptor_.store(fd);
    // A new descriptor knows nothing of a mode chosen earlier, so the stored flag is applied again
    // here.
    if (nonBlocking_)
        net::setNonBlocking(fd, true);
    return 0;
}

int32_t NSocket::setNonBlocking(bool on)
{
    if (!isValid() || !net::setNonBlocking(descriptor_.load(), on))
        return -1;
    // Stored only once the system has accepted the mode, so a refusal leaves the flag telling the
    // old state.
    nonBlocking_ = on;
    return 0;
}

bool NSocket::waitReady(int32_t mode)
{
    if (closed_.load() || mode < 0 || mode > 2)
        return false;
    // A timeout counts as not ready. The closed flag is read again because the socket may have
    // been closed during the wait.
    return net::waitReady(descriptor_.load(), static_cast<net::WaitMode>(mode), net::kReceiveTimeoutMs) > 0 &&
           !closed_.load();
}

int64_t NSocket::receive(void* buffer, int64_t length)
{
    if (length <= 0)
        return 0;
    std::memset(buffer, 0, size_t(length));
    return net::receive(descriptor_.load(), buffer, size_t(length), net::kReceiveTimeoutMs);
}

int64_t NSocket::send(const void* buffer, int64_t length)
{
    if (length <= 0)
        return 0;
    return net::send(descriptor_.load(), buffer, size_t(length), net::kReceiveTimeoutMs);
}

int32_t NSocket::getLocalAddress(uint32_t& address, uint16_t& port)
{
    if (!net::localAddress(descriptor_.load(), address, port)) {
        port = 0;
        return kSocketAddressFailed;
    }
    return 0;
}

void NSocket::markClosed()
{
    // The exchange lets exactly one caller through, so two threads closing at once cannot close
    // the descriptor twice, nor close a number the system has since given to another socket.
    if (closed_.exchange(true))
        return;
    net::closeSocket(descriptor_.exchange(-1));
}

void NSocket::close()
{
    // The shutdown must come first: it does nothing once markClosed has set the flag.
    shutdown();
    markClosed();
}

void NSocket::shutdown()
{
    if (!closed_.load())
        net::shutdownBoth(descriptor_.load());
}

// --- NStream --------------------------------------------------------------------------

bool NStream::isNetworkReady() { return networkReady().load(); }
void NStream::setNetworkReady(bool ready) { networkReady().store(ready); }

NStream::NStream(bool secure) : secure_(secure) {}

NStream::NStream(NSocket* socket, bool secure) : socket_(socket), secure_(secure) {}

NStream::~NStream() { releaseSocket(); }

void NStream::releaseSocket()
{
    // The TLS session was started on this socket's descriptor, so it goes before the release that
    // may close it.
    tls_.reset();
    NSocket* socket = nullptr;
    {
        // abort() may shut the socket down from another thread meanwhile.
        std::lock_guard<std::mutex> hold(socketLock_);
        // After the swap abort finds null, so the release below can run outside the lock without
        // taking the socket from under it.
        std::swap(socket, socket_);
    }
    if (socket)
        socket->release();
}

int64_t NStream::read(void* buffer, int64_t length)
{
    if (!isNetworkReady() || !socket_ || length <= 0)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    int64_t received = 0;
    while (received < length && !aborted_.load()) {
        const int64_t n = tls_ ? tls_->receive(bytes + received, size_t(length - received), net::kReceiveTimeoutMs)
                               : socket_->receive(bytes + received, length - received);
        // A negative count marks the data as cut short, a zero is the peer's orderly end. With 10
        // bytes asked, 4 received and then 0, the result is 4 and readFailed stays false; with 4
        // and then -1 the result is also 4, but readFailed is true until the next connect.
        if (n < 0)
            readFailed_ = true;
        if (n <= 0)
            break;
        received += n;
    }
    if (aborted_.load())
        readFailed_ = true;
    return received;
}

int64_t NStream::write(const void* buffer, int64_t length)
{
    if (!isNetworkReady() || !socket_ || length <= 0)
        return 0;
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    int64_t sent = 0;
    while (sent < length && !aborted_.load()) {
        const int64_t n = tls_ ? tls_->send(bytes + sent, size_t(length - sent)) : socket_->send(bytes + sent, length - sent);
        if (n <= 0)
            break;
        sent += n;
    }
    return sent;
}

bool NStream::connect(const char* host, uint16_t port, int32_t protocol)
{
    errorText_ = "";
    if (!isNetworkReady()) {
        errorText_ = "the network is not started";
        return false;
    }
    releaseSocket();
    readFailed_ = false;
    {
        std::lock_guard<std::mutex> hold(socketLock_);
        socket_ = new NSocket();
    }
    if (socket_->create(AF_INET, SOCK_STREAM, protocol) != 0) {
        errorText_ = "the system refuses to make a socket";
        return false;
    }
    uint32_t address = 0;
    std::string reason;
    // The closed and aborted checks catch an abort that came while connecting. Nothing in connect
    // clears the aborted flag, so a stream once aborted fails here too.
    if (!net::resolve(host, address, &reason) ||
        !net::connectTo(socket_->getDescriptor(), address, port, net::kConnectTimeoutMs, &reason) ||
        socket_->isClosed() || aborted_.load()) {
        errorText_ = reason.empty() ? "the connection was broken off" : reason.c_str();
        releaseSocket();
        return false;
    }
    // startSecure has already set the error text and released the socket when it fails.
    if (secure_ && !startSecure(host))
        return false;
    // The address connected to: a second connection to the same server goes there.
    remoteHost_ = host;
    remoteAddress_ = net::dotted(address).c_str();
    remotePort_ = port;
    socket_->getLocalAddress(localNumeric_, localPort_);
    localHost_ = "";
    localAddress_ = "";
    // Arms the lookup for this connection. The flag starts out true, so a stream that has not
    // connected answers with blanks and asks no name server.
    localLookedUp_ = false;
    return true;
}

bool NStream::startSecure(const char* host)
{
    if (!socket_)
        return false;
    std::string reason;
    secure_ = true;
    tls_ = std::make_unique<net::TlsClient>();
    if (!tls_->start(socket_->getDescriptor(), host, &reason)) {
        errorText_ = reason.c_str();
        releaseSocket();
        return false;
    }
    return true;
}

const CmStr& NStream::getLocalHost()
{
    getLocalAddress();
    return localHost_;
}

const CmStr& NStream::getLocalAddress()
{
    if (!localLookedUp_) {
        // Set before the lookup, so one without an answer is not tried again at each call.
        localLookedUp_ = true;
        std::string name, dottedAddress;
        if (net::reverseLookup(localNumeric_, name, dottedAddress)) {
            localHost_ = trimmed(name);
            localAddress_ = trimmed(dottedAddress);
        }
    }
    return localAddress_;
}

bool NStream::disconnect()
{
    tls_.reset();
    // The socket object stays, only its descriptor goes; an abort after this finds it closed and
    // leaves it alone.
    if (socket_)
        socket_->markClosed();
    return true;
}

int32_t NStream::readTextLine(CmStr& line, int32_t maxLength)
{
    if (!isNetworkReady())
        return -1;
    line = "";
    CmStr text;
    bool lastReadEmpty = false;
    int32_t length = 0;
    while (!aborted_.load() && length < maxLength) {
        char c = 0;
        // One byte at a time, so nothing beyond the line is taken and a wait on the descriptor
        // still sees what follows.
        if (read(&c, 1) != 1) {
            lastReadEmpty = true;
            break;
        }
        if (c == 0) {
            // The zero byte ends the line and is not part of it.
            break;
        }
        text += c;
        ++length;
        if (c == '\n') {
            // For GET, CR, LF the length is 5: dropping the LF leaves 4, dropping the CR leaves 3,
            // which is returned.
            text.erase(--length, 1);
            if (length > 0 && text[length - 1] == '\r')
                text.erase(--length, 1);
            break;
        }
    }
    // An empty line gives 0, the end of the stream -1. Text cut off by the end is still returned;
    // after an abort it is dropped.
    if (aborted_.load() || (lastReadEmpty && length == 0))
        return -1;
    line = text;
    return length;
}

void NStream::abort()
{
    // The flag is set before the lock is taken, so loops between two receives stop as well.
    if (aborted_.exchange(true))
        return;
    std::lock_guard<std::mutex> hold(socketLock_);
    if (socket_)
        socket_->shutdown();
}

// --- NBroadcastStream -----------------------------------------------------------------

bool NBroadcastStream::open(uint16_t port, int32_t mode)
{
    if (!isNetworkReady())
        return false;
    const int32_t fd = net::openBroadcastSocket(mode == kReceiving ? port : 0);
    if (fd < 0)
        return false;
    // The old socket goes only after the new one is there, so a failed open leaves the stream as
    // it was.
    if (socket_)
        socket_->release();
    socket_ = new NSocket(fd);
    mode_ = mode;
    // Kept in network order and turned back in write: 6996 (0x1B54) is stored as 0x541B on a
    // little-endian machine.
    broadcastPort_ = htons(port);
    return true;
}

int64_t NBroadcastStream::read(void* buffer, int64_t length)
{
    if (mode_ != kReceiving || !socket_ || length <= 0 || !socket_->waitReady(0))
        return 0;
    uint32_t sender = 0;
    uint16_t senderPort = 0;
    const int64_t n = net::receiveFrom(socket_->getDescriptor(), buffer, size_t(length), sender, senderPort);
    if (n < 0)
        return 0;
    remotePort_ = senderPort;
    sender_ = sender;
    // The numeric address is recorded first and replaced only if the lookup answers.
    remoteAddress_ = net::dotted(sender).c_str();
    std::string name, dottedAddress;
    if (net::reverseLookup(sender, name, dottedAddress)) {
        remoteHost_ = trimmed(name);
        remoteAddress_ = trimmed(dottedAddress);
    }
    return n;
}

int64_t NBroadcastStream::write(const void* buffer, int64_t length)
{
    if (mode_ != kSending || !socket_ || length <= 0)
        return 0;
    return net::sendBroadcast(socket_->getDescriptor(), buffer, size_t(length), ntohs(broadcastPort_),
                              htonl(broadcastAddress_));
}

void registerStreamNetworkClasses()
{
    registerClass<NSocket>(FShared::classRecord(), &createDefaultInstance<NSocket>);
    const FClass& stream = registerClass<NStream>(FStream::classRecord(), &createDefaultInstance<NStream>);
    // Needs the record that registering NStream returned as its parent, so it comes after it.
    registerClass<NBroadcastStream>(&stream, &createDefaultInstance<NBroadcastStream>);
    static FInitializer socketStart([] { return true; }, "NSocket");
    static FTerminator socketEnd([] { return true; }, "NSocket");
    static FInitializer streamStart([] { return NStream::setNetworkReady(true), true; }, "NStream");
    static FTerminator streamEnd([] { return true; }, "NStream");
}

} // namespace lumetra
