/*
 * Opens and drives IPv4 sockets by plain descriptor, and runs TLS client sessions over them.
 * Waiting goes through waitReady, which connectTo, receive, send and acceptWithin call before they
 * act on a descriptor. Descriptors belong to the caller; a function closes one only when it opened
 * it itself and a later step failed. TlsClient takes an already connected descriptor, borrows it
 * for its session and reaches GnuTLS through a table of function pointers that is loaded once and
 * shared by the process. start must succeed before its receive and send can move data.
 */
#include "platform/net/NetSocket.h"

#include "platform/bundle/FLibraryFunctions.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gnutls/gnutls.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumetra::net {

namespace {

// Takes the address already in network byte order and the port in host order, so only the port is
// swapped. Callers passing a constant such as INADDR_LOOPBACK must apply htonl first.
sockaddr_in socketAddress(uint32_t address, uint16_t port)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    out.sin_addr.s_addr = address;
    return out;
}

// A null reason means the caller wants no text, so the other functions can report without testing
// the pointer.
void say(std::string* reason, const std::string& text)
{
    if (reason)
        *reason = text;
}

} // namespace

bool parseDotted(const char* text, uint32_t& address)
{
    in_addr parsed{};
    if (!text || inet_pton(AF_INET, text, &parsed) != 1)
        return false;
    address = parsed.s_addr;
    return true;
}

std::string dotted(uint32_t address)
{
    const auto* b = reinterpret_cast<const unsigned char*>(&address);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    return text;
}

bool resolve(const char* host, uint32_t& address, std::string* reason)
{
    // Numeric text is settled here without asking the resolver, so it works with no name service.
    // A null host also fails this test and is reported just below.
    if (parseDotted(host, address))
        return true;
    if (!host || !*host) {
        say(reason, "no host name was given");
        return false;
    }
    addrinfo hints{};
    // Restricting the family to IPv4 is what makes the cast to sockaddr_in below valid; the socket
    // type keeps the resolver from listing an address once per protocol.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int32_t error = getaddrinfo(host, nullptr, &hints, &found);
    if (error != 0 || !found) {
        say(reason, std::string("the host name \"") + host + "\" does not resolve (" + gai_strerror(error) + ")");
        return false;
    }
    // The address is copied out before the list is freed, as the entry lives inside that list.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

bool reverseLookup(uint32_t address, std::string& name, std::string& dottedAddress)
{
    const sockaddr_in where = socketAddress(address, 0);
    char host[NI_MAXHOST];
    // NI_NAMEREQD makes an address without a name fail; without it the call would succeed and
    // return the numeric text as if it were a name.
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&where), sizeof where, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return false;
    uint32_t first = address;
    // The name is looked up forward again, so the dotted result can differ from the address asked
    // about. If that lookup fails, the original address is used.
    if (!resolve(host, first))
        first = address;
    name = host;
    dottedAddress = dotted(first);
    return true;
}

int32_t openSocket(int32_t domain, int32_t type, int32_t protocol)
{
    // Setting close-on-exec in the same call leaves no moment in which another thread's fork and
    // exec could inherit the descriptor.
    return ::socket(domain, type | SOCK_CLOEXEC, protocol);
}

bool setNonBlocking(int32_t fd, bool on)
{
    if (fd < 0)
        return false;
    // The current flags are read first so that only O_NONBLOCK changes and the other status flags
    // survive.
    const int32_t flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0;
}

int32_t waitReady(int32_t fd, WaitMode mode, int32_t timeoutMs)
{
    // poll ignores negative descriptors and would sit out the whole timeout, so they are refused
    // here.
    if (fd < 0)
        return -1;
    pollfd entry{};
    entry.fd = fd;
    entry.events = mode == WaitMode::readable ? POLLIN : mode == WaitMode::writable ? POLLOUT : POLLPRI;
    for (;;) {
        const int32_t result = ::poll(&entry, 1, timeoutMs);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return result < 0 ? -1 : 0;
        // The requested event is tested before the hang-up and error bits, so data that arrived
        // before a peer closed can still be read.
        if (entry.revents & entry.events)
            return 1;
        // Hung up or failed: a receive would see the end; report it as readable so the
        // caller's receive gives 0, otherwise as a failed wait.
        if (mode == WaitMode::readable && (entry.revents & POLLHUP))
            return 1;
        return -1;
    }
}

