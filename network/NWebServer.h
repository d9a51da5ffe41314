#pragma once
// A small web server: NServer holds a TCP server socket on 127.0.0.1, NHttpServer serves its
// connections (at most maxConnections at once across the process, each request read within
// the table's timeout) and NWebServer builds the reply to a request for a path below its document root:
// a folder listing, a file with a header chosen by its kind, or "400 Bad Request".
//
// The root is given by the caller (none: every request gets the 400 reply); a resolved path
// never leaves it, links included. Reply headers end their lines with LF alone.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "network/NStream.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace lumetra {

class FStream;

class NServer : public FShared {
    LUMETRA_DECLARE_CLASS(NServer, FShared)
public:
    static constexpr int32_t kClosed = 3;

    NServer() : NServer(0, 6, 0) {}
    // Makes the socket (AF_INET, SOCK_STREAM, protocol); listen binds it.
    NServer(uint16_t port, int32_t protocol, uint8_t option);
    NServer(const NServer&) = delete;
    NServer& operator=(const NServer&) = delete;
    ~NServer() override;
    CmObject* clone() const override { return nullptr; }

    // Binds the socket to 127.0.0.1 at the port (0: one the system picks) and listens.
    bool listen();
    // The next connection within the time, as a stream that owns its socket; null when none
    // came or the server was closed.
    NStream* accept(int32_t timeoutMs);
    // Closes the socket (a wait for a connection ends) and sets the closed state.
    void close();

    uint16_t getPort() const { return port_; }
    int32_t getState() const { return state_.load(); }
    bool isValid() const { return socket_.isValid(); }

private:
    uint16_t port_ = 0;
    int32_t protocol_ = 6;
    NSocket socket_;
    uint8_t option_ = 0;
    // close may come from another thread than the one waiting in accept.
    std::atomic<int32_t> state_{0};
};

// The reply that buildReply fills: the header text and, when the body is a file, its stream.
struct NHttpReply {
    FStream* stream = nullptr; // one reference; null when the header holds everything
    int32_t size = 0;
    CmStr streamKind;   // "FFileStream" for a file body
    CmStr transferKind; // "block/char" for a file body
    CmStr header;
};

class NHttpServer : public FShared {
    LUMETRA_DECLARE_CLASS(NHttpServer, FShared)
public:
    explicit NHttpServer(int32_t connectionLimit = 5);
    NHttpServer(const NHttpServer&) = delete;
    NHttpServer& operator=(const NHttpServer&) = delete;
    ~NHttpServer() override;
    CmObject* clone() const override { return nullptr; }

    // The base does nothing and answers true.
    virtual bool buildReply(const CmStr& request, const CmStr& path, NHttpReply& reply);
    virtual bool finishReply(NHttpReply& reply);

    // Accepts and serves connections of the server until `requests` were served (each
    // connection one request), at most getMaxConnections at once; false when the server
    // closed first. A request that does not arrive within the timeout is dropped. A set
    // `stop` ends the wait for the next connection within a second (false then too).
    bool serve(NServer& server, int32_t requests, const std::atomic<bool>* stop = nullptr);
    // Serves one connection: reads the request line and header, builds and sends the reply.
    void serveConnection(NStream& connection);

    // The limit of the process's connection table: every server of the process serves at
    // most that many connections together, the limit given to the server that made it.
    int32_t getMaxConnections() const;
    int32_t getTimeout() const;
    // The connections all servers of the process are serving now.
    static int32_t getServingCount();

    struct ConnectionTable;

private:
    int32_t counts_[2] = {5, 5};
    std::shared_ptr<ConnectionTable> table_;
    int32_t serving_ = 0; // this server's, under the table's lock
};

class NWebServer : public NHttpServer {
    LUMETRA_DECLARE_CLASS(NWebServer, NHttpServer)
public:
    NWebServer() = default;
    // The document root: an existing folder; none serves nothing but the 400 reply.
    explicit NWebServer(const char* root, int32_t connectionLimit = 5);

    bool buildReply(const CmStr& request, const CmStr& path, NHttpReply& reply) override;
    bool finishReply(NHttpReply& reply) override;

    const std::string& getRoot() const { return root_; }

private:
    // The file or folder the path names inside the root, links resolved; false when it lies
    // outside the root, names a ".." segment, or does not exist.
    bool resolve(const CmStr& path, std::string& out) const;
    void buildListing(const CmStr& path, const std::string& folder, NHttpReply& reply) const;

    std::string root_; // resolved, without a trailing "/"
};

} // namespace lumetra
