// The program's own CPU while nothing happens: `lumetra` on the demo project in its SDL2
// window, the transport stopped, measured over 10 s from the kernel's account of the
// process (all its threads), first with the transport panel open (F2, typed through the X
// server) and then with the project window alone. The goal is under 1 % of a core. A short
// run (LUMETRA_BENCH_SECONDS) measures over a share of the 10 s, a second at least.
// Standard error lists each thread's share and wake-ups over the same spans.
// Needs an X display: the one in DISPLAY, else an Xvfb of its own.
#include "bench/BenchSeconds.h"
#include "bench/project/DemoProject.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string& project() { return lumetra::bench::demoProject(LUMETRA_CLI); }

// How long each of the two figures is measured.
const std::chrono::milliseconds kMeasured{lumetra::bench::benchScaled(10000, 1000)};

void end(pid_t child)
{
    if (child <= 0)
        return;
    ::kill(child, SIGTERM);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// An X server of its own when there is no display; its number comes back through a pipe.
struct OwnDisplay {
    pid_t server = -1;
    bool start()
    {
        if (std::getenv("DISPLAY"))
            return true;
        int fds[2];
        if (::pipe(fds) != 0)
            return false;
        server = lumetra::bench::startProgram("Xvfb", {"-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"},
                       fds[1]);
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            return false;
        ::setenv("DISPLAY", (":" + number).c_str(), 1);
        return true;
    }
    ~OwnDisplay() { end(server); }
};

// User and system time from a stat file of /proc, in seconds.
double cpuSeconds(const std::string& statFile)
{
    std::ifstream in(statFile);
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1.0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    uint64_t utime = 0, stime = 0;
    // Fields 3.. after the name: state is the first; utime and stime are 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    return double(utime + stime) / double(::sysconf(_SC_CLK_TCK));
}

// Those of the whole process.
double cpuSeconds(pid_t pid) { return cpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

// Percent of a core over that long.
double cpuPercent(pid_t pid, std::chrono::milliseconds span)
{
    const double from = cpuSeconds(pid);
    const auto start = Clock::now();
    std::this_thread::sleep_for(span);
    const double to = cpuSeconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    return 100.0 * (to - from) / wall;
}

// One thread's name, CPU seconds and the times it was switched in (each sleep it woke from,
// and each time it was preempted).
struct ThreadSample {
    std::string name;
    double cpu = 0.0;
    uint64_t switches = 0;
};

std::map<pid_t, ThreadSample> threadSamples(pid_t pid)
{
    std::map<pid_t, ThreadSample> out;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        const pid_t tid = pid_t(std::atoi(entry.path().filename().c_str()));
        ThreadSample& sample = out[tid];
        sample.cpu = cpuSeconds((entry.path() / "stat").string());
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("Name:", 0) == 0)
                sample.name = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                sample.switches += std::stoull(line.substr(line.find(':') + 1));
        }
    }
    return out;
}

// The process's percent of a core over that long, and on standard error each thread that
// ran in it: its share of a core and its wake-ups a second.
double cpuPercentByThread(pid_t pid, std::chrono::milliseconds span, const char* label)
{
    const auto before = threadSamples(pid);
    const auto start = Clock::now();
    const double from = cpuSeconds(pid);
    std::this_thread::sleep_for(span);
    const double to = cpuSeconds(pid);
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    const auto after = threadSamples(pid);
    std::fprintf(stderr, "%s: %.2f %% of a core\n", label, 100.0 * (to - from) / wall);
    for (const auto& [tid, sample] : after) {
        const auto was = before.find(tid);
        const double cpu = sample.cpu - (was != before.end() ? was->second.cpu : 0.0);
        const uint64_t switches = sample.switches - (was != before.end() ? was->second.switches : 0);
        if (switches > 0)
            std::fprintf(stderr, "  %-16s %6.2f %%  %7.1f wake-ups/s\n", sample.name.c_str(), 100.0 * cpu / wall,
                         double(switches) / wall);
    }
    return 100.0 * (to - from) / wall;
}