bool connectTo(int32_t fd, uint32_t address, uint16_t port, int32_t timeoutMs, std::string* reason)
{
    const sockaddr_in where = socketAddress(address, port);
    const std::string target = dotted(address) + ":" + std::to_string(port);
    // Non-blocking mode makes connect return at once with EINPROGRESS, which lets waitReady apply
    // the timeout instead of the system's own, much longer one.
    if (!setNonBlocking(fd, true)) {
        say(reason, "the socket cannot be used");
        return false;
    }
    int32_t result = ::connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where);
    if (result != 0 && errno == EINPROGRESS) {
        const int32_t ready = waitReady(fd, WaitMode::writable, timeoutMs);
        if (ready == 0) {
            say(reason, "the connection to " + target + " timed out");
            return false;
        }
        // Writable only means the attempt has finished, not that it succeeded; SO_ERROR holds the
        // outcome, 0 for a connection. When the wait or the query itself fails, the attempt is
        // reported as refused.
        int32_t error = 0;
        socklen_t length = sizeof error;
        if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            error = ECONNREFUSED;
        // The late outcome is put into errno and result as an immediate connect would have left
        // them, so one branch below reports both kinds of failure.
        errno = error;
        result = error == 0 ? 0 : -1;
    }
    if (result != 0) {
        say(reason, "the connection to " + target + " failed (" + std::strerror(errno) + ")");
        return false;
    }
    // Blocking mode is restored only on success. After a failure the descriptor stays open and
    // non-blocking, and the caller still has to close it.
    setNonBlocking(fd, false);
    return true;
}

int64_t receive(int32_t fd, void* buffer, size_t length, int32_t timeoutMs)
{
    // Answered before any wait: a zero length gives 0 without touching the socket, so a caller
    // that reads 0 as the end of the stream must not ask for zero bytes.
    if (length == 0)
        return 0;
    const int32_t ready = waitReady(fd, WaitMode::readable, timeoutMs);
    if (ready <= 0)
        return -1;
    for (;;) {
        // MSG_DONTWAIT keeps this from blocking if the data is gone after the wait, for instance
        // taken by another reader. The loop then waits again, with the full timeout each time.
        const ssize_t n = ::recv(fd, buffer, length, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (waitReady(fd, WaitMode::readable, timeoutMs) <= 0)
                return -1;
            continue;
        }
        return n;
    }
}

int64_t send(int32_t fd, const void* buffer, size_t length, int32_t timeoutMs)
{
    if (length == 0)
        return 0;
    if (waitReady(fd, WaitMode::writable, timeoutMs) <= 0)
        return -1;
    for (;;) {
        // The count may be smaller than length, so a caller with more to send must call again with
        // the rest. MSG_NOSIGNAL turns a closed peer into an EPIPE result instead of a signal that
        // would end the process.
        const ssize_t n = ::send(fd, buffer, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        return n;
    }
}

bool localAddress(int32_t fd, uint32_t& address, uint16_t& port)
{
    sockaddr_in own{};
    socklen_t length = sizeof own;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0)
        return false;
    address = own.sin_addr.s_addr;
    port = ntohs(own.sin_port);
    return true;
}

void shutdownBoth(int32_t fd)
{
    // Only the connection ends; the descriptor stays open, so its number cannot be reused while
    // another thread is still waiting on it. closeSocket releases it afterwards.
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

void closeSocket(int32_t fd)
{
    if (fd >= 0)
        ::close(fd);
}

bool bindLoopback(int32_t fd, uint16_t port, int32_t backlog, uint16_t* boundPort)
{
    const int32_t yes = 1;
    // Must come before bind to have an effect: it allows a port to be bound again while old
    // connections on it linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const sockaddr_in where = socketAddress(htonl(INADDR_LOOPBACK), port);
    uint32_t ignored = 0;
    uint16_t bound = 0;
    // The order matters: the port is read back after bind, because only then is a requested port 0
    // replaced by the real one. On failure the descriptor is left open for its owner to close.
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(fd, backlog) != 0 || !localAddress(fd, ignored, bound))
        return false;
    if (boundPort)
        *boundPort = bound;
    return true;
}

int32_t listenLoopback(uint16_t port, int32_t backlog, uint16_t* boundPort)
{
    const int32_t fd = openSocket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (!bindLoopback(fd, port, backlog, boundPort)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int32_t acceptWithin(int32_t listener, int32_t timeoutMs, uint32_t* peer)
{
    if (waitReady(listener, WaitMode::readable, timeoutMs) <= 0)
        return -1;
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // The accepted socket does not inherit close-on-exec from the listener, so it is asked for
    // again here.
    const int32_t fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &length, SOCK_CLOEXEC);
    if (fd >= 0 && peer)
        *peer = from.sin_addr.s_addr;
    return fd;
}

int32_t openBroadcastSocket(uint16_t port)
{
    const int32_t fd = openSocket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return -1;
    const int32_t yes = 1;
    const sockaddr_in where = socketAddress(htonl(INADDR_ANY), port);
    // Without SO_BROADCAST the system refuses a send to a broadcast address with EACCES.
    if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &yes, sizeof yes) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int64_t sendBroadcast(int32_t fd, const void* buffer, size_t length, uint16_t port, uint32_t address)
{
    const sockaddr_in where = socketAddress(address, port);
    return ::sendto(fd, buffer, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&where), sizeof where);
}

