/*
 * Splits URL text into parts, composes it again, and finds the handler that opens the resource. A
 * process-wide registry maps a protocol to a default port and a factory; setName takes the port
 * from it and findHandler the handler. registerUrlClasses adds the "file" record, whose handler
 * turns the file part into a native path and opens it through the native file system. The file
 * part stays escaped inside the URL and is decoded only on a copy when a handler opens it.
 */
#include "persistence/files/FUrl.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/HexDigits.h"
#include "persistence/attributes/FAttributes.h"
#include "persistence/files/FNFileSystem.h"
#include "persistence/streams/FStream.h"

#include <cstring>
#include <vector>

namespace lumetra {

namespace {

// Filled by the start-up hooks before other threads run; nothing is ever removed.
std::vector<UrlMetaHandler>& registry()
{
    // Allocated on first use and never freed, so it stays usable while other static objects are
    // destroyed at exit.
    static auto* records = new std::vector<UrlMetaHandler>();
    return *records;
}

bool keptByEscape(unsigned char c)
{
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
        return true;
    // strchr also finds the terminating zero of its list, hence the separate test for c. "%" is
    // not in the list, so escape turns it into "%25".
    return std::strchr("-./&+=?_~", c) != nullptr && c != 0;
}

CmStr trimmed(const char* text)
{
    CmStr out(text);
    out.trim();
    return out;
}

} // namespace

// --- FUrl -----------------------------------------------------------------------------

FUrl::FUrl(const char* text)
{
    name_ = text;
    setName(text);
}

// The protocol is stored as given, without the lower-casing that setName does, and no default port
// is looked up.
FUrl::FUrl(const char* protocol, const char* host, uint16_t port, const char* file, const char* user,
           const char* password)
    : protocol_(protocol), host_(trimmed(host)), port_(port), file_(trimmed(file)), user_(user),
      password_(password)
{
}

// The handler is left out because each URL releases its own and a handler points back to one URL;
// sharing it would release it twice.
FUrl::FUrl(const FUrl& other)
    : FPath(other), protocol_(other.protocol_), host_(other.host_), port_(other.port_), file_(other.file_),
      user_(other.user_), password_(other.password_)
{
}

FUrl::~FUrl()
{
    if (handler_)
        handler_->release();
}

void FUrl::setName(const char* text)
{
    fault_ = "";
    CmStr work(text);
    work.trim();
    // The fragment belongs to the reader of the resource: it is never part of a request.
    if (const int32_t hash = work.findChar('#'); hash >= 0)
        work = work.mid(0, hash);
    const int32_t scheme = work.find("://");
    if (scheme >= 0) {
        // Schemes are case-insensitive; the lower-case form is the one handlers register.
        protocol_ = work.mid(0, scheme);
        protocol_.toLower();
        work = work.mid(scheme + 3);
    }
    const int32_t slash = work.findChar('/');
    if (slash >= 0) {
        file_ = work.mid(slash + 1);
        work = work.mid(0, slash);
    }
    const int32_t at = work.findChar('@');
    if (at >= 0) {
        const CmStr credentials = work.mid(0, at);
        work = work.mid(at + 1);
        const int32_t colon = credentials.findChar(':');
        if (colon >= 0) {
            user_ = credentials.mid(0, colon);
            password_ = credentials.mid(colon + 1);
        }
    }
    // An IPv6 literal is bracketed: its colons are not the port's.
    int32_t hostEnd = 0;
    bool literal = false;
    if (work.length() > 0 && work[0] == '[') {
        const int32_t close = work.findChar(']');
        if (close < 0) {
            fault_ = "its IPv6 address has no closing \"]\"";
            // Puts the whole text out of reach of the port search, so no colon of the broken
            // address is taken for a port.
            hostEnd = work.length();
        } else {
            literal = true;
            hostEnd = close + 1;
        }
    }
    int32_t colon = -1;
    // The search starts behind the bracket: in "[::1]:8080" hostEnd is 5 and the colon is found at
    // 5.
    if (hostEnd < work.length()) {
        const CmStr rest = work.mid(hostEnd);
        if (const int32_t found = rest.findChar(':'); found >= 0)
            colon = hostEnd + found;
    }
    if (colon >= 0) {
        // Digits up to the first other character; a port outside 16 bits is refused, not
        // folded into another one.
        uint32_t port = 0;
        for (const char* p = work.text() + colon + 1; *p >= '0' && *p <= '9'; ++p) {
            port = port * 10 + uint32_t(*p - '0');
            // Tested after each digit, so the sum cannot overflow however many digits follow.
            // "70000" is refused at its fifth digit, and the port becomes 0.
            if (port > 65535) {
                fault_ = "its port is above 65535";
                port = 0;
                break;
            }
        }
        port_ = static_cast<uint16_t>(port);
        work = work.mid(0, colon);
    }
    // Drops the brackets, which hostText puts back: "[::1]" has length 5, and the 3 characters
    // from index 1 are "::1".
    host_ = literal ? work.mid(1, work.length() - 2) : work;
    int32_t defaultPort = 0;
    // Only a text without a port colon gets the default. "host:" and a refused port both stay at
    // 0.
    if (colon < 0 && findDefaultPort(protocol_.text(), defaultPort))
        port_ = static_cast<uint16_t>(defaultPort);
}

CmStr FUrl::hostText() const
{
    // A colon inside a stored host can only be told from a port's colon by brackets, so "::1"
    // comes out as "[::1]".
    if (host_.findChar(':') < 0)
        return host_;
    CmStr bracketed("[");
    bracketed += host_;
    bracketed += ']';
    return bracketed;
}

CmStr FUrl::composeText() const
{
    CmStr out(protocol_);
    out += "://";
    out += hostText();
    if (port_ != 0) {
        CmStr port;
        port.format(":%u", unsigned(port_));
        out += port;
    }
    if (!file_.isEmpty()) {
        out += '/';
        out += file_;
    } else if (!host_.isEmpty()) {
        out += '/';
    }
    return out;
}

const char* FUrl::getText()
{
    name_ = composeText();
    return name_.text();
}

bool FUrl::getFullPath(CmStr& out) const
{
    out = composeText();
    return true;
}

bool FUrl::getScheme(CmStr& out) const
{
    if (protocol_.isEmpty())
        return false;
    out = protocol_;
    return true;
}

// Compares the six parts only; the name, the fault and the handler play no role. The type is
// tested before the cast, which checks nothing itself.
bool FUrl::isEqual(const CmObject* other) const
{
    if (!other || !other->isTypeOf("FUrl"))
        return false;
    const auto& url = *static_cast<const FUrl*>(other);
    return protocol_.compare(url.protocol_) == 0 && host_.compare(url.host_) == 0 &&
           file_.compare(url.file_) == 0 && user_.compare(url.user_) == 0 &&
           password_.compare(url.password_) == 0 && port_ == url.port_;
}

bool FUrl::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    // An empty string takes the password's place, so the order and number of fields still match
    // what read expects.
    return stream && protocol_.write(archive) && host_.write(archive) && stream->writeUInt16(port_) &&
           file_.write(archive) && user_.write(archive) && CmStr().write(archive);
}

