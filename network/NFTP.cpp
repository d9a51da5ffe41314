#include "network/NFTP.h"

#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslatedString.h"
#include "network/NStream.h"
#include "persistence/streams/FStream.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace lumetra {

namespace {

UTranslatedString kStatusTexts[NFTP::kStatusCount] = {
    {"Resolving host ..."},    {"Try to login ..."},        {"Log out ..."},
    {"Connected"},             {"Login incorrect !"},       {"Need Account."},
    {"Connection failed !"},   {"Aborting ..."},            {"Downloading ..."},
    {"Uploading ..."},         {"Get Directory Listing ..."}, {"Change Directory ..."},
    {"Error !"},               {"File not found !"},        {"Permission denied."},
    {"Can not create Directory."}, {"Can not delete Directory."}, {"Can not delete File."},
};

// A reply line's code: three digits, then a blank (the last line) or "-" (more follow).
int32_t codeOf(const CmStr& line, bool& last)
{
    const char* text = line.text();
    if (line.length() < 3 || text[0] < '1' || text[0] > '5' || text[1] < '0' || text[1] > '9' || text[2] < '0' ||
        text[2] > '9')
        return 0;
    last = text[3] != '-';
    return (text[0] - '0') * 100 + (text[1] - '0') * 10 + (text[2] - '0');
}

} // namespace

uint16_t NFTP::passivePort(const CmStr& line)
{
    if (line.length() < 3)
        return 0;
    const char* p = line.text() + 3;
    while (*p && (*p < '0' || *p > '9'))
        ++p;
    int32_t numbers[6] = {};
    for (int32_t i = 0; i < 6; ++i) {
        if (*p < '0' || *p > '9')
            return 0;
        int32_t value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            value = value * 10 + (*p - '0');
            if (value > 255)
                return 0;
        }
        numbers[i] = value;
        if (i < 5 && *p++ != ',')
            return 0;
    }
    return uint16_t(numbers[4] * 256 + numbers[5]);
}

NFTP::NFTP(const char* host, uint16_t serverPort, const char* user, const char* password, const char* account)
    : port(serverPort)
{
    texts[kHost] = host ? host : "";
    texts[kUser] = user ? user : "";
    texts[kPassword] = password ? password : "";
    texts[kAccount] = account ? account : "";
}

NFTP::NFTP(const NFTP& other)
    : FShared(other), port(other.port), status(other.status), ownsControlStream_(other.ownsControlStream_),
      controlStream_(other.controlStream_), dataStream_(other.dataStream_)
{
    for (int32_t i = 0; i < 5; ++i)
        texts[i] = other.texts[i];
    flags[0] = other.flags[0];
    flags[1] = other.flags[1];
    for (int32_t i = 0; i < 3; ++i)
        values[i] = other.values[i];
    words[0] = other.words[0];
    words[1] = other.words[1];
    // Each record gives back what it releases: a clone takes its own references.
    if (controlStream_ && ownsControlStream_)
        controlStream_->retain();
    if (dataStream_)
        dataStream_->retain();
}

NFTP::~NFTP()
{
    if (controlStream_ && ownsControlStream_)
        controlStream_->release();
    if (dataStream_)
        dataStream_->release();
    controlStream_ = nullptr;
    dataStream_ = nullptr;
}

const char* NFTP::statusText(int32_t which)
{
    if (which < 1 || which > kStatusCount)
        return "";
    return kStatusTexts[which - 1].getText();
}

void NFTP::setControlStream(NStream* stream, bool owns)
{
    NStream* before = nullptr;
    {
        std::lock_guard<std::mutex> hold(streamsLock_);
        if (ownsControlStream_)
            before = controlStream_;
        controlStream_ = stream;
        ownsControlStream_ = owns;
    }
    if (before)
        before->release();
}

void NFTP::setDataStream(NStream* stream)
{
    NStream* before = nullptr;
    {
        std::lock_guard<std::mutex> hold(streamsLock_);
        before = dataStream_;
        dataStream_ = stream;
    }
    if (before)
        before->release();
}