int64_t receiveFrom(int32_t fd, void* buffer, size_t length, uint32_t& sender, uint16_t& senderPort)
{
    sockaddr_in from{};
    socklen_t size = sizeof from;
    // There is no wait here: on a blocking socket the call lasts until a datagram comes, so a
    // caller needing a limit uses waitReady first. A datagram longer than the buffer is cut and
    // the rest lost, and 0 means an empty datagram, not an end.
    const ssize_t n = ::recvfrom(fd, buffer, length, 0, reinterpret_cast<sockaddr*>(&from), &size);
    if (n < 0)
        return -1;
    sender = from.sin_addr.s_addr;
    senderPort = from.sin_port;
    return n;
}

// --- TLS ------------------------------------------------------------------------------

namespace {

// The TLS library, opened by the first secure connection rather than at every program's
// start: it brings some ten libraries of its own, which a command that fetches nothing over
// TLS never needs. Every function used is found once and kept for the process.
#define LUMETRA_TLS_FUNCTIONS(X) \
    X(gnutls_certificate_allocate_credentials) \
    X(gnutls_certificate_free_credentials) \
    X(gnutls_certificate_set_x509_system_trust) \
    X(gnutls_certificate_set_x509_trust_file) \
    X(gnutls_certificate_verification_status_print) \
    X(gnutls_credentials_set) \
    X(gnutls_deinit) \
    X(gnutls_error_is_fatal) \
    X(gnutls_handshake) \
    X(gnutls_handshake_set_timeout) \
    X(gnutls_init) \
    X(gnutls_record_recv) \
    X(gnutls_record_send) \
    X(gnutls_record_set_timeout) \
    X(gnutls_server_name_set) \
    X(gnutls_session_get_verify_cert_status) \
    X(gnutls_session_set_verify_cert) \
    X(gnutls_set_default_priority) \
    X(gnutls_strerror) \
    X(gnutls_transport_set_int2)

// The library by the file name of the major version compiled against.
constexpr const char* kTlsLibrary = "libgnutls.so.30";

// One pointer for each listed function, declared and visited from the same list, so a new GnuTLS
// call needs just one new entry there. The pointers may be used only while error is empty.
struct Tls {
    LUMETRA_TLS_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    // The library's own release function, which it exports as a variable: the variable.
    gnutls_free_function* freeFunction = nullptr;
    std::string error; // why TLS cannot be used; "" when it can

    template <class Visit>
    void eachFunction(Visit&& visit)
    {
        LUMETRA_TLS_FUNCTIONS(LUMETRA_LIBRARY_VISIT_ONE)
        visit("gnutls_free", freeFunction);
    }
};

// The first call loads the library, and concurrent first callers wait for it, as the language
// guarantees for a local static. A failure is kept too: later calls return the same error without
// another attempt. The table is never deleted, so a client destroyed during program exit can still
// use it.
const Tls& tls()
{
    // Filled once, kept for the process; the library stays loaded.
    static const Tls* const result = [] {
        auto* table = new Tls;
        FLibraryFunctions functions({kTlsLibrary});
        if (!functions.fill(*table))
            table->error = functions.error("the TLS library");
        return table;
    }();
    return *result;
}

} // namespace

TlsClient::~TlsClient() { end(); }

// Safe to repeat, since both pointers are cleared at the end. The session goes first because it
// refers to the credentials. The socket is not closed; it remains the caller's.
void TlsClient::end()
{
    if (!session_ && !credentials_)
        return;
    // Only a started client holds them, and only once the library was found.
    const Tls& api = tls();
    if (session_)
        api.gnutls_deinit(static_cast<gnutls_session_t>(session_));
    if (credentials_)
        api.gnutls_certificate_free_credentials(static_cast<gnutls_certificate_credentials_t>(credentials_));
    session_ = nullptr;
    credentials_ = nullptr;
}