bool FUrl::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream || !protocol_.read(archive) || !host_.read(archive) || !stream->readUInt16(port_) ||
        !file_.read(archive))
        return false;
    // Version 1, the one registerUrlClasses gives the class, added user and password. An older
    // archive ends at the file part, and both members keep their values.
    if (archive.getClassVersion() >= 1)
        return user_.read(archive) && password_.read(archive);
    return true;
}

bool FUrl::saveAttributes(FAttributes& attributes)
{
    attributes.setString("Protocol", protocol_, true);
    attributes.setString("Host", host_, true);
    attributes.setInt("Port", port_);
    if (!file_.isEmpty())
        attributes.setString("File", file_, true);
    if (!user_.isEmpty())
        attributes.setString("User", user_, true);
    return true;
}

bool FUrl::loadAttributes(FAttributes& attributes)
{
    protocol_ = attributes.getCString("Protocol");
    host_ = attributes.getCString("Host");
    attributes.getUInt16("Port", port_);
    file_ = attributes.getCString("File");
    user_ = attributes.getCString("User");
    // Accepted on loading although saveAttributes writes no such entry, so attributes filled in
    // elsewhere can supply it.
    password_ = attributes.getCString("Password");
    return true;
}

bool FUrl::findHandler()
{
    // A handler once made stays until the URL is destroyed, even when setName changes the protocol
    // later.
    if (handler_)
        return true;
    for (const UrlMetaHandler& record : registry()) {
        if (record.protocol.compare(protocol_) != 0 || !record.factory)
            continue;
        // A factory may answer null to decline; the search then goes on to the next record for the
        // protocol.
        if (FUrlHandler* made = record.factory(this)) {
            handler_ = made;
            return true;
        }
    }
    return false;
}

bool FUrl::registerHandler(const char* protocol, int32_t defaultPort, UrlMetaHandler::Factory factory)
{
    // Records are appended without a check for duplicates; lookups go from the front, so the
    // earlier record is preferred.
    registry().emplace_back(protocol, defaultPort, factory);
    return true;
}

