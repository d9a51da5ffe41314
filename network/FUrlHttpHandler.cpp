#include "network/FUrlHttpHandler.h"

#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/Base64.h"
#include "foundation/text/UTranslatedString.h"
#include "network/NStream.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace lumetra {

namespace {

constexpr const char* kSettingsSection = "HttpHandlerDefaults";
constexpr const char* kAuthenticateMessage = "authenticate WWW";
// The user may take a while; an abort or the handler's end wakes the wait earlier.
constexpr int32_t kDialogWaitMs = 10 * 60 * 1000;

std::atomic<FUrlHttpHandler::CredentialsPrompt>& credentialsPrompt()
{
    static std::atomic<FUrlHttpHandler::CredentialsPrompt> prompt{nullptr};
    return prompt;
}

} // namespace

FUrlHttpHandler::ProxySettings FUrlHttpHandler::readSettings()
{
    ProxySettings settings;
    if (FDefaults* section = FDefaultPool::getSection(kSettingsSection, 0, false)) {
        settings.host = section->getString("Proxy Host");
        settings.port = static_cast<uint16_t>(section->getInt("Proxy Port"));
        settings.use = section->getInt("Use Proxy") != 0;
        // "Use Proxy Authentication" has no effect: proxy credentials go only after a 407.
        settings.user = section->getString("Proxy User");
        settings.password = section->getString("Proxy Passwd");
    }
    return settings;
}

