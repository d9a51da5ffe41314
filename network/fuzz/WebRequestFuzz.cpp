// A request from any client of the web server: the request reader never crashes and never
// serves a file from outside its root.
#include "network/NStream.h"
#include "network/NWebServer.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    // One server serves every input; the folders and files are made only on the first call.
    // secret.txt lies beside the root, not in it, and is the one file holding the word the last
    // check looks for.
    static lumetra::NWebServer* server = [] {
        NStream::setNetworkReady(true);
        const std::filesystem::path base = std::filesystem::temp_directory_path() / "lumetra-web-request-fuzz";
        std::filesystem::create_directories(base / "root/sub");
        std::ofstream(base / "root/page.txt") << "inside";
        std::ofstream(base / "secret.txt") << "outside";
        return new NWebServer((base / "root").c_str());
    }();
    if (size > 64 * 1024)
        return 0;
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0)
        return 0;
    const int32_t room = 256 * 1024;
    ::setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    ::setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
    // A short write counts as failure too, since the server would then see a cut request.
    if (size > 0 && ::write(ends[1], data, size) != ssize_t(size)) {
        ::close(ends[0]);
        ::close(ends[1]);
        return 0;
    }
    ::shutdown(ends[1], SHUT_WR);
    auto* connection = new NStream(new NSocket(ends[0]), false);
    server->serveConnection(*connection);
    // Released before the loop below, which reads until end of stream and would wait for as long
    // as the server's end stayed open.
    connection->release();
    std::string reply;
    char buffer[4096];
    for (ssize_t n; (n = ::read(ends[1], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, size_t(n));
    ::close(ends[1]);
    // A listing or the text of page.txt may come back; the content of secret.txt may not.
    if (reply.find("outside") != std::string::npos)
        std::abort();
    return 0;
}