// The program's host window: the first mapped top-level window, within the bound.
Window findWindow(::Display* x, std::chrono::seconds bound)
{
    const auto until = Clock::now() + bound;
    while (Clock::now() < until) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes{};
                if (XGetWindowAttributes(x, children[i], &attributes) && attributes.map_state == IsViewable) {
                    const Window found = children[i];
                    XFree(children);
                    return found;
                }
            }
            if (children)
                XFree(children);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

// Until five seconds in a row of the program's CPU stay under 2 % (its start-up work, the
// waveforms and the audio engine's start, say, done), within the bound; false when it
// never settles.
bool settle(pid_t pid, std::chrono::seconds bound)
{
    const auto until = Clock::now() + bound;
    int quiet = 0;
    while (Clock::now() < until && quiet < 5)
        quiet = cpuPercent(pid, std::chrono::milliseconds(1000)) < 2.0 ? quiet + 1 : 0;
    return quiet == 5;
}

std::vector<uint32_t> pixels(::Display* x, Window window)
{
    XWindowAttributes attributes{};
    std::vector<uint32_t> out;
    if (!XGetWindowAttributes(x, window, &attributes))
        return out;
    XImage* image = XGetImage(x, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                              ZPixmap);
    if (!image)
        return out;
    for (int y = 0; y < image->height; ++y)
        for (int h = 0; h < image->width; ++h)
            out.push_back(uint32_t(XGetPixel(image, h, y)));
    XDestroyImage(image);
    return out;
}

void BM_AppIdleCpu(benchmark::State& state)
{
    OwnDisplay display;
    if (!display.start()) {
        state.SkipWithError("no display and no Xvfb to start one");
        return;
    }
    const std::string folder = lumetra::bench::benchFolder();
    ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    ::unsetenv("LUMETRA_UI_BACKEND");
    const std::string demo = project();
    if (demo.empty()) {
        state.SkipWithError("the demo project could not be made");
        return;
    }
    ::Display* x = XOpenDisplay(nullptr);
    if (!x) {
        state.SkipWithError("the display does not answer");
        return;
    }
    // A window the program makes and drops while it starts may be gone when asked about.
    XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    for (auto _ : state) {
        const pid_t program = lumetra::bench::startProgram(LUMETRA_PROGRAM, {demo});
        Window window = findWindow(x, std::chrono::seconds(30));
        if (window && settle(program, std::chrono::seconds(60)))
            window = findWindow(x, std::chrono::seconds(5));
        else
            window = 0;
        if (!window) {
            end(program);
            state.SkipWithError("the program's window did not come up and settle");
            break;
        }
        // F2 with the pointer over the window, which takes the keys then: the panel opens,
        // and the second F2 closes it again. The project window alone is measured last,
        // well after the program's start-up (its splash, the audio engine's start, the
        // waveforms).
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, window, &attributes);
        XTestFakeMotionEvent(x, -1, attributes.x + attributes.width / 2, attributes.y + attributes.height / 2, 0);
        const KeyCode f2 = XKeysymToKeycode(x, XK_F2);
        auto pressF2 = [&] {
            XTestFakeKeyEvent(x, f2, True, 0);
            XTestFakeKeyEvent(x, f2, False, 0);
            XFlush(x);
        };
        const std::vector<uint32_t> before = pixels(x, window);
        pressF2();
        if (!settle(program, std::chrono::seconds(30)) || pixels(x, window) == before) {
            end(program);
            state.SkipWithError("F2 showed no transport panel");
            break;
        }
        const double withPanel = cpuPercentByThread(program, kMeasured, "with the panel");
        pressF2();
        if (!settle(program, std::chrono::seconds(30))) {
            end(program);
            state.SkipWithError("the program did not settle after the panel closed");
            break;
        }
        const double alone = cpuPercentByThread(program, kMeasured, "the project window alone");
        end(program);
        state.counters["window_pct"] = alone;
        state.counters["panel_pct"] = withPanel;
    }
    XCloseDisplay(x);
}
BENCHMARK(BM_AppIdleCpu)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace

BENCHMARK_MAIN();
