/*
 * Serves FTP URLs by fetching the whole file or folder listing in open() into a temporary file,
 * which is then read as a local stream. open() connects, transfers, measures, rewinds and logs
 * out, so reading needs no connection. fail() clears up after an open() that stops part way, and
 * close() drops the body but keeps the FTP object, so open() can fetch again.
 */
#include "network/FUrlFtpHandler.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/CmStr.h"
#include "network/NFTP.h"
#include "persistence/streams/FFileStream.h"
#include "platform/fsmeta/FsMeta.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace lumetra {

namespace {

// An empty file of this user's private temporary folder, open for reading and writing and
// already unlinked; null when none can be made.
FFileStream* anonymousTemporaryFile()
{
    const std::string folder = fsmeta::privateTempFolder();
    if (folder.empty())
        return nullptr;
    std::string path = folder + "/ftp-XXXXXX";
    // mkstemp() writes the name it chose over the X characters, so path holds the real name for
    // the calls below.
    const int descriptor = ::mkstemp(path.data());
    if (descriptor < 0)
        return nullptr;
    ::close(descriptor);
    auto* stream = new FFileStream();
    // The file must be opened by name before the name is unlinked; its data then lasts until the
    // stream closes it.
    const bool opened = stream->openNative(path.c_str(), "w+b");
    ::unlink(path.c_str());
    if (!opened) {
        stream->release();
        return nullptr;
    }
    return stream;
}

CmStr unescaped(const CmStr& text)
{
    CmStr out(text);
    FUrl::unescape(out);
    return out;
}

} // namespace

FUrlFtpHandler::FUrlFtpHandler(FUrl* url) : FUrlHandler(url)
{
    if (url_)
        ftp_ = new NFTP(url_->getHost().text(), url_->getPort(), unescaped(url_->getUser()).text(),
                        unescaped(url_->getPassword()).text());
}

FUrlFtpHandler::~FUrlFtpHandler()
{
    close();
    if (ftp_)
        ftp_->release();
}

// Works at any stage of open(), with or without a stream or a login, and returns false so that
// callers can return its result directly.
bool FUrlFtpHandler::fail(const char* text)
{
    setErrorText(text);
    if (stream_) {
        stream_->release();
        stream_ = nullptr;
    }
    size_ = -1;
    if (ftp_ && ftp_->flags[NFTP::kLoggedIn])
        ftp_->logout();
    return false;
}

bool FUrlFtpHandler::open()
{
    setErrorText("");
    if (stream_)
        return true;
    // ftp_ is tested first because it is created only when there is a URL to look into.
    if (!ftp_ || url_->getHost().isEmpty())
        return fail("The FTP URL names no server.");
    const std::string says = "The FTP server answers \"";
    if (!ftp_->connect())
        return fail((ftp_->getStatus() == NFTP::kConnectionFailed
                         ? std::string("No connection to the FTP server could be made.")
                         : says + ftp_->status.text() + "\".")
                        .c_str());
    FFileStream* body = anonymousTemporaryFile();
    if (!body)
        return fail("No temporary file could be made for the transfer.");
    // Stored before the transfer, so that fail() releases it if the transfer goes wrong.
    stream_ = body;
    // The file part follows the host's "/": the server's path is absolute.
    std::string path = std::string("/") + unescaped(url_->getFile()).text();
    // "pub/" becomes "/pub/" and lists "/pub", "pub/a.txt" downloads "/pub/a.txt", and an empty
    // file part lists "/", which keeps its slash.
    const bool listing = path.back() == '/';
    if (listing && path.size() > 1)
        path.pop_back(); // the folder's own name
    const bool moved = listing ? ftp_->listDirectory(*body, path.c_str()) : ftp_->download(path.c_str(), *body);
    if (!moved)
        return fail((says + ftp_->status.text() + "\".").c_str());
    // The position after writing is the size, so it has to be read before the rewind.
    size_ = body->tell();
    body->rewind();
    ftp_->logout();
    return true;
}

bool FUrlFtpHandler::close()
{
    if (stream_) {
        stream_->release();
        stream_ = nullptr;
    }
    size_ = -1;
    return true;
}

void FUrlFtpHandler::abort()
{
    if (ftp_)
        ftp_->abort();
}

void registerFtpHandlerClasses()
{
    registerClass<FUrlFtpHandler>(FUrlHandler::classRecord(), &createDefaultInstance<FUrlFtpHandler>);
    // Being static, the hook is built once, even if this function is called again.
    static FInitializer ftpHook([] { return FUrl::registerHandler("ftp", NFTP::kDefaultPort, &FUrlFtpHandler::create); },
                                "FUrlFtpHandler");
}

} // namespace lumetra
