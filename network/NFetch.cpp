/*
 * Copies what a URL names into a file and turns each way this can fail into a fault kind with a
 * one-sentence cause. The URL is checked and its handler opened before the save begins; the bytes
 * then go in blocks from the handler's stream into the file that saveFileSafely hands to the
 * writer. A false result from the writer refuses the save, and the flags and byte count it leaves
 * behind decide which cause is reported afterwards.
 */
#include "network/NFetch.h"

#include "network/FUrlHttpHandler.h"
#include "network/NStream.h"
#include "persistence/files/FUrl.h"
#include "persistence/streams/FFileStream.h"
#include "persistence/streams/FStream.h"

#include <cctype>
#include <vector>

namespace lumetra {

namespace {

// Fits a complete sentence into the tail of another: "Connection refused. " becomes "connection
// refused". An empty text, or one of stops and spaces alone, comes back empty.
std::string withoutFinalStop(std::string text)
{
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    if (!text.empty())
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

NFetchResult failed(NFetchResult::Fault fault, std::string message, int64_t bytes = 0)
{
    NFetchResult result;
    result.fault = fault;
    result.message = std::move(message);
    result.bytes = bytes;
    return result;
}

} // namespace

NFetchResult fetchUrlInto(const std::string& text, const std::string& out, FSafeSaveMode mode)
{
    using Fault = NFetchResult::Fault;
    FUrl url(text.c_str());
    if (url.getProtocol().isEmpty())
        return failed(Fault::badUrl, "\"" + text + "\" is no URL (it names no protocol, such as http://)");
    if (*url.getFault())
        return failed(Fault::badUrl, "\"" + text + "\" is no URL that can be fetched: " + url.getFault());
    if (!url.findHandler())
        return failed(Fault::badUrl, "URLs of the protocol \"" + std::string(url.getProtocol().text()) +
                                         "\" cannot be fetched (file, ftp, http and https can)");
    FUrlHandler& handler = *url.getHandler();
    if (!handler.open())
        return failed(Fault::transfer,
                      "the transfer of \"" + text + "\" failed: " + withoutFinalStop(handler.getErrorText()));
    // An HTTP exchange can open well and still answer 404 with a body; without this test that
    // error page would be saved as the resource. Other handlers skip it.
    if (handler.isA("FUrlHttpHandler")) {
        const int32_t status = static_cast<FUrlHttpHandler&>(handler).getStatus();
        if (status < 200 || status > 299) {
            handler.close();
            return failed(Fault::transfer, "the transfer of \"" + text + "\" failed: the server answers " +
                                               (status == 0 ? std::string("nothing") : std::to_string(status)));
        }
    }
    // -1 when the reply announced no length: then only the server's orderly close ends the
    // body, never a receive that timed out or failed.
    const int64_t expected = handler.getSize();
    // Null when the stream is no NStream; the check for a failed receive after the loop is then
    // left out.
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
                // Tested before the write, so surplus bytes never reach the file: with 100
                // announced, 90 received and 20 just read, 110 is over and received stays 90.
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
        mode, &result);
    handler.close();
    if (!saved) {
        const std::string transfer = "the transfer of \"" + text + "\" ";
        // Asked first, because received can be below expected here too (90 of 100 in the case
        // above) and the next test would then call the transfer short.
        if (longer)
            return failed(Fault::transfer,
                          transfer + "failed: the server sent more than the " + std::to_string(expected) +
                              " bytes it announced",
                          received);
        if (expected >= 0 && received < expected)
            return failed(Fault::transfer,
                          transfer + "ended after " + std::to_string(received) + " of " + std::to_string(expected) +
                              " bytes",
                          received);
        // Reached only without an announced length: a break with a known length has received below
        // expected and was reported by the test before.
        if (broken)
            return failed(Fault::transfer,
                          transfer + "broke off after " + std::to_string(received) +
                              " bytes, before the server closed the connection",
                          received);
        return failed(Fault::write, "\"" + out + "\" could not be written: " + withoutFinalStop(result.fullText()),
                      received);
    }
    NFetchResult done;
    done.bytes = received;
    return done;
}

} // namespace lumetra
