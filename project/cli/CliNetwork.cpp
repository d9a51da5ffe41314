// lumetra-cli fetch URL OUT: the resource of a file, ftp, http or https URL (http through the
// settings' proxy when they name one) into the file OUT, put in place only when the whole
// transfer arrived. A transfer that fails exits 5 with one sentence naming the cause.
// lumetra-cli web-serve ROOT [--port P] [--requests N]: the folder ROOT on 127.0.0.1 for N
// requests; the first line says where.
// lumetra-cli peer-hello HOST:PORT: announces the peer to the messenger, which lists it and
// sends it a greeting; a peer that cannot be reached exits 5.

#include "network/FUrlHttpHandler.h"
#include "network/NFetch.h"
#include "network/NMessenger.h"
#include "network/NStream.h"
#include "network/NWebServer.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/text/CmString.h"
#include "persistence/files/FSafeSave.h"
#include "persistence/files/FUrl.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FStream.h"
#include "project/cli/CliProject.h"
#include "project/cli/CliSession.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <vector>

namespace lumetra::cli {

int commandFetch(const CliOptions& options, CliSession& session)
{
    (void)session;
    const std::string text = options.operands[0];
    std::string out;
    if (const int refused = absoluteOperand(options.operands[1], "OUT", out); refused != kExitDone)
        return refused;
    const NFetchResult fetched = fetchUrlInto(text, out);
    if (!fetched.ok())
        return failWith(fetched.fault == NFetchResult::Fault::badUrl ? kExitBadInput : kExitExportFailed,
                        fetched.message);
    const int64_t received = fetched.bytes;
    printText(options, "Fetched " + std::to_string(received) + " bytes into " + out);
    printJson(options, "{\"fetch\":{\"url\":" + jsonString(text) + ",\"file\":" + jsonString(out) +
                           ",\"bytes\":" + std::to_string(received) + "}}");
    return kExitDone;
}

int commandWebServe(const CliOptions& options, CliSession& session)
{
    (void)session;
    std::string root;
    if (const int refused = absoluteOperand(options.operands[0], "ROOT", root); refused != kExitDone)
        return refused;
    struct stat status;
    if (::stat(root.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return failWith(kExitBadInput, "\"" + root + "\" is not a folder");
    Held<NServer> server(new NServer(options.port, 6, 0));
    if (!server->listen())
        return failWith(kExitDeviceFailed, "the server cannot listen on 127.0.0.1:" + std::to_string(options.port) +
                                               " (" + std::strerror(errno) + ")");
    Held<NWebServer> web(new NWebServer(root.c_str()));
    const std::string where = "http://127.0.0.1:" + std::to_string(server->getPort()) + "/";
    printText(options, "Serving " + root + " at " + where + " for " + std::to_string(options.requests) +
                           (options.requests == 1 ? " request" : " requests"));
    printJson(options, "{\"serve\":{\"root\":" + jsonString(root) + ",\"url\":" + jsonString(where) +
                           ",\"requests\":" + std::to_string(options.requests) + "}}");
    std::fflush(stdout);
    const bool served = web->serve(*server, options.requests, CliSession::interruptFlag());
    server->close();
    if (CliSession::interrupted())
        return CliSession::interruptExitCode();
    if (!served)
        return failWith(kExitDeviceFailed, "the server stopped before it served every request");
    return kExitDone;
}

int commandPeerHello(const CliOptions& options, CliSession& session)
{
    (void)session;
    const std::string operand = options.operands[0];
    const size_t colon = operand.rfind(':');
    int64_t port = 0;
    if (colon == std::string::npos || colon == 0 || !parseWholeNumber(operand.substr(colon + 1), port) || port < 1 ||
        port > 65535)
        return failWith(kExitUsage, "peer-hello takes HOST:PORT with a port from 1 to 65535, not \"" + operand + "\"");
    const std::string host = operand.substr(0, colon);
    NMessenger* messenger = NMessenger::getMessenger();
    FMessenger* delivery = FMessenger::getMessenger();
    if (!messenger || !delivery)
        return failWith(kExitDeviceFailed, "the peer messenger is not running");
    auto* announcement = new FMessage(kNetAvailableMessage);
    announcement->setObject("kNetProgramIPAddr", new CmString(host.c_str()), 1);
    announcement->setInt("kNetProgramPort", int32_t(port));
    delivery->post(messenger, announcement);
    delivery->dispatch();
    if (!messenger->waitForSends(40000))
        return failWith(kExitDeviceFailed, "the greeting to " + operand + " did not finish");
    const std::vector<std::string> peers = messenger->getPeers();
    if (std::find(peers.begin(), peers.end(), operand) == peers.end())
        return failWith(kExitDeviceFailed, "the peer at " + operand + " cannot be reached");
    printText(options, "Greeted the peer at " + operand);
    printJson(options, "{\"greeted\":" + jsonString(operand) + "}");
    return kExitDone;
}

} // namespace lumetra::cli