namespace {

bool startsWith(const CmStr& line, const char* prefix)
{
    return std::strncmp(line.text(), prefix, std::strlen(prefix)) == 0;
}

// The decimal number at the start of the text; false without digits or past 2^63 - 1.
bool parseLength(const char* text, int64_t& out)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    if (*text < '0' || *text > '9')
        return false;
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        const int digit = *text - '0';
        if (value > (INT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    out = value;
    return true;
}

int32_t parseStatus(const CmStr& line)
{
    const int32_t blank = line.findChar(' ');
    if (blank < 0)
        return 0;
    int32_t status = 0;
    for (const char* p = line.text() + blank + 1; *p >= '0' && *p <= '9' && status < 1000; ++p)
        status = status * 10 + (*p - '0');
    return status;
}

// The line with the Basic credentials of "name:password"; empty when the encoder refuses
// them (a byte above 127, or nothing at all).
CmStr basicLine(const char* header, const CmStr& name, const CmStr& password)
{
    CmStr credentials(name);
    credentials += ':';
    credentials += password;
    if (!encodeBase64(credentials))
        return CmStr();
    CmStr line(header);
    line += credentials;
    line += "\r\n";
    return line;
}

UTranslatedString kAuthenticationTitle{"Authentication needed"};

} // namespace

FUrlHttpHandler::FUrlHttpHandler(FUrl* url, bool secure) : FUrlHandler(url), secure_(secure)
{
    // The settings store belongs to the main thread, which finds a URL's handler; the open
    // may run on another.
    if (url)
        proxy_ = readSettings();
}

FUrlHttpHandler::~FUrlHttpHandler()
{
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(this, nullptr);
    dropStream();
}

void FUrlHttpHandler::setCredentialsPrompt(CredentialsPrompt prompt) { credentialsPrompt().store(prompt); }

void FUrlHttpHandler::setActive(NStream* stream)
{
    std::lock_guard<std::mutex> hold(activeLock_);
    active_ = stream;
}

void FUrlHttpHandler::dropStream()
{
    setActive(nullptr);
    if (stream_) {
        static_cast<NStream*>(stream_)->disconnect();
        stream_->release();
    }
    stream_ = nullptr;
}

CmStr FUrlHttpHandler::buildRequest(bool throughProxy, const CmStr& proxyUser, const CmStr& proxyPassword) const
{
    CmStr request("GET ");
    if (throughProxy) {
        request += url_->composeText();
    } else {
        // The file part is kept as written: escapes it already holds are decoded first,
        // so that they are not escaped a second time.
        CmStr file(url_->getFile());
        FUrl::unescape(file);
        FUrl::escape(file);
        request += '/';
        request += file;
    }
    request += " HTTP/1.0\r\nHost: ";
    request += url_->hostText();
    request += "\r\n";
    // The proxy's name and password go to the proxy alone, never through a tunnel.
    if (throughProxy && proxyCredentialsDue_ == 1)
        request += basicLine("Proxy-Authorization: Basic ", proxyUser, proxyPassword);
    if (serverCredentialsDue_ == 1)
        request += basicLine("Authorization: Basic ", user_, password_);
    request += "User-Agent: Brevant HTTP URL Handler\r\n\r\n";
    return request;
}

bool FUrlHttpHandler::open()
{
    setErrorText("");
    if (!url_) {
        setErrorText("No URL was given.");
        return false;
    }
    aborted_.store(false);
    Rounds rounds;
    for (;;) {
        switch (exchange(rounds)) {
        case Step::done:
            return true;
        case Step::failed:
        case Step::more: // never the answer of an exchange
            // Whatever step it broke, an abort is the cause.
            if (aborted_.load())
                setErrorText("The transfer was broken off.");
            dropStream();
            return false;
        case Step::again:
            break;
        }
    }
}

FUrlHttpHandler::Step FUrlHttpHandler::exchange(Rounds& rounds)
{
    const ProxySettings& proxy = proxy_;
    dropStream();
    contentLength_ = -1;
    status_ = 0;
    // Through the proxy a secure session starts once the proxy's tunnel stands.
    auto* stream = new NStream(secure_ && !proxy.use);
    stream_ = stream;
    setActive(stream);
    if (aborted_.load()) {
        setErrorText("The transfer was broken off.");
        return Step::failed;
    }
    if (proxy.use && secure_) {
        // Through the proxy a secure session runs in a tunnel the proxy opens to the server:
        // the proxy sees the host and port, never the request, and the server's certificate
        // is checked as without a proxy.
        return tunnel(*stream, rounds);
    }
    const bool ok = proxy.use ? stream->connect(proxy.host.text(), proxy.port, 6)
                              : stream->connect(url_->getHost().text(), url_->getPort(), 6);
    if (!ok) {
        CmStr text;
        text.format("%s%s.", proxy.use ? "Through the proxy, " : "", stream->getErrorText());
        text.replace(0, 1, char(std::toupper(static_cast<unsigned char>(text[0]))), 1);
        setErrorText(text.text());
        return Step::failed;
    }
    const CmStr request = buildRequest(proxy.use, proxy.user, proxy.password);
    if (stream->write(request.text(), request.length()) < request.length()) {
        setErrorText("The request could not be sent.");
        return Step::failed;
    }

    return readReply(*stream, rounds);
}

template <class OnLine>
FUrlHttpHandler::Step FUrlHttpHandler::readHeader(NStream& stream, const char* whose, int32_t& status,
                                                  OnLine&& onLine)
{
    CmStr line;
    for (int32_t index = 0;; ++index) {
        if (index >= kMaxHeaderLines) {
            CmStr text;
            text.format("The %s reply has more header lines than are read.", whose);
            setErrorText(text.text());
            return Step::failed;
        }
        if (stream.readTextLine(line, kMaxHeaderLine) < 0)
            line = "";
        if (stream.isAborted()) {
            setErrorText("The transfer was broken off.");
            return Step::failed;
        }
        if (line.isEmpty())
            return Step::done;
        if (index == 0) {
            status = parseStatus(line);
            continue;
        }
        const Step step = onLine(line);
        if (step != Step::more)
            return step;
    }
}

FUrlHttpHandler::Step FUrlHttpHandler::tunnel(NStream& stream, Rounds& rounds)
{
    const ProxySettings& proxy = proxy_;
    if (!stream.connect(proxy.host.text(), proxy.port, 6)) {
        CmStr text;
        text.format("Through the proxy, %s.", stream.getErrorText());
        setErrorText(text.text());
        return Step::failed;
    }
    CmStr target;
    target.format("%s:%u", url_->hostText().text(), unsigned(url_->getPort()));
    CmStr request("CONNECT ");
    request += target;
    request += " HTTP/1.0\r\nHost: ";
    request += target;
    request += "\r\n";
    if (proxyCredentialsDue_ == 1)
        request += basicLine("Proxy-Authorization: Basic ", proxy.user, proxy.password);
    request += "User-Agent: Brevant HTTP URL Handler\r\n\r\n";
    if (stream.write(request.text(), request.length()) < request.length()) {
        setErrorText("The request could not be sent.");
        return Step::failed;
    }
    int32_t status = 0;
    const Step header = readHeader(stream, "proxy's", status,
                                   [&](const CmStr& line) { return proxyChallenge(line, status, rounds); });
    if (header != Step::done)
        return header;
    if (status < 200 || status > 299) {
        CmStr text;
        text.format("The proxy does not open a connection to the server (its answer: %d).", int(status));
        setErrorText(text.text());
        return Step::failed;
    }
    if (!stream.startSecure(url_->getHost().text())) {
        CmStr text;
        text.format("%s.", stream.getErrorText());
        text.replace(0, 1, char(std::toupper(static_cast<unsigned char>(text[0]))), 1);
        setErrorText(text.text());
        return Step::failed;
    }
    const CmStr inner = buildRequest(false, proxy.user, proxy.password);
    if (stream.write(inner.text(), inner.length()) < inner.length()) {
        setErrorText("The request could not be sent.");
        return Step::failed;
    }
    return readReply(stream, rounds);
}

FUrlHttpHandler::Step FUrlHttpHandler::proxyChallenge(const CmStr& line, int32_t status, Rounds& rounds)
{
    // Only a Basic challenge is answered, and once: the settings hold one name and password.
    if (status != 407 || !startsWith(line, "Proxy-Authenticate:") || line.length() <= 20 ||
        std::strncmp(line.text() + 20, "Basic", 5) != 0)
        return Step::more;
    if (++rounds.proxy > 1) {
        setErrorText("The proxy refuses the name and password of the settings.");
        return Step::failed;
    }
    proxyCredentialsDue_ = 1;
    return Step::again;
}

FUrlHttpHandler::Step FUrlHttpHandler::readReply(NStream& stream, Rounds& rounds)
{
    // An interim reply (100 Continue, 103 Early Hints) is followed by the final one.
    for (int32_t interim = 0;; ++interim) {
        status_ = 0;
        const Step step =
            readHeader(stream, "server's", status_, [&](const CmStr& line) { return replyLine(stream, line, rounds); });
        if (step != Step::done || status_ < 100 || status_ > 199)
            return step;
        if (interim >= kMaxInterimReplies) {
            setErrorText("The server sends interim replies and never the reply.");
            return Step::failed;
        }
        contentLength_ = -1;
    }
}

FUrlHttpHandler::Step FUrlHttpHandler::replyLine(NStream& stream, const CmStr& line, Rounds& rounds)
{
    if (startsWith(line, "Content-Length:")) {
        int64_t length = 0;
        contentLength_ = line.length() > 16 && parseLength(line.text() + 16, length) ? length : -1;
        return Step::more;
    }
    if (startsWith(line, "Location:") && (status_ == 301 || status_ == 302 || status_ == 307))
        return redirect(stream, line, rounds);
    if (startsWith(line, "WWW-Authenticate:") && status_ == 401 && line.length() > 18 &&
        std::strncmp(line.text() + 18, "Basic", 5) == 0) {
        if (++rounds.dialog > 1) {
            setErrorText("The server refuses the name and password.");
            return Step::failed;
        }
        dropStream();
        if (!askCredentials()) {
            setErrorText("The server asks for a name and password, which were not given.");
            return Step::failed;
        }
        return Step::again;
    }
    return proxyChallenge(line, status_, rounds);
}

FUrlHttpHandler::Step FUrlHttpHandler::redirect(NStream& stream, const CmStr& line, Rounds& rounds)
{
    if (++rounds.redirects > kMaxRedirects) {
        setErrorText("The server redirects more than 5 times.");
        return Step::failed;
    }
    const CmStr before(url_->getProtocol());
    const CmStr beforeHost(url_->getHost());
    const uint16_t beforePort = url_->getPort();
    CmStr target(line.text() + 9);
    target.trim();
    if (target.text()[0] == '/') {
        // A path on the same server: host and port stay.
        FUrl relative(url_->getProtocol().text(), url_->getHost().text(), url_->getPort(), target.text() + 1,
                      url_->getUser().text(), url_->getPassword().text());
        url_->setName(relative.composeText().text());
    } else {
        url_->setName(target.text());
    }
    stream.disconnect();
    if (*url_->getFault()) {
        CmStr text;
        text.format("The server redirects to a URL that cannot be used: %s.", url_->getFault());
        setErrorText(text.text());
        return Step::failed;
    }
    if (url_->getProtocol().compare(secure_ ? "https" : "http") != 0) {
        CmStr text;
        text.format("The server redirects to a \"%s\" URL, which this transfer does not follow.",
                    url_->getProtocol().text());
        setErrorText(text.text());
        return Step::failed;
    }
    if (before.compare(url_->getProtocol()) != 0 || beforeHost.compare(url_->getHost()) != 0 ||
        beforePort != url_->getPort()) {
        // Credentials typed for one server never go to another.
        serverCredentialsDue_ = 0;
        user_ = "";
        password_ = "";
    }
    return Step::again;
}

bool FUrlHttpHandler::readReplyHeader(NStream* stream)
{
    Rounds rounds;
    return stream && url_ && readReply(*stream, rounds) == Step::done;
}

bool FUrlHttpHandler::askCredentials()
{
    serverCredentialsDue_ = 1;
    FMessenger* messenger = FMessenger::getMessenger();
    // Without a dialog the answer would be Cancel: nothing to wait for.
    if (!messenger || !credentialsPrompt().load())
        return false;
    userAnswered_ = false;
    answerCondition_.reset();
    messenger->post(this, new FMessage(kAuthenticateMessage));
    if (!answerCondition_.waitTimeout(kDialogWaitMs) || aborted_.load()) {
        messenger->cancelPosted(this, nullptr);
        return false;
    }
    return userAnswered_;
}

bool FUrlHttpHandler::handleMessage(FMessage* message)
{
    if (!message || !message->is(kAuthenticateMessage))
        return false;
    userAnswered_ = false;
    CmStr name, password;
    CredentialsPrompt prompt = credentialsPrompt().load();
    if (prompt && prompt(kAuthenticationTitle.getText(), name, password)) {
        user_ = name;
        password_ = password;
        userAnswered_ = true;
    }
    answerCondition_.signal();
    return true;
}

bool FUrlHttpHandler::close()
{
    if (!stream_)
        return false;
    const bool done = static_cast<NStream*>(stream_)->disconnect();
    setActive(nullptr);
    stream_->release();
    stream_ = nullptr;
    return done;
}

void FUrlHttpHandler::abort()
{
    aborted_.store(true);
    {
        std::lock_guard<std::mutex> hold(activeLock_);
        if (active_)
            active_->abort();
    }
    answerCondition_.signal();
}

void registerHttpHandlerClasses()
{
    const FClass& http =
        registerClass<FUrlHttpHandler>(FUrlHandler::classRecord(), &createDefaultInstance<FUrlHttpHandler>);
    registerClass<FUrlHttpsHandler>(&http, &createDefaultInstance<FUrlHttpsHandler>);
    static FInitializer httpHook([] { return FUrl::registerHandler("http", 80, &FUrlHttpHandler::create); },
                                 "FUrlHttpHandler");
    static FInitializer httpsHook([] { return FUrl::registerHandler("https", 443, &FUrlHttpsHandler::create); },
                                  "FUrlHttpsHandler");
}

} // namespace lumetra
