/*
 * Checks an address or path and then either starts the desktop's opener with it or, when headless,
 * appends it to a list in memory. The open functions share that course: check first, then
 * isHeadless, then record or spawnOpener, so a refused argument is neither recorded nor opened.
 * gLock guards the recording and clearing of the lists and the gOpenerMissing switch.
 */
#include "platform/ui/LinkOpener.h"

#include "platform/ui/Backend.h"
#include "platform/ui/WindowServer.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <mutex>

extern char** environ;

namespace lumetra::ui {

namespace {

std::mutex gLock;
bool gOpenerMissing = false;

// The list is allocated on first use and deliberately not destroyed, so references handed out by
// openedLinks stay valid even while static objects are torn down at exit.
std::vector<std::string>& recorded()
{
    static auto* links = new std::vector<std::string>;
    return *links;
}

std::vector<HelpPage>& recordedPages()
{
    static auto* pages = new std::vector<HelpPage>;
    return *pages;
}

std::vector<std::string>& recordedDocuments()
{
    static auto* documents = new std::vector<std::string>;
    return *documents;
}

bool isHeadless()
{
    // The instance test must come first, because the backend's name can only be asked of an
    // existing server.
    return !WindowServer::hasInstance() || std::strcmp(WindowServer::instance().backend().name(), "headless") == 0;
}

// The leading '/' also keeps the opener from reading the path as an option.
bool isOpenableFile(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    // The bytes are taken as unsigned: as signed char, UTF-8 bytes from 0x80 up would be negative
    // and refused as control characters.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7F)
            return false;
    return true;
}

bool hasScheme(const std::string& address, const char* scheme)
{
    const size_t n = std::strlen(scheme);
    // Something must follow the scheme: "mailto:" alone has 7 characters and fails, "mailto:a"
    // passes. The comparison is case-sensitive, so "HTTP:" is refused.
    return address.size() > n && address.compare(0, n, scheme) == 0;
}

// Runs the opener found through PATH and blocks until it exits. Both a failed start and a non-zero
// exit status give false.
bool spawnOpener(const std::string& address)
{
    char program[] = "xdg-open";
    // The argument vector takes pointers to writable characters, hence the local copies of the
    // name and the address.
    std::string argument = address;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
        return false;
    // xdg-open hands over to the desktop and returns; reap it so that no zombie stays.
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

bool isOpenableLink(const std::string& address)
{
    if (address.empty() || address[0] == '-')
        return false;
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F)
            return false;
    return hasScheme(address, "mailto:") || hasScheme(address, "http:") || hasScheme(address, "https:");
}

bool openLink(const std::string& address)
{
    if (!isOpenableLink(address))
        return false;
    if (isHeadless()) {
        std::lock_guard<std::mutex> lock(gLock);
        // This switch affects openLink alone; help pages and documents are still recorded while it
        // is set.
        if (gOpenerMissing)
            return false;
        recorded().push_back(address);
        return true;
    }
    return spawnOpener(address);
}

void setHeadlessOpenerMissing(bool missing)
{
    std::lock_guard<std::mutex> lock(gLock);
    gOpenerMissing = missing;
}

const std::vector<std::string>& openedLinks() { return recorded(); }

void clearOpenedLinks()
{
    std::lock_guard<std::mutex> lock(gLock);
    recorded().clear();
}

// The opener receives just the file; book and page serve the headless record.
bool openHelpPage(const std::string& book, const std::string& page, const std::string& file)
{
    if (!isOpenableFile(file))
        return false;
    if (isHeadless()) {
        std::lock_guard<std::mutex> lock(gLock);
        recordedPages().push_back({book, page});
        return true;
    }
    return spawnOpener(file);
}

bool openDocument(const std::string& path)
{
    if (!isOpenableFile(path))
        return false;
    if (isHeadless()) {
        std::lock_guard<std::mutex> lock(gLock);
        recordedDocuments().push_back(path);
        return true;
    }
    return spawnOpener(path);
}

const std::vector<HelpPage>& openedHelpPages() { return recordedPages(); }

const std::vector<std::string>& openedDocuments() { return recordedDocuments(); }

void clearOpenedHelp()
{
    std::lock_guard<std::mutex> lock(gLock);
    recordedPages().clear();
    recordedDocuments().clear();
}

} // namespace lumetra::ui
