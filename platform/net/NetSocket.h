#pragma once
// IPv4 TCP and UDP sockets over the POSIX calls, with every wait bounded: name lookup with
// getaddrinfo, reverse lookup with getnameinfo, readiness with poll. A socket that another
// thread shuts down wakes a blocked wait at once (the wait then reports the end).
//
// Addresses are IPv4 in network byte order; ports in host order unless a name says
// otherwise. Nothing here throws or prints; failures are results, with a reason where the
// caller may show one.

#include <cstddef>
#include <cstdint>
#include <string>

namespace lumetra::net {

// How long a connection attempt and a wait for data may take.
inline constexpr int32_t kConnectTimeoutMs = 10000;
inline constexpr int32_t kReceiveTimeoutMs = 30000;

enum class WaitMode : int32_t { readable = 0, writable = 1, exceptional = 2 };

// The address of a dotted IPv4 text ("10.0.0.2"); false for anything else (no lookup).
bool parseDotted(const char* text, uint32_t& address);
// "%d.%d.%d.%d" of an address.
std::string dotted(uint32_t address);
// A dotted text as it is, else the first IPv4 address the name resolves to; false with the
// resolver's reason when it does not resolve.
bool resolve(const char* host, uint32_t& address, std::string* reason = nullptr);
// The host name of an address and the dotted form of the answer's first address; false
// when the lookup gives nothing.
bool reverseLookup(uint32_t address, std::string& name, std::string& dottedAddress);

// A new descriptor, or -1.
int32_t openSocket(int32_t domain, int32_t type, int32_t protocol);
// false when the descriptor refuses the mode.
bool setNonBlocking(int32_t fd, bool on);
// 1 ready, 0 the time ran out, -1 an error or a socket that was shut down.
int32_t waitReady(int32_t fd, WaitMode mode, int32_t timeoutMs);
// Connects within the time; false with a reason when refused, unreachable or too slow.
bool connectTo(int32_t fd, uint32_t address, uint16_t port, int32_t timeoutMs, std::string* reason = nullptr);
// One receive after waiting at most timeoutMs for data: the count, 0 at the end of the
// stream (or after a shutdown), -1 on an error or when the time ran out.
int64_t receive(int32_t fd, void* buffer, size_t length, int32_t timeoutMs);
// One send (never raising SIGPIPE) after waiting for room: the count, or -1.
int64_t send(int32_t fd, const void* buffer, size_t length, int32_t timeoutMs);
// The socket's own address and port; false when the system refuses.
bool localAddress(int32_t fd, uint32_t& address, uint16_t& port);
// Ends both directions; a blocked wait or receive of another thread returns.
void shutdownBoth(int32_t fd);
void closeSocket(int32_t fd);

// Binds a TCP socket to 127.0.0.1 at the port (0: one the system picks) and listens;
// false when refused. boundPort receives the port.
bool bindLoopback(int32_t fd, uint16_t port, int32_t backlog, uint16_t* boundPort);
// A TCP socket listening on 127.0.0.1 (port 0: one the system picks); -1 when refused.
// boundPort receives the port it listens on.
int32_t listenLoopback(uint16_t port, int32_t backlog, uint16_t* boundPort);
// The next connection within the time, or -1; peer receives its address when given.
int32_t acceptWithin(int32_t listener, int32_t timeoutMs, uint32_t* peer = nullptr);

// A UDP socket with broadcasting allowed, bound to the port on every address (0: any).
int32_t openBroadcastSocket(uint16_t port);
// One datagram to the broadcast address (network order; 255.255.255.255 unless given) at the
// port: the system's result.
int64_t sendBroadcast(int32_t fd, const void* buffer, size_t length, uint16_t port,
                      uint32_t address = 0xFFFFFFFFu);
// One datagram and its sender: the length, or -1.
int64_t receiveFrom(int32_t fd, void* buffer, size_t length, uint32_t& sender, uint16_t& senderPort);

// A TLS client session over a connected socket: the system's trust store (and the one file
// LUMETRA_TLS_CA_FILE names, for tests), the server's certificate checked against the host
// name. There is no way to turn checking off and no fallback to plain text.
class TlsClient {
public:
    TlsClient() = default;
    ~TlsClient();
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // The handshake within the connect time; false with a reason when it fails, the
    // certificate is not trusted or names another host.
    bool start(int32_t fd, const char* hostName, std::string* reason = nullptr);
    // As receive and send above, through the session.
    int64_t receive(void* buffer, size_t length, int32_t timeoutMs);
    int64_t send(const void* buffer, size_t length);
    bool isStarted() const { return session_ != nullptr; }

private:
    void end();
    void* session_ = nullptr;
    void* credentials_ = nullptr;
};

} // namespace lumetra::net
