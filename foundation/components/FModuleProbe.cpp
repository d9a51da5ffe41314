/*
 * Runs this program a second time as a child to load a module, and carries the module's records
 * back as bytes. In the parent, examine starts the child, waits within the time limit and decodes
 * the answer; in the child, runScanMode loads the module, collects the records and writes what
 * encode makes of them. The two sides share the option text, the descriptor number, the argument
 * order and the byte layout, so a change to one needs the same change in the other. Each failure
 * ends as a text in the result.
 */
#include "foundation/components/FModuleProbe.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/components/FChildProcess.h"
#include "foundation/components/FModule.h"
#include "persistence/files/FPath.h"

namespace lumetra {

namespace {

constexpr uint32_t kMagic = 0x4C4D5343; // 'LMSC'
constexpr const char* kScanOption = "--module-scan";
constexpr int kAnswerDescriptor = 3;
constexpr size_t kMaxFailureText = 1024;

std::string& programSetting()
{
    static auto* program = new std::string; // never destroyed
    return *program;
}

int32_t timeoutSetting = 20000;

// Most significant byte first: 258 is written as 0, 0, 1, 2. getWord reads the same order and
// needs four readable bytes.
void putWord(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

uint32_t getWord(const uint8_t* bytes) { return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]; }

// A pipe may take only part of the bytes in one call, so the loop goes on from what was written.
// An interrupted call is repeated; any other error, or a write of nothing, gives up.
bool writeAll(int fd, const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

} // namespace

void FModuleProbe::setProgram(const std::string& program) { programSetting() = program; }

std::string FModuleProbe::getProgram() { return FChildProcess::scannerProgram(programSetting()); }

// Zero and negative times become 1 millisecond, so a child always has a finite, positive limit.
void FModuleProbe::setTimeout(int32_t milliseconds) { timeoutSetting = milliseconds > 0 ? milliseconds : 1; }

int32_t FModuleProbe::getTimeout() { return timeoutSetting; }

// Layout: 'LMSC', a word 1 (examined) or 0, then either the failure text (length word,
// bytes) or the 452-byte factory record, the class count and 116 bytes per class. The
// records travel in the host's own form: both ends are the same program.
std::vector<uint8_t> FModuleProbe::encode(const FModuleProbeResult& result)
{
    std::vector<uint8_t> out;
    putWord(out, kMagic);
    putWord(out, result.examined ? 1 : 0);
    if (!result.examined) {
        // Cut to the same limit that decode enforces; a longer text would make the whole answer
        // unreadable.
        const std::string text = result.failure.substr(0, kMaxFailureText);
        putWord(out, uint32_t(text.size()));
        out.insert(out.end(), text.begin(), text.end());
        return out;
    }
    const auto* info = reinterpret_cast<const uint8_t*>(&result.factoryInfo);
    out.insert(out.end(), info, info + sizeof(FFactoryInfo));
    putWord(out, uint32_t(result.classes.size()));
    for (const FClassInfo& c : result.classes) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&c);
        out.insert(out.end(), bytes, bytes + sizeof(FClassInfo));
    }
    return out;
}

// Accepts an answer only when its size fits exactly, with no bytes left over. The result in out is
// meaningful only when this answers true.
bool FModuleProbe::decode(const uint8_t* bytes, size_t size, FModuleProbeResult& out)
{
    out = FModuleProbeResult();
    // Twelve bytes are the shortest answer: magic, the examined word and a length of 0. Having
    // them also makes the next two word reads stay in bounds.
    if (!bytes || size < 12 || getWord(bytes) != kMagic)
        return false;
    const uint32_t examined = getWord(bytes + 4);
    if (examined > 1)
        return false;
    size_t at = 8;
    if (examined == 0) {
        const uint32_t length = getWord(bytes + at);
        at += 4;
        // A failure text of 3 bytes needs an answer of exactly 15: 12 for the words and 3 for the
        // text.
        if (length > kMaxFailureText || length != size - at)
            return false;
        out.failure.assign(reinterpret_cast<const char*>(bytes + at), length);
        return true;
    }
    if (size - at < sizeof(FFactoryInfo) + 4)
        return false;
    std::memcpy(&out.factoryInfo, bytes + at, sizeof(FFactoryInfo));
    at += sizeof(FFactoryInfo);
    const uint32_t count = getWord(bytes + at);
    at += 4;
    // The limit is tested first, so the resize below is bounded whatever count was sent. With 2
    // classes exactly 2 * 116 = 232 bytes must remain.
    if (count > uint32_t(kMaxClasses) || size - at != size_t(count) * sizeof(FClassInfo))
        return false;
    out.classes.resize(count);
    if (count)
        std::memcpy(out.classes.data(), bytes + at, size_t(count) * sizeof(FClassInfo));
    // Texts from the module end within their fields.
    out.factoryInfo.vendor[sizeof out.factoryInfo.vendor - 1] = 0;
    out.factoryInfo.url[sizeof out.factoryInfo.url - 1] = 0;
    out.factoryInfo.email[sizeof out.factoryInfo.email - 1] = 0;
    for (FClassInfo& c : out.classes) {
        c.category[sizeof c.category - 1] = 0;
        c.name[sizeof c.name - 1] = 0;
    }
    out.examined = true;
    return true;
}

