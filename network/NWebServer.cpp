/*
 * Serves files and folder listings over HTTP from one root folder. NServer owns the listening
 * socket and wraps each accepted connection in a stream; NHttpServer accepts on the thread that
 * calls serve and hands each connection to a detached thread, once the slot table shared by the
 * whole process has room. That thread reads the request, lets buildReply fill in a header and
 * perhaps a stream, writes both, and calls finishReply to clean up. NWebServer supplies these two
 * hooks, mapping the requested path to a file that must lie inside its root. The server object has
 * to outlive its connections, so serve and the destructor both wait for them.
 */
#include "network/NWebServer.h"

#include "foundation/object/FClass.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/files/FUrl.h"
#include "persistence/streams/FStream.h"
#include "platform/net/NetSocket.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <limits.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace lumetra {

namespace {

constexpr int32_t kTimeoutMs = 10000;
// Header lines after the request line; their content is not looked at, they are only read out of
// the way.
constexpr int32_t kMaxRequestLines = 100;

// Ends with the empty line that closes the header, so a page can be appended to it directly. It
// names no length: the closing of the connection ends the body.
const char* const kPageHeader = "HTTP/1.1 200 here we go\n"
                                "Date: today as always\n"
                                "Server: Sorvane\n"
                                "Connection: close\n"
                                "Content-Type: text/html; charset=iso-8859-1\n"
                                "\n";

const char* const kRadioHeader = "ICY 200 OK\n"
                                 "icy-notice1:<BR>This stream requires Winamp<BR>\n"
                                 "icy-genre:mixed, hardcore, hip hop, rock, punk, noise, electronic\n"
                                 "icy-name:ririzuv-a-zed\n"
                                 "icy-pub:1\n"
                                 "icy-br:128\n"
                                 "\n";

// A text inside HTML: the characters that would start markup or end an attribute.
CmStr html(const char* text)
{
    CmStr out;
    // Goes over the input once and writes to a second text, so the ampersands it adds are not
    // escaped again.
    for (const char* p = text; *p; ++p) {
        switch (*p) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += *p;
        }
    }
    return out;
}

bool hasDotDotSegment(const char* path)
{
    // Only a whole segment counts: /a/../b is caught, while /a..b and /... are ordinary names.
    for (const char* p = path; (p = std::strstr(p, "..")) != nullptr; p += 2) {
        const bool startsSegment = p == path || p[-1] == '/';
        const bool endsSegment = p[2] == 0 || p[2] == '/';
        if (startsSegment && endsSegment)
            return true;
    }
    return false;
}

bool isInside(const std::string& path, const std::string& root)
{
    // The slash test keeps out neighbours that merely start alike: with the root /srv/www, the
    // path /srv/www2 matches the first 8 characters but has a 2 where the slash must be.
    return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                            path[root.size()] == '/');
}

void badRequest(NHttpReply& reply)
{
    reply.stream = nullptr;
    reply.size = 0;
    reply.streamKind = "";
    reply.transferKind = "";
    reply.header = "HTTP/1.1 400 Bad Request\n\n";
}

} // namespace

// --- NServer --------------------------------------------------------------------------

NServer::NServer(uint16_t port, int32_t protocol, uint8_t option) : port_(port), protocol_(protocol), option_(option)
{
    // A failure is not reported here; the socket stays invalid, and listen and accept refuse.
    socket_.create(AF_INET, SOCK_STREAM, protocol);
}

NServer::~NServer()
{
    if (socket_.isValid())
        socket_.markClosed();
    state_ = kClosed;
}

bool NServer::listen()
{
    if (state_ == kClosed || !socket_.isValid())
        return false;
    // port_ goes in as the wanted port and by address too, so that it can take the port really
    // bound.
    return net::bindLoopback(socket_.getDescriptor(), port_, 16, &port_);
}

// The caller must release the returned stream. Null means either that nobody connected in time or
// that the server is closed, so serve looks at the state to tell them apart.
NStream* NServer::accept(int32_t timeoutMs)
{
    if (state_ == kClosed || !socket_.isValid())
        return nullptr;
    const int32_t fd = net::acceptWithin(socket_.getDescriptor(), timeoutMs);
    if (fd < 0)
        return nullptr;
    return new NStream(new NSocket(fd), false);
}

void NServer::close()
{
    if (socket_.isValid())
        socket_.close();
    state_ = kClosed;
}

// --- NHttpServer ----------------------------------------------------------------------

