// lumetra-cli with the inputs users bring: empty operands, pipes, devices and sockets in
// the place of files, a signal while a command waits on I/O, and stored clip records
// changed byte by byte. No input hangs the program, and no save writes a project that
// does not open again.
#include "project/cli/tests/CliFixture.h"

#include "foundation/object/FInitializer.h"

#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>

#include <bit>
#include <cmath>
#include <fstream>
#include <limits>

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

using test::CliRun;
using test::fileState;
namespace fs = std::filesystem;

// A bound no run comes near; a run past it is killed, so that a hang is a failure.
constexpr int kBoundSeconds = 120;

class CliInputsTest : public test::CliFixture {
protected:
    static void SetUpTestSuite()
    {
        static const bool started = FInitializer::runAll();
        (void)started;
    }

    std::vector<std::string> withHomes(std::vector<std::string> arguments) const
    {
        return test::withHomes(folder.path(), std::move(arguments));
    }
    // The run, killed when it outlives the bound (its code is then 137).
    CliRun cli(const std::vector<std::string>& arguments)
    {
        return CliFixture::cli(arguments, nullptr, [](pid_t child, const std::atomic<bool>& ended) {
            waitForExit(child, ended);
        });
    }
    // Waits on the child's process descriptor for the bound; kills it past the bound.
    static void waitForExit(pid_t child, const std::atomic<bool>& ended)
    {
        const int fd = int(::syscall(SYS_pidfd_open, child, 0));
        if (fd < 0)
            return;
        pollfd wait = {fd, POLLIN, 0};
        if (!ended.load() && ::poll(&wait, 1, kBoundSeconds * 1000) == 0)
            ::kill(child, SIGKILL);
        ::close(fd);
    }
    void sox(const std::string& out, const std::string& frames)
    {
        const CliRun run = test::runProgram(
            "/usr/bin/sox", {"-r", "44100", "-n", "-r", "44100", "-c", "1", "-b", "16", out, "synth", frames, "sine", "440"});
        ASSERT_EQ(run.code, 0) << run.err;
    }
    // DIR/NAME.lpr with one audio track holding the clip "c" (22050 frames).
    std::string clipProject(const std::string& name = "Song")
    {
        const std::string dir = folder / name;
        const std::string project = dir + "/" + name + ".lpr";
        const std::string clip = folder / "c.wav";
        if (!fs::exists(clip))
            sox(clip, "22050s");
        stepsInOneSession({{"new", dir}, {"add-track", project, "--kind", "Audio"},
                           {"import-audio", project, clip, "--track", "1", "--at", "0"}});
        return project;
    }
};