FModuleProbeResult FModuleProbe::examine(const std::string& bundle, const std::string& root)
{
    FModuleProbeResult result;
    const std::string program = getProgram();
    if (program.empty()) {
        result.failure = "could not be examined (no scan program)";
        return result;
    }
    // Room for the largest valid answer: the records of kMaxClasses classes, the factory record
    // and 16 bytes, which cover the three words (12 bytes) around them.
    constexpr size_t kMaxAnswer = 16 + sizeof(FFactoryInfo) + size_t(kMaxClasses) * sizeof(FClassInfo);
    const FChildResult child =
        FChildProcess::run({program, kScanOption, root, bundle}, kAnswerDescriptor, kMaxAnswer, timeoutSetting);
    // Settled before the exit status is looked at: a child that never started or was stopped for
    // time has no answer to judge.
    if (!child.started || child.timedOut) {
        result.failure = child.describe();
        return result;
    }
    FModuleProbeResult decoded;
    // The exit code itself is not tested: a child that exited and sent a complete answer is
    // believed. A failure the child reported is returned through here too, with examined false.
    if (!child.overflow && WIFEXITED(child.status) && decode(child.output.data(), child.output.size(), decoded)) {
        if (!decoded.examined && decoded.failure.empty())
            decoded.failure = "could not be loaded";
        return decoded;
    }
    // A signal or an empty answer is explained by how the child ended; only a child that exited
    // after sending something that overflowed or did not decode gets the other text.
    result.failure = WIFSIGNALED(child.status) || child.output.empty() ? child.describe() : "sent an unreadable answer";
    return result;
}

// Answers -1 when the program should go on as usual, 2 for a wrong number of arguments, 1 when the
// answer could not be written and 0 when it was, even if that answer reports a failure.
int32_t FModuleProbe::runScanMode(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], kScanOption) != 0)
        return -1;
    if (argc != 4)
        return 2;
    // A program the module starts does not inherit the answer pipe.
    ::fcntl(kAnswerDescriptor, F_SETFD, FD_CLOEXEC);
    FModuleProbeResult result;
    {
        // The inner scope ends the module before anything is written. If its cleanup crashes, no
        // answer goes out and the parent sees the signal instead of a good result.
        FNPath path(argv[3], kPathPackage);
        FModule module(&path);
        module.setLoadRoot(argv[2]);
        // The child leaves through exit: code that registered exit handlers stays mapped.
        module.setKeepMapped(true);
        if (FPluginFactoryInterface* factory = module.getPluginFactory()) {
            result.examined = factory->getFactoryInfo(&result.factoryInfo) == kCmResultOk;
            const int32_t count = result.examined ? factory->countClasses() : 0;
            // Checked before the loop, so a negative or huge count never drives it, and the answer
            // stays within what decode accepts.
            if (count < 0 || count > kMaxClasses) {
                result.examined = false;
                result.failure = "reports an impossible number of classes";
            }
            for (int32_t i = 0; result.examined && i < count; ++i) {
                FClassInfo info{};
                // A class whose record cannot be read is left out and the later ones move up, so
                // positions in the list can differ from the factory's own indexes.
                if (factory->getClassInfo(i, &info) == kCmResultOk)
                    result.classes.push_back(info);
            }
            if (!result.examined && result.failure.empty())
                result.failure = "does not describe its factory";
            // This releases the factory, so the pointer must not be used afterwards; the records
            // were copied into result.
            module.unload();
        } else {
            result.failure = module.getLoadFailure();
        }
    }
    return writeAll(kAnswerDescriptor, encode(result)) ? 0 : 1;
}

} // namespace lumetra