// The connections served by every server of the process: at most the limit of the server
// that made the table, which lives while any server holds it.
struct NHttpServer::ConnectionTable {
    // Guards serving and also the serving_ count of each server that shares the table.
    std::mutex lock;
    std::condition_variable changed;
    // Set by the server that makes the table and not changed by later ones: after a first server
    // with 8, a second one asking for 2 shares the 8.
    int32_t limit = 5;
    int32_t serving = 0;
    int32_t servers = 0; // under tableLock(): the servers that share it
};

namespace {

std::mutex& tableLock()
{
    // Guards the process's pointer to the table and the table's count of servers. It is separate
    // from the lock inside the table, and no function here holds both at once.
    static std::mutex lock;
    return lock;
}

std::weak_ptr<NHttpServer::ConnectionTable>& processTable()
{
    // A weak pointer, so that the process's own entry does not keep the table alive.
    static std::weak_ptr<NHttpServer::ConnectionTable> table;
    return table;
}

} // namespace

// A limit of zero or less becomes 1, since with no slot at all serve would wait forever for one.
NHttpServer::NHttpServer(int32_t connectionLimit) : counts_{5, connectionLimit > 0 ? connectionLimit : 1}
{
    std::lock_guard<std::mutex> hold(tableLock());
    table_ = processTable().lock();
    if (!table_) {
        table_ = std::make_shared<ConnectionTable>();
        table_->limit = counts_[1];
        processTable() = table_;
    }
    ++table_->servers;
}

NHttpServer::~NHttpServer()
{
    // Served connections hold no reference to the server past serve, which waits for them.
    {
        std::unique_lock<std::mutex> hold(table_->lock);
        table_->changed.wait(hold, [&] { return serving_ == 0; });
    }
    // The table is the process's while a server shares it; a connection's thread that is
    // still ending may hold it a moment longer, but the next server starts a table anew.
    std::lock_guard<std::mutex> hold(tableLock());
    // The reset matters while an ending thread still holds the table: the weak pointer could still
    // be locked then, and the next server would inherit the old limit.
    if (--table_->servers == 0 && processTable().lock() == table_)
        processTable().reset();
}

// The shared table's limit, which may differ from the one this server was given.
int32_t NHttpServer::getMaxConnections() const { return table_->limit; }

int32_t NHttpServer::getServingCount()
{
    std::shared_ptr<ConnectionTable> table;
    {
        std::lock_guard<std::mutex> hold(tableLock());
        // The shared pointer keeps the table alive after tableLock is let go, even if the last
        // server leaves meanwhile.
        table = processTable().lock();
    }
    if (!table)
        return 0;
    std::lock_guard<std::mutex> hold(table->lock);
    return table->serving;
}

int32_t NHttpServer::getTimeout() const { return kTimeoutMs; }

// Left as they are, these hooks make a reply with an empty header and no stream, so the client
// gets nothing but the close. A false from buildReply is answered with 400.
bool NHttpServer::buildReply(const CmStr&, const CmStr&, NHttpReply&) { return true; }
bool NHttpServer::finishReply(NHttpReply&) { return true; }

// Returns true once the given number of connections has been accepted, false when stopped or
// closed before. Connections that send nothing count as well, and both ways out wait for the
// running ones.
bool NHttpServer::serve(NServer& server, int32_t requests, const std::atomic<bool>* stop)
{
    int32_t served = 0;
    bool closed = false;
    while (served < requests) {
        if (stop && stop->load()) {
            closed = true;
            break;
        }
        // The short wait makes the loop come back to the stop flag about once a second when nobody
        // connects.
        NStream* connection = server.accept(1000);
        if (!connection) {
            if (server.getState() == NServer::kClosed || !server.isValid()) {
                closed = true;
                break;
            }
            continue;
        }
        ++served;
        // The connection waits for a slot of the process's table; this server accepts no
        // other meanwhile.
        {
            std::unique_lock<std::mutex> hold(table_->lock);
            // Slots are taken under the same lock that frees them, so servers sharing the table
            // cannot go over the limit together.
            table_->changed.wait(hold, [&] { return table_->serving < table_->limit; });
            ++table_->serving;
            ++serving_;
        }
        // The thread keeps the table: the server may go once its last connection left.
        std::thread([this, connection, table = table_] {
            serveConnection(*connection);
            // Released before the slot is given back, so a freed slot means that this thread has
            // let go of its connection.
            connection->release();
            std::lock_guard<std::mutex> hold(table->lock);
            --table->serving;
            // The last use of the server by this thread. It happens under the lock, so a waiter
            // that sees zero may let the server be destroyed.
            --serving_;
            // All are woken because the waiters want different things: one a free slot, another
            // its own count at zero.
            table->changed.notify_all();
        }).detach();
    }
    std::unique_lock<std::mutex> hold(table_->lock);
    table_->changed.wait(hold, [&] { return serving_ == 0; });
    return !closed;
}

