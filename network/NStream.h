#pragma once
// Sockets and network streams. NSocket holds one descriptor; NStream is a byte stream over
// a connected TCP socket (optionally through a TLS session: the secure flag) with reads and
// writes that loop until done and a text-line reader for protocol headers; NBroadcastStream
// is the datagram variant that sends to the broadcast address and records each sender.
//
// Failures are results only (false, 0, -1, or the socket codes below). Every wait is
// bounded (net::kConnectTimeoutMs, net::kReceiveTimeoutMs). Another thread ends a blocked
// read with abort, which shuts the socket down; the owner closes it.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "persistence/streams/FStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace lumetra {

namespace net {
class TlsClient;
}

// The system refused to make a socket / to tell a socket's own address.
inline constexpr int32_t kSocketCreateFailed = -3001;
inline constexpr int32_t kSocketAddressFailed = -3004;

class NSocket : public FShared {
    LUMETRA_DECLARE_CLASS(NSocket, FShared)
public:
    NSocket() = default;
    // Adopts a connected descriptor (a served connection).
    explicit NSocket(int32_t descriptor) : descriptor_(descriptor) {}
    NSocket(const NSocket&) = delete;
    NSocket& operator=(const NSocket&) = delete;
    ~NSocket() override;
    CmObject* clone() const override { return nullptr; }

    // 0, or kSocketCreateFailed; applies non-blocking mode when the flag is already set.
    int32_t create(int32_t domain, int32_t type, int32_t protocol);
    // 0 with the flag stored; -1 without a descriptor or when refused.
    int32_t setNonBlocking(bool on);
    bool isValid() const { return descriptor_.load() != -1; }
    // Waits at most the receive time for mode 0 readable, 1 writable, 2 exceptional.
    bool waitReady(int32_t mode);
    // Fills the buffer with zeros, then one receive: the count, 0 at the end, < 0 on error.
    int64_t receive(void* buffer, int64_t length);
    int64_t send(const void* buffer, int64_t length);
    // 0, or kSocketAddressFailed (the port is 0 then). The address is in network order.
    int32_t getLocalAddress(uint32_t& address, uint16_t& port);
    // The first call releases the descriptor; later calls do nothing.
    void markClosed();
    // Shuts both directions down, then markClosed.
    void close();
    // Shuts both directions down only: a receive blocked in another thread returns.
    void shutdown();
    bool isClosed() const { return closed_.load(); }
    int32_t getDescriptor() const { return descriptor_.load(); }

private:
    std::atomic<int32_t> descriptor_{-1};
    bool nonBlocking_ = false;
    std::atomic<bool> closed_{false};
};

class NStream : public FStream {
    LUMETRA_DECLARE_CLASS(NStream, FStream)
public:
    using FStream::read;
    using FStream::write;

    explicit NStream(bool secure = false);
    // Adopts a connected socket (a served connection); the stream owns it.
    NStream(NSocket* socket, bool secure);
    NStream(const NStream&) = delete;
    NStream& operator=(const NStream&) = delete;
    ~NStream() override;
    // A stream cannot share its socket without a reference of its own: no clones.
    CmObject* clone() const override { return nullptr; }

    // Loops until length bytes came or a receive gives 0 or less; the count received.
    int64_t read(void* buffer, int64_t length) override;
    // Whether a read stopped on a receive that failed or timed out rather than at the
    // peer's orderly close: what came before it may be cut short.
    bool readFailed() const { return readFailed_; }
    // Loops until all were sent or a send gives 0 or less; the count sent.
    int64_t write(const void* buffer, int64_t length) override;
    int64_t seek(int64_t, int32_t) override { return 0; }
    int64_t tell() override { return 0; }
    void rewind() override {}

