#pragma once
// A scripted TCP server on 127.0.0.1 for the network tests: it listens on a port the system
// picks, accepts a bounded number of connections one after another, reads each request up
// to its empty line (or, for a raw connection, until the peer closes), keeps what came,
// sends that connection's scripted reply and closes. Every wait is bounded.

#include "platform/net/NetSocket.h"

#include <sys/socket.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumetra::testing {

class TestServer {
public:
    // What one connection gets: the reply bytes, sent after the request came. With
    // readUntilClose the server reads until the client closes (one message per
    // connection) and replies nothing.
    struct Reply {
        std::string bytes;
        bool readUntilClose = false;
        // Hold the connection open without replying until release() is called.
        bool hold = false;
        // After the bytes, break the connection off (a reset) instead of closing it.
        bool reset = false;
    };

    explicit TestServer(std::vector<Reply> replies) : replies_(std::move(replies))
    {
        listener_ = net::listenLoopback(0, 8, &port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~TestServer()
    {
        release();
        // Wakes a wait for a connection that will not come.
        net::shutdownBoth(listener_);
        if (thread_.joinable())
            thread_.join();
        net::closeSocket(listener_);
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    uint16_t port() const { return port_; }
    // The requests received so far (each as it came).
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }
    // Waits (bounded) until n connections were accepted.
    bool waitForAccepted(size_t n)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return accepted_ >= n; });
    }
    // Waits (bounded) until every scripted connection was served.
    bool waitForDone()
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(20), [&] { return done_; });
    }
    void release()
    {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    bool isReleased()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return released_;
    }
    void serve()
    {
        for (const Reply& reply : replies_) {
            const int32_t fd = net::acceptWithin(listener_, 20000);
            if (fd < 0 || isReleased()) {
                net::closeSocket(fd);
                break;
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                ++accepted_;
                changed_.notify_all();
            }
            std::string request;
            char buffer[4096];
            while (reply.readUntilClose || request.find("\r\n\r\n") == std::string::npos) {
                const int64_t n = net::receive(fd, buffer, sizeof buffer, 20000);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(request);
            }
            if (reply.hold) {
                std::unique_lock<std::mutex> hold(lock_);
                changed_.wait_for(hold, std::chrono::seconds(20), [&] { return released_; });
            }
            for (size_t sent = 0; sent < reply.bytes.size();) {
                const int64_t n = net::send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, 20000);
                if (n <= 0)
                    break;
                sent += size_t(n);
            }
            if (reply.reset) {
                const linger abort{1, 0};
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            } else {
                net::shutdownBoth(fd);
            }
            net::closeSocket(fd);
        }
        std::lock_guard<std::mutex> hold(lock_);
        done_ = true;
        changed_.notify_all();
    }

    std::vector<Reply> replies_;
    int32_t listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<std::string> requests_;
    size_t accepted_ = 0;
    bool done_ = false;
    bool released_ = false;
};

} // namespace lumetra::testing