void NHttpServer::serveConnection(NStream& connection)
{
    // The request line "GET /path HTTP/1.x", then header lines up to the empty one, each
    // within the timeout: a client that sends nothing holds a connection no longer.
    const int32_t descriptor = connection.getSocket() ? connection.getSocket()->getDescriptor() : -1;
    if (net::waitReady(descriptor, net::WaitMode::readable, getTimeout()) <= 0)
        return;
    CmStr request;
    if (connection.readTextLine(request) <= 0)
        return;
    CmStr line;
    for (int32_t i = 0; i < kMaxRequestLines; ++i) {
        // Waiting on the descriptor works because readTextLine takes single bytes and keeps none
        // back; in a reader with a buffer, the next line could sit there while this wait ran out.
        if (net::waitReady(descriptor, net::WaitMode::readable, getTimeout()) <= 0)
            return;
        // The empty line gives 0 and a client that has finished sending gives -1; both end the
        // header, and the reply is still made.
        if (connection.readTextLine(line) <= 0)
            break;
    }
    NHttpReply reply;
    const int32_t firstBlank = request.findChar(' ');
    CmStr path;
    // Other methods leave the path empty, which is answered with 400 below. For GET /a/b?x=1
    // HTTP/1.1 the first blank is at 3; cutting at the next blank leaves /a/b?x=1, and cutting at
    // the question mark leaves /a/b.
    if (firstBlank > 0 && request.mid(0, firstBlank).compare("GET") == 0) {
        path = request.mid(firstBlank + 1);
        const int32_t end = path.findChar(' ');
        if (end >= 0)
            path = path.mid(0, end);
        const int32_t query = path.findChar('?');
        if (query >= 0)
            path = path.mid(0, query);
        // Unescaped only after both cuts, so an escaped blank or question mark in a file name does
        // not shorten the path. The check for parent segments in resolve then sees the decoded
        // text.
        FUrl::unescape(path);
    }
    if (path.isEmpty() || path[0] != '/')
        badRequest(reply);
    else if (!buildReply(request, path, reply))
        badRequest(reply);
    connection.write(reply.header.text(), reply.header.length());
    if (reply.stream) {
        std::vector<char> buffer(64 * 1024);
        // Sends at most the size noted when the file was opened, even if it grows. With full
        // reads, 150000 bytes go as 65536, 65536 and 18928; a file that ends early or a short
        // write stops the loop.
        for (int64_t left = reply.size; left > 0;) {
            const int64_t n = reply.stream->read(buffer.data(), std::min<int64_t>(left, int64_t(buffer.size())));
            if (n <= 0 || connection.write(buffer.data(), n) < n)
                break;
            left -= n;
        }
    }
    // Reached after a broken-off transfer too, so the reply's stream is closed either way.
    finishReply(reply);
    if (connection.getSocket())
        connection.getSocket()->close();
}

// --- NWebServer -----------------------------------------------------------------------

NWebServer::NWebServer(const char* root, int32_t connectionLimit) : NHttpServer(connectionLimit)
{
    char resolved[PATH_MAX];
    struct stat status;
    // Anything but an existing folder leaves root_ empty, and resolve then refuses every path. The
    // root is stored with its links resolved because isInside compares it with resolved paths.
    if (root && ::realpath(root, resolved) && ::stat(resolved, &status) == 0 && S_ISDIR(status.st_mode)) {
        root_ = resolved;
        while (root_.size() > 1 && root_.back() == '/')
            root_.pop_back();
    }
}

bool NWebServer::resolve(const CmStr& path, std::string& out) const
{
    if (root_.empty() || hasDotDotSegment(path.text()))
        return false;
    const std::string joined = root_ + "/" + (path[0] == '/' ? path.text() + 1 : path.text());
    char resolved[PATH_MAX];
    // Fails for a name that does not exist, so a missing file is answered with 400 like a
    // forbidden one.
    if (!::realpath(joined.c_str(), resolved))
        return false;
    // Set before the check below, so the caller may use it only when the result is true.
    out = resolved;
    // A link may point anywhere: what it resolves to must still lie inside the root.
    return isInside(out, root_);
}

