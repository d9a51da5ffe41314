// A 64 MB body over 127.0.0.1: through the http URL handler (open, then 64 KB reads) and,
// in the same run over the same server and bytes, through curl -s -o /dev/null. The counter
// "handler/curl" is the ratio of their times.
#include "foundation/object/FInitializer.h"
#include "network/FUrlHttpHandler.h"
#include "network/NetworkRegistration.h"
#include "persistence/streams/FStream.h"
#include "platform/net/NetSocket.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace lumetra;

namespace {

// Runs a small HTTP server on its own thread and fetches the same body from it twice per
// iteration, first through the FUrl handler and then through a curl process. The server takes one
// connection at a time, which suffices because the fetches follow one another. The handler's time
// becomes the iteration time, while curl's goes into the counters.
constexpr int64_t kBody = 64 * 1024 * 1024;

// Serves the body to every connection until stopped.
class BodyServer {
public:
    BodyServer() : body_(size_t(kBody), 'x')
    {
        listener_ = net::listenLoopback(0, 8, &port_);
        // Started last, because serve uses the listener and the body at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~BodyServer()
    {
        // Set before the shutdown, so that if the shutdown wakes the accept, the loop sees the
        // flag and ends.
        stop_ = true;
        net::shutdownBoth(listener_);
        thread_.join();
        // Closed after the join, so the thread cannot use a descriptor number that the system has
        // given out again.
        net::closeSocket(listener_);
    }
    uint16_t port() const { return port_; }

private:
    void serve()
    {
        const std::string header = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(kBody) + "\r\n\r\n";
        while (!stop_) {
            // The bounded wait lets the loop look at stop_ again when no client comes.
            const int32_t fd = net::acceptWithin(listener_, 1000);
            if (fd < 0)
                continue;
            std::string request;
            char buffer[4096];
            // The request may arrive in pieces, so the search covers all the text gathered so far.
            // Its content is ignored: any path gets the body.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int64_t n = net::receive(fd, buffer, sizeof buffer, 10000);
                if (n <= 0)
                    break;
                request.append(buffer, size_t(n));
            }
            bool ok = net::send(fd, header.data(), header.size(), 10000) == int64_t(header.size());
            for (int64_t sent = 0; ok && sent < kBody;) {
                const int64_t n = net::send(fd, body_.data() + sent, size_t(kBody - sent), 10000);
                // A send may take part of the data, and the next one goes on from there. A failure
                // clears ok, which ends the loop before sent is used again.
                ok = n > 0;
                sent += n;
            }
            net::shutdownBoth(fd);
            net::closeSocket(fd);
        }
    }

    std::vector<char> body_;
    int32_t listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void HttpBody(benchmark::State& state)
{
    // The library may call this function more than once; the static keeps the registration to one
    // run.
    static const bool started = [] {
        registerNetwork();
        return FInitializer::runAll();
    }();
    (void)started;
    BodyServer server;
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/body";
    const std::string curl = "curl -s -o /dev/null " + url;
    std::vector<char> buffer(64 * 1024);
    double handlerTotal = 0, curlTotal = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        auto* target = new FUrl(url.c_str());
        int64_t received = 0;
        // If no handler is found or the open fails, received stays 0 and the size check below
        // reports it.
        if (target->findHandler() && target->getHandler()->open()) {
            for (int64_t n; (n = target->getHandler()->getStream()->read(buffer.data(), int64_t(buffer.size()))) > 0;)
                received += n;
            target->getHandler()->close();
        }
        target->release();
        const double handler = seconds(start);
        if (received != kBody)
            state.SkipWithError("the handler did not get the whole body");
        start = std::chrono::steady_clock::now();
        // This time includes starting the shell and curl as well as the transfer.
        if (std::system(curl.c_str()) != 0)
            state.SkipWithError("curl failed");
        const double peer = seconds(start);
        handlerTotal += handler;
        curlTotal += peer;
        state.SetIterationTime(handler);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kBody);
    state.counters["curl_s"] = curlTotal / double(state.iterations());
    // A value below 1 means the handler was faster.
    state.counters["handler/curl"] = curlTotal > 0 ? handlerTotal / curlTotal : 0;
}
// A fixed count, as five iterations already move 5 * 2 * 64 = 640 MB.
BENCHMARK(HttpBody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
