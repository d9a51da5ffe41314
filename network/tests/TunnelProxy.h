#pragma once
// A proxy on 127.0.0.1 for the https tests: each connection, one after another, brings a
// request up to its empty line, which is kept; a scripted answer is sent and the connection
// closed, or (for an empty answer) the proxy connects to the port the CONNECT line names on
// 127.0.0.1, answers 200 and carries the bytes both ways until either side closes. Every
// wait is bounded.

#include "network/tests/SendAll.h"
#include "platform/net/NetSocket.h"

#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace lumetra::testing {

class TunnelProxy {
public:
    // An empty answer opens the tunnel.
    explicit TunnelProxy(std::vector<std::string> answers) : answers_(std::move(answers))
    {
        listener_ = net::listenLoopback(0, 4, &port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~TunnelProxy()
    {
        net::shutdownBoth(listener_);
        thread_.join();
        net::closeSocket(listener_);
    }
    TunnelProxy(const TunnelProxy&) = delete;
    TunnelProxy& operator=(const TunnelProxy&) = delete;

    uint16_t port() const { return port_; }
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    void serve()
    {
        for (const std::string& answer : answers_) {
            const int32_t fd = net::acceptWithin(listener_, 20000);
            if (fd < 0)
                return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int64_t n = net::receive(fd, buffer, sizeof buffer, 20000);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            {
                std::lock_guard<std::mutex> hold(lock_);
                requests_.push_back(request);
            }
            if (!answer.empty())
                sendAll(fd, answer);
            else
                carry(fd, request);
            net::shutdownBoth(fd);
            net::closeSocket(fd);
        }
    }
    // "CONNECT host:port": the server on this machine at that port.
    static void carry(int32_t client, const std::string& request)
    {
        const size_t colon = request.find(':', 8);
        const int32_t server = net::openSocket(AF_INET, SOCK_STREAM, 0);
        uint32_t address = 0;
        if (colon == std::string::npos || server < 0 || !net::parseDotted("127.0.0.1", address) ||
            !net::connectTo(server, address, uint16_t(std::atoi(request.c_str() + colon + 1)), 10000)) {
            sendAll(client, "HTTP/1.0 502 Bad Gateway\r\n\r\n");
            net::closeSocket(server);
            return;
        }
        sendAll(client, "HTTP/1.0 200 Connection established\r\n\r\n");
        pollfd ends[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        char buffer[16384];
        for (;;) {
            if (::poll(ends, 2, 20000) <= 0)
                break;
            bool closed = false;
            for (int i = 0; i < 2 && !closed; ++i) {
                if (!(ends[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                const int64_t n = net::receive(ends[i].fd, buffer, sizeof buffer, 1000);
                if (n <= 0 || net::send(ends[1 - i].fd, buffer, size_t(n), 20000) != n)
                    closed = true;
            }
            if (closed)
                break;
        }
        net::shutdownBoth(server);
        net::closeSocket(server);
    }

    std::vector<std::string> answers_;
    int32_t listener_ = -1;
    uint16_t port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> requests_;
};

} // namespace lumetra::testing
