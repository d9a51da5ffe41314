#pragma once
// The handler of "ftp" URLs: the file the URL names, fetched over one FTP connection (the
// URL's user and password, "anonymous" without a user; port 21 unless the URL names one)
// into a private temporary file that the stream then reads from its start; a URL that ends
// in "/" gives the server's listing of that folder. The temporary file has no name on disk
// once it is open: it goes with the stream.

#include "persistence/files/FUrl.h"

#include <cstdint>

namespace lumetra {

class NFTP;

class FUrlFtpHandler : public FUrlHandler {
    LUMETRA_DECLARE_CLASS(FUrlFtpHandler, FUrlHandler)
public:
    explicit FUrlFtpHandler(FUrl* url = nullptr);
    ~FUrlFtpHandler() override;

    bool open() override;
    bool close() override;
    // Any thread: ends a transfer that waits on the server.
    void abort() override;
    int64_t getSize() override { return size_; }

    static FUrlHandler* create(FUrl* url) { return new FUrlFtpHandler(url); }

private:
    bool fail(const char* text);

    NFTP* ftp_ = nullptr;
    int64_t size_ = -1;
};

void registerFtpHandlerClasses();

} // namespace lumetra