bool TlsClient::start(int32_t fd, const char* hostName, std::string* reason)
{
    // Drops any earlier session, so one client can be started again on another socket.
    end();
    const Tls& api = tls();
    if (!api.error.empty()) {
        say(reason, "no secure connection can be made: " + api.error);
        return false;
    }
    gnutls_certificate_credentials_t credentials = nullptr;
    if (api.gnutls_certificate_allocate_credentials(&credentials) != GNUTLS_E_SUCCESS) {
        say(reason, "the secure connection cannot be prepared");
        return false;
    }
    // Stored at once, so that end() releases the credentials if a later step fails.
    credentials_ = credentials;
    api.gnutls_certificate_set_x509_system_trust(credentials);
    // This file adds to the system's authorities and does not replace them; an unset or empty
    // variable changes nothing.
    if (const char* extra = std::getenv("LUMETRA_TLS_CA_FILE"); extra && *extra)
        api.gnutls_certificate_set_x509_trust_file(credentials, extra, GNUTLS_X509_FMT_PEM);
    gnutls_session_t session = nullptr;
    if (api.gnutls_init(&session, GNUTLS_CLIENT) != GNUTLS_E_SUCCESS) {
        say(reason, "the secure connection cannot be prepared");
        end();
        return false;
    }
    session_ = session;
    const std::string host(hostName ? hostName : "");
    uint32_t ignored = 0;
    // A name is sent for the server's choice of certificate; an address is not a name.
    if (!parseDotted(host.c_str(), ignored))
        api.gnutls_server_name_set(session, GNUTLS_NAME_DNS, host.data(), host.size());
    api.gnutls_set_default_priority(session);
    api.gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials);
    // Makes the handshake itself check the chain and the host name, so an unacceptable certificate
    // appears below as a handshake error and needs no separate check afterwards.
    api.gnutls_session_set_verify_cert(session, host.c_str(), 0);
    api.gnutls_transport_set_int2(session, fd, fd);
    api.gnutls_handshake_set_timeout(session, kConnectTimeoutMs);
    // Only a starting value: receive sets its own limit on every call.
    api.gnutls_record_set_timeout(session, kReceiveTimeoutMs);
    int32_t result;
    // Non-fatal results, such as an interruption or a warning alert, leave the handshake
    // resumable, so it is called again until it completes or fails for good.
    do {
        result = api.gnutls_handshake(session);
    } while (result < 0 && api.gnutls_error_is_fatal(result) == 0);
    if (result < 0) {
        std::string why = api.gnutls_strerror(result);
        // The general error text says only that verification failed; the status bits tell why,
        // such as an unknown issuer or a wrong name. If they cannot be printed, the general text
        // stays.
        if (result == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
            const unsigned status = api.gnutls_session_get_verify_cert_status(session);
            gnutls_datum_t text{};
            if (api.gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
                why = reinterpret_cast<const char*>(text.data);
                (*api.freeFunction)(text.data);
            }
        }
        say(reason, "the secure connection to \"" + host + "\" failed: " + why);
        end();
        return false;
    }
    return true;
}

int64_t TlsClient::receive(void* buffer, size_t length, int32_t timeoutMs)
{
    // A missing session is an error even for zero bytes; with a session, zero bytes give 0 at
    // once.
    if (!session_ || length == 0)
        return session_ ? 0 : -1;
    const Tls& api = tls();
    auto* session = static_cast<gnutls_session_t>(session_);
    api.gnutls_record_set_timeout(session, static_cast<unsigned>(timeoutMs));
    for (;;) {
        const ssize_t n = api.gnutls_record_recv(session, buffer, length);
        if (n == GNUTLS_E_INTERRUPTED || n == GNUTLS_E_AGAIN)
            continue;
        // A peer that closes without the closing alert ends the stream as well.
        if (n == GNUTLS_E_PREMATURE_TERMINATION)
            return 0;
        // The library returns 0 itself when the peer sends its closing alert; a timeout is
        // negative and becomes -1 like other errors.
        return n < 0 ? -1 : n;
    }
}

int64_t TlsClient::send(const void* buffer, size_t length)
{
    if (!session_)
        return -1;
    if (length == 0)
        return 0;
    const Tls& api = tls();
    for (;;) {
        // Repeating with the same buffer and length is what GnuTLS requires after an interrupted
        // send. One call sends at most one record, so with the usual 16384-byte limit a 20000-byte
        // buffer returns 16384 and the caller must send the other 3616.
        const ssize_t n = api.gnutls_record_send(static_cast<gnutls_session_t>(session_), buffer, length);
        if (n == GNUTLS_E_INTERRUPTED || n == GNUTLS_E_AGAIN)
            continue;
        return n < 0 ? -1 : n;
    }
}

} // namespace lumetra::net