bool FUrl::findDefaultPort(const char* protocol, int32_t& port)
{
    for (const UrlMetaHandler& record : registry())
        if (record.protocol.compare(protocol) == 0) {
            port = record.defaultPort;
            return true;
        }
    return false;
}

void FUrl::escape(CmStr& text)
{
    static const char digits[] = "0123456789abcdef";
    CmStr out;
    for (const char* p = text.text(); *p; ++p) {
        // Made unsigned before the shift: byte 0xe9 gives the digits 14 and 9, so "%e9", where a
        // negative char would index outside the table.
        const auto c = static_cast<unsigned char>(*p);
        if (keptByEscape(c)) {
            out += char(c);
        } else {
            const char escaped[4] = {'%', digits[c >> 4], digits[c & 15], 0};
            out += escaped;
        }
    }
    text = out;
}

void FUrl::unescape(CmStr& text)
{
    // Each round shortens the text by at least one character, so the loop ends even though
    // decoding can produce a new "%": "%2541" becomes "%41" and then "A".
    for (int32_t percent = text.findChar('%'); percent >= 0; percent = text.findChar('%')) {
        // At most two digits are read; reading stops at the first that is none.
        int32_t value = 0;
        int32_t digitsRead = 0;
        for (int32_t i = 1; i <= 2 && percent + i < text.length(); ++i) {
            const int32_t digit = hexDigitValue(static_cast<unsigned char>(text[percent + i]));
            if (digit < 0)
                break;
            value = value * 16 + digit;
            ++digitsRead;
        }
        // The three characters go whatever they held (fewer at the end of the text).
        const int32_t span = std::min(3, text.length() - percent);
        // A zero byte is dropped, not decoded, so it cannot end the text early. "a%zzb" has no
        // valid digit and becomes "ab".
        if (digitsRead == 0 || value == 0) {
            text.erase(percent, span);
        } else {
            const char decoded = static_cast<char>(value);
            text.replace(percent, span, decoded, 1);
        }
    }
}

// --- FUrlHandler ----------------------------------------------------------------------

FUrlHandler::~FUrlHandler() = default;

FUrlFileHandler::~FUrlFileHandler()
{
    if (stream_)
        close();
}

bool FUrlFileHandler::open()
{
    setErrorText("");
    // A second open while the stream exists succeeds without opening again; a handler without a
    // URL fails.
    if (!url_ || stream_)
        return stream_ != nullptr;
    CmStr file(url_->getFile());
    FUrl::unescape(file);
    // The file part follows the host's "/": an absolute path has its own "/" restored.
    CmStr native("/");
    native += file;
    FNPath path(native.text(), kPathFile);
    FNFileSystem& files = FNFileSystem::getNativeFileSystem();
    int32_t error = 0;
    CmStr reason;
    FStream* opened = files.openFile(&path, kOpenForReading, &error, &reason);
    if (!opened) {
        CmStr text;
        text.format("The file \"%s\" cannot be opened: %s.", native.text(),
                    reason.isEmpty() ? "it cannot be read" : reason.text());
        setErrorText(text.text());
        return false;
    }
    stream_ = opened;
    size_ = files.getStreamSize(opened);
    return true;
}

bool FUrlFileHandler::close()
{
    if (!stream_)
        return false;
    // When closing fails the stream is kept, so the handler still counts as open and close can be
    // called again.
    if (!FNFileSystem::getNativeFileSystem().closeFile(stream_))
        return false;
    stream_ = nullptr;
    return true;
}

void registerUrlClasses()
{
    registerClass<UrlMetaHandler>(CmObject::classRecord(), &createDefaultInstance<UrlMetaHandler>);
    // The 1 is the class version that read tests to decide whether user and password follow.
    registerClass<FUrl>(FPath::classRecord(), &createDefaultInstance<FUrl>, 1);
    // No creator is given because the class is abstract.
    registerClass<FUrlHandler>(FShared::classRecord(), nullptr);
    registerClass<FUrlFileHandler>(FUrlHandler::classRecord(), &createDefaultInstance<FUrlFileHandler>);
    static FInitializer url([] { return true; }, "FUrl");
    // Being static, the record is set up once even if this function is called again. Default port
    // 0 makes composeText write no port for "file" URLs.
    static FInitializer file([] { return FUrl::registerHandler("file", 0, &FUrlFileHandler::create); },
                             "FUrlFileHandler");
}

} // namespace lumetra