// The whole page travels in the reply's header with no stream behind it, so serveConnection sends
// it with its first write. The path is the requested one, for showing; the folder is the resolved
// one, for reading.
void NWebServer::buildListing(const CmStr& path, const std::string& folder, NHttpReply& reply) const
{
    CmStr page(kPageHeader);
    const CmStr shown = html(path.text());
    page += "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n";
    page += "<HTML><HEAD><TITLE>Index of ";
    page += shown;
    page += "</TITLE>\n</HEAD><BODY><H1>Index of";
    page += shown;
    page += "</H1>\n";
    page += "<PRE><IMG SRC=\"/icons/blank.gif\" ALT=\"     \"> <A HREF=\"?N=D\">Name</A>                    "
            "<A HREF=\"?M=A\">Last modified</A>       <A HREF=\"?S=A\">Size</A>  <A HREF=\"?D=A\">Description</A>"
            "<HR>\n";
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FNPath where(folder.c_str(), kPathFolder);
    const int32_t count = files.countEntries(&where, true, false);
    if (FFileIterator* entries = files.createIterator(&where)) {
        for (int32_t i = 0; i < count; ++i) {
            FPath* entry = entries->next();
            if (!entry)
                break;
            const std::string full = static_cast<FNPath*>(entry)->nativePath();
            // The link is the entry's path below the root, escaped for a URL and for HTML.
            CmStr link(full.size() > root_.size() ? full.c_str() + root_.size() : "/");
            // The URL escape comes first and the HTML escape is put on top when the link is
            // written. With the root /srv/www, the entry /srv/www/pub/a starts out as the link
            // /pub/a.
            FUrl::escape(link);
            const bool isFolder = entry->isFolder();
            page += isFolder ? "<IMG SRC=\"/icons/folder.gif\" ALT=\"[DIR]\"> <A HREF=\""
                             : "<IMG SRC=\"/icons/unknown.gif\" ALT=\"[   ]\"> <A HREF=\"";
            page += html(link.text());
            page += "\">";
            page += html(entry->getName());
            page += isFolder ? "/</A>\n" : "</A>\n";
        }
        entries->release();
    }
    page += "</PRE><HR></BODY></HTML>\n";
    reply.stream = nullptr;
    reply.size = 0;
    reply.header = page;
}

// Fills in the 400 itself for a path that cannot be resolved or opened, and returns true in every
// case.
bool NWebServer::buildReply(const CmStr& request, const CmStr& path, NHttpReply& reply)
{
    (void)request;
    std::string local;
    if (!resolve(path, local)) {
        badRequest(reply);
        return true;
    }
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    FNPath where(local.c_str(), kPathFolder);
    if (files.folderExists(&where)) {
        buildListing(path, local, reply);
        return true;
    }
    FNPath file(local.c_str(), kPathFile);
    FStream* stream = files.openFile(&file, kOpenForReading);
    if (!stream) {
        badRequest(reply);
        return true;
    }
    // The reply holds the open file from here on; finishReply closes it after the transfer.
    reply.stream = stream;
    reply.size = files.getStreamSize(stream);
    reply.streamKind = "FFileStream";
    reply.transferKind = "block/char";
    const std::string text(path.text());
    // The requested path picks the header, not the file it resolves to, and .mp3 is tested before
    // .gif: /a.gif.mp3 gets the radio header.
    if (text.find(".mp3", 1) != std::string::npos) {
        reply.header = kRadioHeader;
    } else if (text.find(".gif", 1) != std::string::npos) {
        CmStr header;
        header.format("HTTP/1.1 200 OK\nDate: today as always\nServer: Sorvane\nAccept-Ranges: bytes\n"
                      "Content-Length: %d\nKeep-Alive: timeout=15, max=100\nConnection: Keep-Alive\n"
                      "Content-Type: image/gif\n\n",
                      reply.size);
        reply.header = header;
    } else {
        reply.header = kPageHeader;
    }
    return true;
}

bool NWebServer::finishReply(NHttpReply& reply)
{
    // Listings and 400 replies have no stream to close. Clearing the pointer afterwards makes a
    // second call harmless.
    if (reply.stream)
        FNFileSystem::getNativeFileSystem().closeFile(reply.stream);
    reply.stream = nullptr;
    return true;
}

void registerWebServerClasses()
{
    registerClass<NServer>(FShared::classRecord(), &createDefaultInstance<NServer>);
    const FClass& http = registerClass<NHttpServer>(FShared::classRecord(), &createDefaultInstance<NHttpServer>);
    // Takes the record of NHttpServer as its parent, so that class must be registered first.
    registerClass<NWebServer>(&http, &createDefaultInstance<NWebServer>);
}

} // namespace lumetra