// --- The dialogue ---------------------------------------------------------------------

void NFTP::setStatus(int32_t which)
{
    values[kStatusNumber] = which;
    status = statusText(which);
}

bool NFTP::fail(int32_t which)
{
    setStatus(aborted_.load() ? kAborting : which);
    return false;
}

void NFTP::dropData()
{
    NStream* data = nullptr;
    {
        // Under the lock: an abort may be shutting the socket down.
        std::lock_guard<std::mutex> hold(streamsLock_);
        std::swap(data, dataStream_);
        if (data)
            data->disconnect();
    }
    if (data)
        data->release();
}

void NFTP::dropControl()
{
    dropData();
    NStream* control = nullptr;
    {
        std::lock_guard<std::mutex> hold(streamsLock_);
        std::swap(control, controlStream_);
        if (control)
            control->disconnect();
        if (!ownsControlStream_)
            control = nullptr;
        ownsControlStream_ = false;
    }
    if (control)
        control->release();
    flags[kLoggedIn] = false;
}

int32_t NFTP::readReply()
{
    NStream* control = controlStream_;
    if (!control)
        return 0;
    CmStr line;
    int32_t first = 0;
    for (int32_t i = 0; i < kMaxReplyLines; ++i) {
        if (control->readTextLine(line) < 0)
            return values[kReplyCode] = 0;
        bool last = true;
        const int32_t code = codeOf(line, last);
        if (i == 0) {
            // A reply starts with its code; anything else is no reply.
            if (code == 0)
                return values[kReplyCode] = 0;
            first = code;
            replyLine_ = line;
            if (last)
                return values[kReplyCode] = code;
        } else if (code == first && last) {
            // A multi-line reply ends at the line with its code and a blank.
            return values[kReplyCode] = code;
        }
    }
    return values[kReplyCode] = 0;
}

int32_t NFTP::command(const char* verb, const char* argument)
{
    NStream* control = controlStream_;
    if (!control)
        return 0;
    CmStr line(verb);
    if (argument && *argument) {
        // A line break would end the command and start another of the server's choosing.
        if (std::strpbrk(argument, "\r\n"))
            return -1;
        line += ' ';
        line += argument;
    }
    line += "\r\n";
    if (control->write(line.text(), line.length()) < line.length())
        return values[kReplyCode] = 0;
    return readReply();
}

bool NFTP::connect()
{
    aborted_.store(false);
    dropControl();
    setStatus(kResolvingHost);
    auto* control = new NStream(false);
    setControlStream(control, true);
    if (texts[kHost].isEmpty() || !control->connect(texts[kHost].text(), port ? port : kDefaultPort, 6)) {
        dropControl();
        return fail(kConnectionFailed);
    }
    if (readReply() != 220) {
        dropControl();
        return fail(kConnectionFailed);
    }
    setStatus(kTryToLogin);
    int32_t code = command("USER", texts[kUser].isEmpty() ? "anonymous" : texts[kUser].text());
    if (code == 331)
        code = command("PASS", texts[kPassword].text());
    if (code == 332) {
        if (texts[kAccount].isEmpty()) {
            dropControl();
            return fail(kNeedAccount);
        }
        code = command("ACCT", texts[kAccount].text());
    }
    if (code != 230 && code != 202) {
        dropControl();
        return fail(code == 530 || code == -1 ? kLoginIncorrect : kConnectionFailed);
    }
    flags[kLoggedIn] = true;
    flags[kBinary] = false;
    setStatus(kConnected);
    return true;
}

bool NFTP::changeDirectory(const char* path)
{
    setStatus(kChangeDirectory);
    const int32_t code = command("CWD", path ? path : "");
    if (code != 250 && code != 200)
        return fail(code == 550 ? kFileNotFound : code == 553 || code == 532 ? kPermissionDenied : kError);
    texts[kDirectory] = path ? path : "";
    setStatus(kConnected);
    return true;
}