    // Resolves the host (a dotted address is not looked up), connects, and with the secure
    // flag runs the TLS handshake with the certificate checked against the host name.
    virtual bool connect(const char* host, uint16_t port, int32_t protocol);
    // Runs the TLS handshake over the connected socket (a tunnel a proxy opened), the
    // certificate checked against the host name; the stream is secure from then on.
    bool startSecure(const char* host);
    // Releases the socket without a shutdown; true.
    virtual bool disconnect();
    // One line without its LF (or CR LF) or its final zero byte; at most maxLength
    // characters, the rest comes with the next call. -1 when aborted, or when nothing came;
    // otherwise the line's length.
    virtual int32_t readTextLine(CmStr& line, int32_t maxLength = kMaxLineLength);
    // The first call marks the stream aborted and shuts its socket down; any thread.
    virtual void abort();

    bool isSecure() const { return secure_; }
    bool isAborted() const { return aborted_.load(); }
    NSocket* getSocket() const { return socket_; }
    // The own end's name and dotted address, looked up on first use after a connect (a
    // reverse lookup may wait on a name server, which a transfer need not); blank without
    // an answer.
    const CmStr& getLocalHost();
    const CmStr& getLocalAddress();
    uint16_t getLocalPort() const { return localPort_; }
    const CmStr& getRemoteHost() const { return remoteHost_; }
    const CmStr& getRemoteAddress() const { return remoteAddress_; }
    uint16_t getRemotePort() const { return remotePort_; }
    // Why the last connect failed, as words for the user ("" after a success).
    const char* getErrorText() const { return errorText_.text(); }

    // The network-ready flag the "NStream" start-up hook sets; every operation fails while
    // it is off. Tests switch it.
    static bool isNetworkReady();
    static void setNetworkReady(bool ready);

    static constexpr int32_t kMaxLineLength = 8192;

protected:
    NSocket* socket_ = nullptr;
    // Guards socket_ against abort() from another thread while it is made or let go.
    std::mutex socketLock_;
    bool secure_ = false;
    std::atomic<bool> aborted_{false};
    bool readFailed_ = false;
    CmStr remoteHost_;
    CmStr remoteAddress_;
    uint16_t remotePort_ = 0;
    CmStr localHost_;
    CmStr localAddress_;
    uint16_t localPort_ = 0;
    uint32_t localNumeric_ = 0;
    bool localLookedUp_ = true;
    CmStr errorText_;
    std::unique_ptr<net::TlsClient> tls_;

private:
    void releaseSocket();
};

class NBroadcastStream : public NStream {
    LUMETRA_DECLARE_CLASS(NBroadcastStream, NStream)
public:
    using NStream::read;
    using NStream::write;
    enum Mode : int32_t { kSending = 0, kReceiving = 1 };

    NBroadcastStream() = default;
    // A datagram socket with broadcasting allowed: bound to port for receiving, sending to
    // it otherwise. False when the system refuses.
    bool open(uint16_t port, int32_t mode);

    // Mode 1: one datagram within the receive time, its sender recorded; 0 otherwise.
    int64_t read(void* buffer, int64_t length) override;
    // Mode 0: the bytes as one datagram to the broadcast address at the port; 0 otherwise.
    int64_t write(const void* buffer, int64_t length) override;
    bool connect(const char*, uint16_t, int32_t) override { return false; }
    bool disconnect() override { return true; }
    int32_t readTextLine(CmStr&, int32_t) override { return 0; }

    int32_t getMode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    // Network byte order, as the sender's port.
    uint16_t getBroadcastPort() const { return broadcastPort_; }
    // Where mode 0 sends, host byte order: 255.255.255.255 unless set (the loopback
    // broadcast 127.255.255.255 reaches the programs of this machine alone).
    void setBroadcastAddress(uint32_t address) { broadcastAddress_ = address; }
    // The last datagram's sender, network byte order (0 before one came).
    uint32_t getSenderAddress() const { return sender_; }

    static constexpr uint32_t kLoopbackBroadcast = 0x7FFFFFFFu; // 127.255.255.255

private:
    uint16_t broadcastPort_ = 0;
    uint32_t broadcastAddress_ = 0xFFFFFFFFu;
    uint32_t sender_ = 0;
    int32_t mode_ = kSending;
};

} // namespace lumetra
