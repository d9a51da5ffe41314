// lumetra-cli fetch URL OUT: the resource of a file, ftp, http or https URL (http through the
// settings' proxy when they name one) into the file OUT, put in place only when the whole
// transfer arrived. A transfer that fails exits 5 with one sentence naming the cause.
// lumetra-cli web-serve ROOT [--port P] [--requests N]: the folder ROOT on 127.0.0.1 for N
// requests; the first line says where.
// lumetra-cli peer-hello HOST:PORT: announces the peer to the messenger, which lists it and
// sends it a greeting; a peer that cannot be reached exits 5.

#include "network/FUrlHttpHandler.h"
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

namespace {

std::string withoutFinalStop(std::string text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (!text.empty())
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

} // namespace

int commandFetch(const CliOptions& options, CliSession& session)
{
    (void)session;
    const std::string text = options.operands[0];
    std::string out;
    if (const int refused = absoluteOperand(options.operands[1], "OUT", out); refused != kExitDone)
        return refused;
    FUrl url(text.c_str());
    if (url.getProtocol().isEmpty())
        return failWith(kExitBadInput, "\"" + text + "\" is no URL (it names no protocol, such as http://)");
    if (*url.getFault())
        return failWith(kExitBadInput, "\"" + text + "\" is no URL that can be fetched: " + url.getFault());
    if (!url.findHandler())
        return failWith(kExitBadInput, "URLs of the protocol \"" + std::string(url.getProtocol().text()) +
                                           "\" cannot be fetched (file, ftp, http and https can)");
    FUrlHandler& handler = *url.getHandler();
    if (!handler.open())
        return failWith(kExitExportFailed, "the transfer of \"" + text + "\" failed: " +
                                               withoutFinalStop(handler.getErrorText()));
    if (handler.isA("FUrlHttpHandler")) {
        const int32_t status = static_cast<FUrlHttpHandler&>(handler).getStatus();
        if (status < 200 || status > 299) {
            handler.close();
            return failWith(kExitExportFailed, "the transfer of \"" + text + "\" failed: the server answers " +
                                                   (status == 0 ? std::string("nothing") : std::to_string(status)));
        }
    }
    // -1 when the reply announced no length: then only the server's orderly close ends the
    // body, never a receive that timed out or failed.
    const int64_t expected = handler.getSize();
    const auto* network = dynamic_cast<const NStream*>(handler.getStream());
    int64_t received = 0;
    bool longer = false, broken = false;
    FSafeSaveResult result;
    const bool saved = saveFileSafely(
        out,
        [&](FFileStream& file) {
            std::vector<char> buffer(64 * 1024);
            for (;;) {
                const int64_t n = handler.getStream()->read(buffer.data(), int64_t(buffer.size()));
                if (n <= 0)
                    break;
                if (expected >= 0 && received + n > expected) {
                    longer = true;
                    return false;
                }
                if (file.write(buffer.data(), n) != n)
                    return false;
                received += n;
                // Both streams fill the buffer unless the data ended.
                if (n < int64_t(buffer.size()))
                    break;
            }
            // A wait that times out after the whole announced body is no loss.
            if (network && network->readFailed() && (expected < 0 || received < expected)) {
                broken = true;
                return false;
            }
            file.flush();
            return expected < 0 || received >= expected;
        },
        FSafeSaveMode::replace, &result);
    handler.close();
    if (!saved) {
        const std::string transfer = "the transfer of \"" + text + "\" ";
        if (longer)
            return failWith(kExitExportFailed, transfer + "failed: the server sent more than the " +
                                                   std::to_string(expected) + " bytes it announced");
        if (expected >= 0 && received < expected)
            return failWith(kExitExportFailed, transfer + "ended after " + std::to_string(received) + " of " +
                                                   std::to_string(expected) + " bytes");
        if (broken)
            return failWith(kExitExportFailed, transfer + "broke off after " + std::to_string(received) +
                                                   " bytes, before the server closed the connection");
        return failWith(kExitExportFailed, "\"" + out + "\" could not be written: " + withoutFinalStop(result.fullText()));
    }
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
