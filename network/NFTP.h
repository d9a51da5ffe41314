#pragma once
// The record of one FTP client connection: its texts, switches and numbers, the control
// and data streams, the status texts a client shows while it works, and the client's
// dialogue: login (with an account when the server asks for one), directory change and
// listing, download, upload, folder creation and deletion, file deletion, abort, log out.
//
// Data connections are passive and go to the control connection's own address whatever
// the server's 227 reply names (no connection to a third host); only its port is taken.
// A command's argument holding a line break is refused unsent. Every reply
// is read within the stream's receive time, at most kMaxReplyLines lines of at most
// NStream::kMaxLineLength characters.

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/CmString.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumetra {

class FStream;
class NStream;

class NFTP : public FShared {
    LUMETRA_DECLARE_CLASS(NFTP, FShared)
public:
    // The status texts, in the order of statusText.
    enum Status : int32_t {
        kResolvingHost = 1,
        kTryToLogin,
        kLogOut,
        kConnected,
        kLoginIncorrect,
        kNeedAccount,
        kConnectionFailed,
        kAborting,
        kDownloading,
        kUploading,
        kGetDirectoryListing,
        kChangeDirectory,
        kError,
        kFileNotFound,
        kPermissionDenied,
        kCannotCreateDirectory,
        kCannotDeleteDirectory,
        kCannotDeleteFile,
    };
    static constexpr int32_t kStatusCount = 18;
    static constexpr int32_t kMaxReplyLines = 100;
    static constexpr uint16_t kDefaultPort = 21;

    // What the five texts, two switches and three numbers hold.
    enum Text : int32_t { kHost, kUser, kPassword, kAccount, kDirectory };
    enum Flag : int32_t { kLoggedIn, kBinary };
    enum Value : int32_t { kReplyCode, kStatusNumber, kBytesMoved };

    NFTP() = default;
    NFTP(const char* host, uint16_t port, const char* user, const char* password, const char* account = "");
    // Every field; a clone holds references of its own to the streams it shares.
    NFTP(const NFTP& other);
    NFTP& operator=(const NFTP&) = delete;
    ~NFTP() override;
    CmObject* clone() const override { return new NFTP(*this); }

    // The translated text of a status (1 .. kStatusCount); "" outside.
    static const char* statusText(int32_t status);

    // Takes over the caller's reference; the record releases it at its end only when it owns it.
    void setControlStream(NStream* stream, bool owns);
    // Takes over the caller's reference.
    void setDataStream(NStream* stream);
    NStream* getControlStream() const { return controlStream_; }
    NStream* getDataStream() const { return dataStream_; }
    bool ownsControlStream() const { return ownsControlStream_; }

    // The dialogue. Each step sets the status of its phase, then on failure the status of
    // what went wrong (the reply's code in values[kReplyCode]); false on failure.
    // Connects to texts[kHost] at port (21 when 0) and logs in ("anonymous" without a user).
    bool connect();
    // The folder becomes texts[kDirectory].
    bool changeDirectory(const char* path);
    // The server's listing of the current folder (or of path) into out.
    bool listDirectory(FStream& out, const char* path = "");
    // The file's bytes into out, in binary mode; values[kBytesMoved] counts them.
    bool download(const char* path, FStream& out);
    // The rest of in to the file, in binary mode; values[kBytesMoved] counts them.
    bool upload(FStream& in, const char* path);
    bool makeDirectory(const char* path);
    bool removeDirectory(const char* path);
    bool deleteFile(const char* path);
    // Says goodbye and closes the connections.
    bool logout();
    // Any thread: ends a step that waits on the server; the step fails with "Aborting ...".
    void abort();

    // Reads one reply from the control stream (a multi-line one to its last line): its code
    // (also in values[kReplyCode]), 0 when none came or the lines were not a reply.
    int32_t readReply();
    // The port of a 227 reply line "... (h1,h2,h3,h4,p1,p2)", six numbers of 0..255; 0
    // when they are not there. The address is not taken.
    static uint16_t passivePort(const CmStr& line);
    // The first line of the last reply read.
    const CmStr& getReplyLine() const { return replyLine_; }

    int32_t getStatus() const { return values[kStatusNumber]; }
    int32_t getReplyCode() const { return values[kReplyCode]; }

    CmStr texts[5];
    bool flags[2] = {false, false};
    int32_t values[3] = {0, 0, 0};
    uint16_t port = 0;
    CmStr status;
    uint32_t words[2] = {0, 0};

private:
    void setStatus(int32_t which);
    // Fails with the status (kAborting after an abort).
    bool fail(int32_t which);
    // Sends "verb argument" and reads the reply: its code, 0 when the line could not be
    // sent or no reply came, -1 for a refused argument.
    int32_t command(const char* verb, const char* argument = nullptr);
    // PASV, then a data connection to the control connection's address at the port named.
    bool openData();
    void dropData();
    void dropControl();
    // A data command: opens the data connection, sends it, moves the bytes, reads the end.
    bool transfer(const char* verb, const char* argument, FStream* from, FStream* to, int32_t phase,
                  int32_t notFound, bool binary);

    CmStr replyLine_; // the last reply's first line

    std::atomic<bool> aborted_{false};
    // abort reaches the streams from another thread; they change only under the lock.
    std::mutex streamsLock_;
    bool ownsControlStream_ = false;
    NStream* controlStream_ = nullptr;
    NStream* dataStream_ = nullptr;
};

class NFTPCmdString : public CmString {
    LUMETRA_DECLARE_CLASS(NFTPCmdString, CmString)
public:
    NFTPCmdString() = default;
    explicit NFTPCmdString(const char* text) : CmString(text) {}
    NFTPCmdString(const NFTPCmdString& other) = default;
    CmObject* clone() const override { return new NFTPCmdString(*this); }
};

} // namespace lumetra