// An empty path operand would be the working folder or nothing: every command refuses it
// as a usage error that names the operand, and leaves the project alone.
TEST_F(CliInputsTest, AnEmptyPathOperandIsAUsageErrorNamingIt)
{
    const std::string project = clipProject();
    const std::string out = folder / "out.wav";
    const struct {
        std::vector<std::string> arguments;
        const char* operand;
    } cases[] = {
        {{"new", ""}, "DIR"},
        {{"info", ""}, "P"},
        {{"add-track", "", "--kind", "MIDI"}, "P"},
        {{"import-audio", "", project, "--track", "1", "--at", "0"}, "P"},
        {{"import-audio", project, "", "--track", "1", "--at", "0"}, "FILE"},
        {{"import-midi", "", project}, "P"},
        {{"import-midi", project, ""}, "FILE"},
        {{"export-mixdown", "", out}, "P"},
        {{"export-mixdown", project, ""}, "OUT"},
        {{"export-midi", "", out}, "P"},
        {{"export-midi", project, ""}, "OUT"},
        {{"set-effect", "", "send:1", "none"}, "P"},
        {{"route-midi", "", "--track", "1", "--instrument", "1"}, "P"},
        {{"play", ""}, "P"},
        {{"record", "", "--track", "1"}, "P"},
        {{"process", "", "Fade In", "--track", "1", "--event", "1"}, "P"},
        {{"cleanup", ""}, "FOLDER"},
    };
    const test::FileState before = fileState(project);
    for (const auto& c : cases) {
        const CliRun run = cli(c.arguments);
        const std::string line = test::joined(c.arguments);
        EXPECT_EQ(run.code, 1) << line << "\n" << run.err;
        EXPECT_NE(run.err.find(c.arguments[0] + ": the operand " + c.operand + " is an empty path"), std::string::npos)
            << line << "\n" << run.err;
        EXPECT_TRUE(fileState(project) == before) << line;
    }
    // The path options too.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"process", project, "Acoustic Stamp", "--track", "1", "--event", "1", "--file", ""},
             {"--config-home", "", "info", project},
             {"--data-home", "", "info", project}}) {
        const CliRun run = test::runProgram(LUMETRA_CLI, arguments);
        EXPECT_EQ(run.code, 1) << test::joined(arguments) << "\n" << run.err;
        EXPECT_NE(run.err.find(arguments[0] == "process" ? "--file takes the path of a file" : "not an empty one"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(cli({"info", project}).code, 0);
}

// A pipe, a device or a socket is no input: reading one waits for a writer that never
// comes or never ends. Each is refused at once, whatever it is called.
TEST_F(CliInputsTest, DevicesPipesAndSocketsAreRefusedAsInputs)
{
    const std::string project = clipProject();
    const std::string fifo = folder / "fifo";
    const std::string fifoWave = folder / "fifo.wav";
    const std::string socketPath = folder / "socket";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(fifoWave.c_str(), 0644), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const struct {
        std::vector<std::string> arguments;
        std::string input;
    } cases[] = {
        {{"import-audio", project, fifo, "--track", "1", "--at", "0"}, fifo},
        {{"import-audio", project, fifoWave, "--track", "1", "--at", "0"}, fifoWave},
        {{"import-audio", project, "/dev/zero", "--track", "1", "--at", "0"}, "/dev/zero"},
        {{"import-audio", project, socketPath, "--track", "1", "--at", "0"}, socketPath},
        {{"import-midi", project, fifo}, fifo},
        {{"import-midi", project, "/dev/zero"}, "/dev/zero"},
        {{"info", fifo}, fifo},
        {{"add-track", "/dev/zero", "--kind", "MIDI"}, "/dev/zero"},
        {{"process", project, "Acoustic Stamp", "--track", "1", "--event", "1", "--file", fifo}, fifo},
    };
    const test::FileState before = fileState(project);
    for (const auto& c : cases) {
        const CliRun run = cli(c.arguments);
        const std::string line = test::joined(c.arguments);
        EXPECT_EQ(run.code, 4) << line << "\n" << run.err;
        EXPECT_NE(run.err.find("\"" + c.input + "\" is a device, a pipe or a socket, not a file"), std::string::npos)
            << line << "\n" << run.err;
        EXPECT_TRUE(fileState(project) == before) << line;
    }
    ::close(listener);
    // A medium replaced by a pipe is named as unreadable, never opened.
    const std::string clip = folder / "c.wav";
    fs::rename(clip, folder / "c.kept");
    ASSERT_EQ(::mkfifo(clip.c_str(), 0644), 0);
    const CliRun info = cli({"info", project});
    EXPECT_EQ(info.code, 0) << info.err;
    EXPECT_NE(info.err.find("missing: c (" + clip + "): not an audio file that can be read"), std::string::npos)
        << info.err;
    EXPECT_NE(info.out.find("(offline)"), std::string::npos) << info.out;
    fs::remove(clip);
    fs::rename(folder / "c.kept", clip);
}

// The whole of /proc/PID/syscall: the call the process is blocked in, or "running".
std::string syscallOf(pid_t pid) { return testing::readFile("/proc/" + std::to_string(pid) + "/syscall"); }

// Ctrl-C and SIGTERM end a command that waits in a call: here `info` blocked writing its
// listing into a pipe that nobody reads. Before anything else it ends as interrupted.
TEST_F(CliInputsTest, ASignalEndsACommandBlockedInIo)
{
    const std::string project = clipProject();
    for (const auto& [signal, code] : {std::pair{SIGTERM, 143}, std::pair{SIGINT, 130}}) {
        // A full pipe as stdout: the first write of the listing blocks.
        int out[2], err[2];
        ASSERT_EQ(::pipe2(out, O_NONBLOCK), 0);
        ASSERT_EQ(::pipe(err), 0);
        const std::string filler(4096, 'x');
        while (::write(out[1], filler.data(), filler.size()) > 0) {
        }
        ASSERT_EQ(::fcntl(out[1], F_SETFL, 0), 0);
        const std::vector<std::string> arguments = withHomes({"info", project});
        std::vector<char*> argv{const_cast<char*>(LUMETRA_CLI)};
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        pid_t child = -1;
        ASSERT_EQ(::posix_spawn(&child, LUMETRA_CLI, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        // Blocked in write(2) on stdout: syscall 1, first argument 0x1.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kBoundSeconds);
        bool blocked = false;
        while (!blocked && std::chrono::steady_clock::now() < deadline) {
            blocked = syscallOf(child).rfind("1 0x1 ", 0) == 0;
            if (!blocked)
                ::poll(nullptr, 0, 20);
        }
        ASSERT_TRUE(blocked) << "info never wrote its listing: " << syscallOf(child);
        ASSERT_EQ(::kill(child, signal), 0);
        std::atomic<bool> ended{false};
        waitForExit(child, ended);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        CliRun run;
        test::drain(out[0], err[0], run, nullptr);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, code) << run.err;
    }
}

int64_t be64(const std::string& bytes, size_t at) { return int64_t(uint64_t(test::be(bytes, at, 4)) << 32 | test::be(bytes, at + 4, 4)); }

void putBe(std::string& bytes, size_t at, uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        bytes[at + size_t(i)] = char(value >> (8 * (count - 1 - i)));
}

// Every value a stored clip record may hold either opens, saves and opens again as it was,
// or is refused at the open with the record and the reason named: the reader never takes
// what the writer would write back unreadably.
TEST_F(CliInputsTest, EveryStoredClipValueOpensSavesAndReopensOrIsRefusedAtOpen)
{
    const std::string project = clipProject();
    const std::string original = testing::readFile(project);
    // The segment of the clip's cluster: a back-reference to its file, then int64 offset,
    // length and start; the file: int64 length, int16 bits, bytes a frame and channels, and
    // the float rate. Both records as the class definitions introduce them.
    const std::string segmentClass("AClusterSegment\0", 16);
    const std::string fileClass("AudioFile\0", 10);
    const size_t segmentAt = original.find(segmentClass);
    const size_t fileAt = original.find(fileClass);
    ASSERT_NE(segmentAt, std::string::npos);
    ASSERT_NE(fileAt, std::string::npos);
    const size_t segment = segmentAt + segmentClass.size() + 2 + 4 + 4;
    const size_t file = fileAt + fileClass.size() + 2 + 4;
    ASSERT_EQ(be64(original, segment), 0);
    ASSERT_EQ(be64(original, segment + 8), 22050);
    ASSERT_EQ(be64(original, segment + 16), 0);
    ASSERT_EQ(be64(original, file), 22050);
    ASSERT_EQ(test::be(original, file + 8, 2), 16u);
    ASSERT_EQ(test::be(original, file + 10, 2), 2u);
    ASSERT_EQ(test::be(original, file + 12, 2), 1u);
    ASSERT_EQ(test::be(original, file + 14, 4), std::bit_cast<uint32_t>(44100.0f));

    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    const uint32_t nan = std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN());
    const uint32_t inf = std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity());
    const struct {
        const char* field;
        size_t at;
        int width;
        uint64_t value;
        const char* refusal; // null: kept
    } cases[] = {
        // The segment's offset into its file, up to the file's end and past it.
        {"offset", segment, 8, 1, nullptr},
        {"offset", segment, 8, 22049, nullptr},
        {"offset", segment, 8, 22050, nullptr},
        {"offset", segment, 8, 22051, nullptr},
        {"offset", segment, 8, 0x10000, nullptr},
        {"offset", segment, 8, 0x1000000, nullptr},
        {"offset", segment, 8, uint64_t(kMax - 22050), nullptr},
        {"offset", segment, 8, uint64_t(kMax - 22049), "The record \"AClusterSegment\" has frames no file holds"},
        {"offset", segment, 8, uint64_t(-1), "The record \"AClusterSegment\" has frames no file holds"},
        // Its length, shorter or longer than the file.
        {"length", segment + 8, 8, 0, nullptr},
        {"length", segment + 8, 8, 22049, nullptr},
        {"length", segment + 8, 8, 22051, nullptr},
        {"length", segment + 8, 8, uint64_t(kMax), nullptr},
        {"length", segment + 8, 8, uint64_t(-1), "The record \"AClusterSegment\" has frames no file holds"},
        // Its start in the cluster: the first segment starts at frame 0.
        {"start", segment + 16, 8, 1, "The record \"AudioCluster\" holds segments that do not follow"},
        {"start", segment + 16, 8, uint64_t(-1), "The record \"AClusterSegment\" has frames no file holds"},
        // The file's stored format.
        {"frames", file, 8, 0, nullptr},
        {"frames", file, 8, 22049, nullptr},
        {"frames", file, 8, 22051, nullptr},
        {"frames", file, 8, uint64_t(kMax), nullptr},
        {"frames", file, 8, uint64_t(-1), "The record \"AudioFile\" has a format no file can have"},
        {"bits", file + 8, 2, 0, nullptr},
        {"bits", file + 8, 2, 0x7fff, nullptr},
        {"bits", file + 8, 2, 0xffff, "The record \"AudioFile\" has a format no file can have"},
        {"frame bytes", file + 10, 2, 0xffff, "The record \"AudioFile\" has a format no file can have"},
        {"channels", file + 12, 2, 0, nullptr},
        {"channels", file + 12, 2, 0xffff, "The record \"AudioFile\" has a format no file can have"},
        {"rate", file + 14, 4, 0, nullptr},
        {"rate", file + 14, 4, std::bit_cast<uint32_t>(48000.0f), nullptr},
        {"rate", file + 14, 4, std::bit_cast<uint32_t>(-1.0f), "The record \"AudioFile\" has a format no file can have"},
        {"rate", file + 14, 4, nan, "The record \"AudioFile\" has a format no file can have"},
        {"rate", file + 14, 4, inf, "The record \"AudioFile\" has a format no file can have"},
    };
    for (const auto& c : cases) {
        std::string bytes = original;
        putBe(bytes, c.at, c.value, c.width);
        std::ofstream(project, std::ios::binary | std::ios::trunc) << bytes;
        const std::string what = std::string(c.field) + " " + std::to_string(c.value);
        const CliRun first = cli({"info", project});
        if (c.refusal) {
            EXPECT_EQ(first.code, 2) << what << "\n" << first.err;
            EXPECT_NE(first.err.find(c.refusal), std::string::npos) << what << "\n" << first.err;
            EXPECT_EQ(cli({"add-track", project, "--kind", "MIDI"}).code, 2) << what;
            EXPECT_EQ(testing::readFile(project), bytes) << what;
            continue;
        }
        ASSERT_EQ(first.code, 0) << what << "\n" << first.err;
        const CliRun saved = cli({"add-track", project, "--kind", "MIDI"});
        EXPECT_EQ(saved.code, 0) << what << "\n" << saved.err;
        const CliRun again = cli({"info", project});
        EXPECT_EQ(again.code, 0) << what << "\n" << again.err;
        // The clip reads back as the first open showed it; only the new track is added.
        std::string expected = first.out + "Track 2: MIDI \"MIDI 01\"\n";
        const size_t count = expected.find(", 1 tracks\n");
        ASSERT_NE(count, std::string::npos) << first.out;
        expected.replace(count, 10, ", 2 tracks");
        EXPECT_EQ(again.out, expected) << what;
        EXPECT_EQ(again.err.find("missing:") == std::string::npos, first.err.find("missing:") == std::string::npos)
            << what << "\n" << first.err << "\n" << again.err;
    }
}

} } // namespace ::LUMETRA_UNIT
} // namespace lumetra