bool NFTP::openData()
{
    dropData();
    NStream* control = controlStream_;
    if (!control || command("PASV") != 227)
        return false;
    const uint16_t dataPort = passivePort(replyLine_);
    if (dataPort == 0)
        return false;
    auto* data = new NStream(false);
    setDataStream(data);
    // The control connection's own address: a server cannot send the data elsewhere.
    if (!data->connect(control->getRemoteAddress().text(), dataPort, 6)) {
        dropData();
        return false;
    }
    return true;
}

bool NFTP::transfer(const char* verb, const char* argument, FStream* from, FStream* to, int32_t phase,
                    int32_t notFound, bool binary)
{
    setStatus(phase);
    values[kBytesMoved] = 0;
    if (!flags[kLoggedIn])
        return fail(kError);
    if (argument && std::strpbrk(argument, "\r\n"))
        return fail(kError);
    if (binary && !flags[kBinary]) {
        if (command("TYPE", "I") != 200)
            return fail(kError);
        flags[kBinary] = true;
    }
    if (!openData())
        return fail(kError);
    const int32_t code = command(verb, argument);
    if (code != 150 && code != 125) {
        dropData();
        return fail(code == 550 ? notFound : code == 553 || code == 532 ? kPermissionDenied : kError);
    }
    std::vector<char> buffer(64 * 1024);
    bool moved = true;
    NStream* data = dataStream_;
    if (to) {
        for (int64_t n; (n = data->read(buffer.data(), int64_t(buffer.size()))) > 0;) {
            if (to->write(buffer.data(), n) != n) {
                moved = false;
                break;
            }
            values[kBytesMoved] = int32_t(std::min<int64_t>(values[kBytesMoved] + n, INT32_MAX));
        }
    } else {
        for (int64_t n; (n = from->read(buffer.data(), int64_t(buffer.size()))) > 0;) {
            if (data->write(buffer.data(), n) != n) {
                moved = false;
                break;
            }
            values[kBytesMoved] = int32_t(std::min<int64_t>(values[kBytesMoved] + n, INT32_MAX));
        }
    }
    // The end of the data connection ends an upload's file.
    dropData();
    if (readReply() != 226 && values[kReplyCode] != 250)
        moved = false;
    if (!moved)
        return fail(kError);
    setStatus(kConnected);
    return true;
}

bool NFTP::listDirectory(FStream& out, const char* path)
{
    return transfer("LIST", path, nullptr, &out, kGetDirectoryListing, kFileNotFound, false);
}

bool NFTP::download(const char* path, FStream& out)
{
    return transfer("RETR", path, nullptr, &out, kDownloading, kFileNotFound, true);
}

bool NFTP::upload(FStream& in, const char* path)
{
    return transfer("STOR", path, &in, nullptr, kUploading, kPermissionDenied, true);
}

bool NFTP::makeDirectory(const char* path)
{
    if (command("MKD", path) != 257)
        return fail(kCannotCreateDirectory);
    setStatus(kConnected);
    return true;
}

bool NFTP::removeDirectory(const char* path)
{
    if (command("RMD", path) != 250)
        return fail(kCannotDeleteDirectory);
    setStatus(kConnected);
    return true;
}

bool NFTP::deleteFile(const char* path)
{
    if (command("DELE", path) != 250)
        return fail(kCannotDeleteFile);
    setStatus(kConnected);
    return true;
}

bool NFTP::logout()
{
    setStatus(kLogOut);
    const bool said = controlStream_ && command("QUIT") == 221;
    dropControl();
    return said;
}

void NFTP::abort()
{
    aborted_.store(true);
    std::lock_guard<std::mutex> hold(streamsLock_);
    if (dataStream_)
        dataStream_->abort();
    if (controlStream_)
        controlStream_->abort();
}

void registerFtpClasses()
{
    registerClass<NFTP>(FShared::classRecord(), &createDefaultInstance<NFTP>);
    registerClass<NFTPCmdString>(CmString::classRecord(), &createDefaultInstance<NFTPCmdString>);
    static FTerminator dialUp([] { return true; }, "NDialUpConnection");
}

} // namespace lumetra
