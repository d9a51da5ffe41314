#pragma once
// The handlers of "http" and "https" URLs: one HTTP/1.0 GET, directly or through the proxy
// of the settings section "HttpHandlerDefaults", following redirects and answering Basic
// challenges of the proxy (from the settings) and of the server (from the name-and-password
// dialog, which the main thread shows). After open the stream stands at the body.
//
// One open follows at most kMaxRedirects redirects, one proxy challenge and one dialog,
// then answers false. Server credentials are dropped when a redirect leaves the protocol,
// host or port they were given for. An "https" handler's streams run TLS with the server's
// certificate checked; it follows redirects to "https" only.
//
// The settings are read when the handler is made (FUrl::findHandler), on the main thread
// that owns the settings store; open may run on any thread.

#include "foundation/text/CmStr.h"
#include "foundation/threads/FCondition.h"
#include "persistence/files/FUrl.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace lumetra {

class FMessage;
class NStream;

class FUrlHttpHandler : public FUrlHandler {
    LUMETRA_DECLARE_CLASS(FUrlHttpHandler, FUrlHandler)
public:
    static constexpr int32_t kMaxRedirects = 5;
    static constexpr int32_t kMaxHeaderLines = 100;
    // Interim replies (100 Continue and the other 1xx) passed over before the final one.
    static constexpr int32_t kMaxInterimReplies = 8;
    static constexpr int32_t kMaxHeaderLine = 8192;
    // The name-and-password dialog; true when confirmed, with the texts typed.
    using CredentialsPrompt = bool (*)(const char* title, CmStr& name, CmStr& password);

    explicit FUrlHttpHandler(FUrl* url = nullptr, bool secure = false);
    ~FUrlHttpHandler() override;

    bool open() override;
    bool close() override;
    void abort() override;
    // The reply's Content-Length; -1 when it announced none (or none that is a length).
    int64_t getSize() override { return contentLength_; }
    // The main thread's answer to "authenticate WWW": shows the dialog.
    bool handleMessage(FMessage* message) override;

    // The reply's status of the last open (0 before one came).
    int32_t getStatus() const { return status_; }
    bool isSecure() const { return secure_; }
    // Reads one reply's header from the stream as open does (a redirect changes the URL,
    // a challenge sets the credentials due); true when the body follows. For readers of
    // replies that did not come through open.
    bool readReplyHeader(NStream* stream);

    // The dialog the main thread shows; none (the default) answers Cancel.
    static void setCredentialsPrompt(CredentialsPrompt prompt);

    static FUrlHandler* create(FUrl* url) { return new FUrlHttpHandler(url, false); }

protected:
    // The request text the next exchange sends (settings as read for it).
    CmStr buildRequest(bool throughProxy, const CmStr& proxyUser, const CmStr& proxyPassword) const;

private:
    // The proxy of the settings section "HttpHandlerDefaults".
    struct ProxySettings {
        CmStr host;
        uint16_t port = 0;
        bool use = false;
        CmStr user;
        CmStr password;
    };
    static ProxySettings readSettings();

    // more: the header's next line is read.
    enum class Step { done, again, failed, more };
    // What one open has followed so far.
    struct Rounds {
        int32_t redirects = 0;
        int32_t proxy = 0;
        int32_t dialog = 0;
    };
    Step exchange(Rounds& rounds);
    // Reads a reply's header up to its empty line (at most kMaxHeaderLines lines of at most
    // kMaxHeaderLine characters): the status line's code goes to status, each later line to
    // onLine, whose answer other than more ends the reading; done at the empty line.
    template <class OnLine>
    Step readHeader(NStream& stream, const char* whose, int32_t& status, OnLine&& onLine);
    Step readReply(NStream& stream, Rounds& rounds);
    Step replyLine(NStream& stream, const CmStr& line, Rounds& rounds);
    Step redirect(NStream& stream, const CmStr& line, Rounds& rounds);
    // A proxy's Basic 407 challenge: again once, failed the second time; more otherwise.
    Step proxyChallenge(const CmStr& line, int32_t status, Rounds& rounds);
    // A secure URL through the proxy: CONNECT, the proxy's answer, then the session.
    Step tunnel(NStream& stream, Rounds& rounds);
    bool askCredentials();
    void dropStream();
    void setActive(NStream* stream);

    int64_t contentLength_ = -1;
    int32_t proxyCredentialsDue_ = 0;
    int32_t serverCredentialsDue_ = 0;
    int32_t status_ = 0;
    CmStr user_;
    CmStr password_;
    bool userAnswered_ = false;
    FCondition answerCondition_{"FCondition"};
    bool secure_ = false;
    ProxySettings proxy_;
    std::atomic<bool> aborted_{false};
    // The stream abort may reach from another thread; it is let go only under the lock.
    std::mutex activeLock_;
    NStream* active_ = nullptr;
};

class FUrlHttpsHandler : public FUrlHttpHandler {
    LUMETRA_DECLARE_CLASS(FUrlHttpsHandler, FUrlHttpHandler)
public:
    explicit FUrlHttpsHandler(FUrl* url = nullptr) : FUrlHttpHandler(url, true) {}
    static FUrlHandler* create(FUrl* url) { return new FUrlHttpsHandler(url); }
};

} // namespace lumetra
