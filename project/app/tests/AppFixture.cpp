#include "project/app/tests/AppFixture.h"

#include "platform/midi/VirtualMidi.h"
#include "score/data/ScSymbolPalette.h"

#include "platform/ui/KeyCodes.h"

#include "ui/controls/UControl.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/windows/UMenu.h"

#include "audio/editing/eventimage/PAudioEventImage.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/messaging/FMessenger.h"
#include "devices/ui/PPortValue.h"
#include "foundation/settings/FDefaultPool.h"
#include "editors/tracklist/PTrackViewList.h"
#include "midi/data/MMidiEvent.h"
#include "midi/data/MMidiPartEvent.h"
#include "midi/tracks/MMidiTrack.h"
#include "model/MDataNode.h"
#include "midi/tracks/MMidiTrackEvent.h"
#include "mixer/track/PTrackMixerDevice.h"
#include "framework/GApplicationHooks.h"
#include "framework/GCommandManager.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackEvent.h"
#include "platform/raster/PixelMap.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/document/PAddTracks.h"
#include "midi/logical/LogicalPreset.h"
#include "project/document/PArrangement.h"
#include "project/document/PProjectFiles.h"
#include "project/model/PTrackList.h"
#include "project/window/PArrangeController.h"
#include "project/window/PProjectWindowFactories.h"
#include "score/settings/ScSettingsSets.h"
#include "ui/draw/UScheme.h"
#include "ui/windows/UApplication.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"
#include "foundation/containers/CmLinkedList.h"
#include "ui/windows/UDesktop.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace lumetra::testing {

namespace {

const char* const kVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "TMPDIR", "LUMETRA_CONTENTS"};


// Ends the run as a termination signal does: whatever the test left unsaved is dropped
// without a question.
class PassQuitter : public CmObject {
public:
    PassQuitter(PApplication& application, int passes, std::function<void()> during)
        : application_(application), passes_(passes), during_(std::move(during))
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage))
            return false;
        if (++count_ == passes_) {
            if (during_)
                during_();
            application_.quitWithoutAsking();
        }
        return false;
    }

private:
    PApplication& application_;
    int passes_;
    int count_ = 0;
    std::function<void()> during_;
};

// A runner's budget: its passes, and then, since a pass can take next to no time while a
// loaded machine starves the threads a step waits for (a waveform, a device), at least a
// minute of real time; only a step still not done after both fails.
class PassBudget {
public:
    explicit PassBudget(int passes) : left_(passes) {}
    bool spent()
    {
        if (--left_ > 0)
            return false;
        return std::chrono::steady_clock::now() - since_ >= std::chrono::seconds(60);
    }

private:
    int left_;
    std::chrono::steady_clock::time_point since_ = std::chrono::steady_clock::now();
};

// Runs the steps of runApplicationWhenDrawn, one a settled window, and quits after the last
// or when the budget is spent.
class DrawnStepper : public CmObject {
public:
    DrawnStepper(PApplication& application, ui::UiTestHost& host, const std::vector<std::function<void()>>& steps,
                 int maxPasses)
        : application_(application), host_(host), steps_(steps), budget_(maxPasses)
    {
    }
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage) || done())
            return false;
        if (budget_.spent()) {
            ADD_FAILURE() << "step " << next_ + 1 << " of " << steps_.size() << " was never reached:"
                          << (settled() ? std::string(" the window was settled at the last look") : unsettled());
            application_.quitWithoutAsking();
            return false;
        }
        if (!settled()) {
            quiet_ = 0;
            return false;
        }
        if (++quiet_ < 2)
            return false;
        quiet_ = 0;
        steps_[next_++]();
        if (done())
            application_.quitWithoutAsking();
        return false;
    }
    bool done() const { return next_ == steps_.size(); }

private:
    bool settled() { return unsettled().empty(); }
    // What keeps the window from being settled, for the failure; empty once it is.
    std::string unsettled()
    {
        UWindow* window = projectWindowOf(dynamic_cast<PArrangement*>(application_.getActiveDocument()));
        std::string what;
        if (!window)
            what += " no active project window;";
        else if (!window->isShown())
            what += " the project window is hidden;";
        else if (const URect& invalid = window->getInvalidArea(); !invalid.isEmpty())
            what += " the project window keeps (" + std::to_string(invalid.left) + "," + std::to_string(invalid.top) +
                    ")-(" + std::to_string(invalid.right) + "," + std::to_string(invalid.bottom) + ") to draw;";
        if (const int32_t awaited = PAudioEventImage::countAllAwaitedImages())
            what += " " + std::to_string(awaited) + " waveform images awaited;";
        if (const size_t input = host_.backend().pendingInput())
            what += " " + std::to_string(input) + " scripted input events unplayed;";
        return what;
    }

    PApplication& application_;
    ui::UiTestHost& host_;
    std::vector<std::function<void()>> steps_;
    PassBudget budget_;
    int quiet_ = 0;
    size_t next_ = 0;
};

class StepRunner : public CmObject {
public:
    StepRunner(std::vector<AppStep> steps, int maxPasses) : steps_(std::move(steps)), budget_(maxPasses) {}
    bool handleMessage(FMessage* message) override
    {
        if (!message || !message->isID(UController::kIdleMessage) || finished_)
            return false;
        if (at_ < steps_.size() && steps_[at_]())
            ++at_;
        if (at_ == steps_.size() || budget_.spent()) {
            UController* controller = UController::getController();
            if (at_ < steps_.size()) {
                ADD_FAILURE() << "step " << at_ + 1 << " of " << steps_.size() << " was not done in time";
                // A quit waits for a modal run to end: a dialog left open ends its run.
                if (UWindow* dialog = controller->getDesktop()->getModalDialog())
                    controller->endModal(dialog);
            }
            finished_ = true;
            if (PApplication* application = PApplication::get())
                application->quitWithoutAsking();
            else
                controller->quit();
        }
        return false;
    }

private:
    std::vector<AppStep> steps_;
    size_t at_ = 0;
    PassBudget budget_;
    bool finished_ = false;
};

} // namespace

namespace {

// The process whose cases share the demo projects it made: this one, or the shard's process
// that forked it, since this is made before main and a forked case keeps its parent's. Its
// folder holds its cases' folders and its demo projects; it removes it as it ends, after its
// last case.
struct CaseProcess {
    CaseProcess()
    {
        const char* base = std::getenv("LUMETRA_TEST_TMP");
        const std::filesystem::path parent = base && *base ? base : "/tmp";
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        std::string pattern = (parent / "run-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            folder = pattern;
    }
    ~CaseProcess()
    {
        if (::getpid() != pid || folder.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    pid_t pid = ::getpid();
    std::filesystem::path folder;
};
const CaseProcess caseProcess;

// The places of the AppFolders alive in this process: the first alive takes place 0, as in
// every case before it, so its demo folder lies where theirs did.
std::vector<bool> foldersInUse;

size_t takeFolderPlace()
{
    size_t place = 0;
    while (place < foldersInUse.size() && foldersInUse[place])
        ++place;
    if (place == foldersInUse.size())
        foldersInUse.push_back(true);
    foldersInUse[place] = true;
    return place;
}

} // namespace

AppFolders::AppFolders() : cwd_(std::filesystem::current_path()), place_(takeFolderPlace())
{
    char name[16];
    std::snprintf(name, sizeof name, "app-%06zu", place_);
    if (caseProcess.folder.empty())
        throw std::runtime_error("no folder for the test's cases below LUMETRA_TEST_TMP");
    root_ = caseProcess.folder / name;
    // An earlier case that ended without its destructor (a crash) left its files.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    for (const char* sub : {"config", "data", "tmp", "bundle/lumetra/Contents/Resources"})
        std::filesystem::create_directories(root_ / sub);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    ::setenv("LUMETRA_CONTENTS", contents().c_str(), 1);
}

AppFolders::~AppFolders()
{
    std::filesystem::current_path(cwd_);
    for (const char* name : kVariables)
        ::unsetenv(name);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    foldersInUse[place_] = false;
}

void AppFolders::installProgramSkin() const
{
    std::filesystem::copy_file(LUMETRA_DEFAULT_SKIN_ARCHIVE, contents() / "Resources" / "skin.brf",
                               std::filesystem::copy_options::overwrite_existing);
}

int runCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// GCC 12 bug 105651: a false -Wrestrict on "literal" + std::string&&.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict"
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }
#pragma GCC diagnostic pop

bool scriptPlayed(ui::UiTestHost& host)
{
    const int32_t ahead = int32_t(host.cursorTick() - host.backend().virtualClock().ticks());
    return ahead < 0 && host.backend().pendingInput() == 0;
}

namespace {

// The plug-in folders of the demo's runs. The tool keeps what it learnt of the bundles in one
// cache file per set of plug-in folders, and the demo's data folder is one of them: the first
// run of every test examined the build's bundles again, four sanitized processes of their own.
// While that folder holds no bundle, the runs are given the other folders alone, the same set
// for every test, and the bundles are examined once (again when they change). They see the
// same bundles, and make the same project.
std::string demoPlugInFolders(const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path own = folder / "data" / "Lumetra" / "ZOV";
    if (std::getenv("LUMETRA_ZOV_PATH") ||
        (std::filesystem::exists(own, error) && !std::filesystem::is_empty(own, error)))
        return std::string();
    return "LUMETRA_ZOV_PATH=" + quoted(std::filesystem::path(LUMETRA_BUILD_BUNDLES ":/usr/local/lib/lumetra/ZOV")) + " ";
}

} // namespace

std::string demoCliCommand(const std::filesystem::path& folder)
{
    return "ASAN_OPTIONS=detect_leaks=0 " + demoPlugInFolders(folder) + quoted(LUMETRA_CLI_PROGRAM) + " --config-home " +
           quoted(folder / "config") + " --data-home " + quoted(folder / "data") + " ";
}

std::string demoProjectInfo(const std::filesystem::path& folder, const std::filesystem::path& project)
{
    return commandOutput(demoCliCommand(folder) + "info " + quoted(project) + " 2>&1");
}

std::string commandOutput(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

double peakOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t data = bytes.find("data");
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || data == std::string::npos)
        return -1.0;
    int peak = 0;
    for (size_t at = data + 8; at + 1 < bytes.size(); at += 2) {
        const auto sample = int16_t(uint16_t(uint8_t(bytes[at])) | uint16_t(uint8_t(bytes[at + 1])) << 8);
        peak = std::max(peak, std::abs(int(sample)));
    }
    return peak / 32768.0;
}

namespace {

namespace fs = std::filesystem;

int makings = 0;

// Gives `to` the modification time of `from`.
bool keepTime(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(from, error);
    if (!error)
        fs::last_write_time(to, time, error);
    return !error;
}

// Copies the tree `from` to `to`, which does not exist yet, with each file's and folder's
// permissions and modification time; false when it holds anything but files and folders, or
// a copy fails.
bool copyWithTimes(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    if (!fs::is_directory(fs::symlink_status(from, error)) || !fs::create_directory(to, error))
        return false;
    for (fs::directory_iterator entry(from, error), end; !error && entry != end; entry.increment(error)) {
        const fs::path& source = entry->path();
        const fs::path target = to / source.filename();
        const fs::file_status status = fs::symlink_status(source, error);
        if (error)
            return false;
        if (fs::is_directory(status)) {
            if (!copyWithTimes(source, target))
                return false;
        } else if (!fs::is_regular_file(status) || !fs::copy_file(source, target, error) || !keepTime(source, target)) {
            return false;
        }
    }
    if (error)
        return false;
    fs::permissions(to, fs::status(from, error).permissions(), error);
    // Last, as each file copied into the folder changed its time.
    return !error && keepTime(from, to);
}

// A file's bytes, read whole (the sanitized tree checks each step of a byte-wise read).
std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::string text(in ? size_t(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(text.data(), std::streamsize(text.size()));
    return in ? text : std::string();
}

// Each entry below the folder, in order, with what a file holds: what the demo's program may
// read there (a file copied in again, as each case installs the skin, has a new time).
std::string listing(const fs::path& folder, const fs::path& leftOut = fs::path())
{
    std::vector<std::string> lines;
    std::error_code error;
    for (fs::recursive_directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        if (entry->path() == leftOut)
            continue;
        lines.push_back(entry->path().string() +
                        (entry->is_regular_file(ignored)
                             ? " " + std::to_string(std::hash<std::string>{}(fileText(entry->path())))
                             : std::string("/")));
    }
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// What a making of the demo depends on besides its folder: its command line, the environment
// its program starts in, and the folders that environment names for it, the plug-in scans'
// caches among them (a making that fills them writes what one over them does not, the
// plug-ins' ids in its data folder, so what it left is given to no later case).
std::string demoInputs(const std::string& job)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable; ++variable)
        environment.emplace_back(*variable);
    std::sort(environment.begin(), environment.end());
    std::string inputs = job + "\n";
    for (const std::string& variable : environment)
        inputs += variable + "\n";
    const struct {
        const char* variable;
        const char* below;
    } read[] = {{"LUMETRA_CONTENTS", ""},
                {"XDG_CONFIG_HOME", "Lumetra"},
                {"XDG_DATA_HOME", "Lumetra"},
                {"XDG_CACHE_HOME", "Lumetra"}};
    // The program's own skin, which most cases install before they make the demo: the
    // command-line program shows no window and reads no skin (a test of the fixture shows a
    // making the same with it and without).
    fs::path skin;
    if (const char* contents = std::getenv("LUMETRA_CONTENTS"); contents && *contents) {
        skin = fs::path(contents) / "Resources" / "skin.brf";
        if (fileText(skin) != fileText(LUMETRA_DEFAULT_SKIN_ARCHIVE))
            skin.clear();
    }
    for (const auto& r : read)
        if (const char* folder = std::getenv(r.variable); folder && *folder) {
            const fs::path listed = *r.below ? fs::path(folder) / r.below : fs::path(folder);
            inputs += std::string(r.variable) + ":\n" + listing(listed, skin);
        }
    return inputs;
}

// The demos this process made: each in a numbered folder, its inputs and the tree it left.
fs::path keptDemos() { return caseProcess.folder / "demos"; }

// Puts the kept demo of the same inputs into `folder`; false when none is kept (or the copy
// failed, which leaves no folder).
bool restoreDemo(const fs::path& folder, const std::string& inputs)
{
    std::error_code error;
    for (int n = 0;; ++n) {
        const fs::path kept = keptDemos() / std::to_string(n);
        if (!fs::exists(kept, error))
            return false;
        if (fileText(kept / "inputs") != inputs)
            continue;
        fs::create_directories(folder.parent_path(), error);
        if (copyWithTimes(kept / "tree", folder))
            return true;
        fs::remove_all(folder, error);
        return false;
    }
}

// Keeps what a making left in `folder` for the later cases of this process; a case that ends
// while it copies leaves no kept demo behind.
void keepDemo(const fs::path& folder, const std::string& inputs)
{
    std::error_code error;
    const fs::path making = keptDemos() / ("making-" + std::to_string(::getpid()));
    fs::remove_all(making, error);
    fs::create_directories(making, error);
    if (error || !copyWithTimes(folder, making / "tree"))
        return;
    std::ofstream(making / "inputs", std::ios::binary) << inputs;
    for (int n = 0;; ++n)
        if (const fs::path kept = keptDemos() / std::to_string(n); !fs::exists(kept, error)) {
            fs::rename(making, kept, error);
            break;
        }
    fs::remove_all(making, error);
}

std::string demoJob(const fs::path& folder)
{
    // The demo job's inputs and lumetra-cli's commands, in one process (session_main.cpp).
    return "ASAN_OPTIONS=detect_leaks=0 " + demoPlugInFolders(folder) +
           quoted(fs::path(LUMETRA_TEST_SESSION_PROGRAM)) + " demo " + quoted(folder);
}

bool runDemoJob(const fs::path& folder, const std::string& job)
{
    fs::create_directories(folder / "config");
    fs::create_directories(folder / "data");
    ++makings;
    return runCommand(job + " >/dev/null 2>&1") == 0;
}

} // namespace

int demoMakings() { return makings; }

std::string makeFreshDemoProject(const std::filesystem::path& folder)
{
    return runDemoJob(folder, demoJob(folder)) ? (folder / "Demo" / "Demo.lpr").string() : std::string();
}

std::string makeDemoProject(const std::filesystem::path& folder)
{
    const std::string job = demoJob(folder);
    std::error_code error;
    // Over what a folder holds already the program makes what it makes.
    const bool fresh = !fs::exists(fs::symlink_status(folder, error));
    const std::string inputs = fresh ? demoInputs(job) : std::string();
    const std::string project = (folder / "Demo" / "Demo.lpr").string();
    if (fresh && restoreDemo(folder, inputs))
        return project;
    if (!runDemoJob(folder, job))
        return std::string();
    if (fresh)
        keepDemo(folder, inputs);
    return project;
}

void startProgramState()
{
    FDefaultPool::resetForTesting();
    // The reset dropped the defaults the project window's registration filed, as the
    // program starts with them, and the score palettes' file hooks.
    PArrangeController::startup();
    addScorePaletteSettingsHooks();
    PProjectFiles::resetForTesting();
    MProject::resetForTesting();
    // The score windows' process-wide status (page mode, tool, filters, layers) is made when
    // the program loads: an earlier program of the process may have left page mode on, which
    // a new program's first score window would open in.
    ScStatusSet& scoreStatus = ScStatusSet::global();
    scoreStatus.initDefaults();
    scoreStatus.scaleNum = 1;
    scoreStatus.scaleDenom = 16;
    UApplication::setMinimumSplashTime(0);
}

void endProgramState()
{
    // The program's current logical preset lives as long as its process; each test's
    // program starts without one, as a program does.
    if (logicalPreset*& current = leCurrentPreset()) {
        current->release();
        current = nullptr;
    }
    UApplication::setMinimumSplashTime(8000);
    UScheme::resetSchemes();
    FMessenger::restoreMessenger();
    FDefaultPool::resetForTesting();
    PProjectFiles::resetForTesting();
    MProject::resetForTesting();
}

AppTest::AppTest() { startProgramState(); }

AppTest::~AppTest()
{
    endProgramState();
    // The MIDI cables a case plugged into the machine ("Loop 1", ...) go with the case, as its
    // window server does: the next case's machine numbers its own from 1 again.
    midi::VirtualMidi::instance().reset();
}

PApplication* AppTest::startOnTheDemo(
    const std::function<bool(const std::filesystem::path& folder, const std::string& project)>& prepare)
{
    folders.installProgramSkin();
    const std::filesystem::path folder = folders.root() / "demo";
    const std::string project = makeDemoProject(folder);
    if (project.empty() || (prepare && !prepare(folder, project)))
        return nullptr;
    auto* application = new PApplication();
    application->setStartupProjects({project});
    return application;
}

void runWithIdleReceiver(PApplication& application, CmObject* receiver)
{
    application.getController()->addIdleReceiver(receiver);
    application.run();
    if (UController* controller = application.getController())
        controller->removeIdleReceiver(receiver);
    receiver->release();
}

void AppTest::runApplication(PApplication& application, int passes, const std::function<void()>& during)
{
    runWithIdleReceiver(application, new PassQuitter(application, passes, during));
}

bool AppTest::runApplicationWhenDrawn(PApplication& application, const std::vector<std::function<void()>>& steps,
                                      int maxPasses)
{
    if (steps.empty())
        return true;
    auto* stepper = new DrawnStepper(application, host, steps, maxPasses);
    application.getController()->addIdleReceiver(stepper);
    application.run();
    if (UController* controller = application.getController())
        controller->removeIdleReceiver(stepper);
    const bool done = stepper->done();
    stepper->release();
    return done;
}

void AppTest::stepThroughTheProgramsLoop()
{
    host.setStep([] {
        if (UController* controller = UController::getController())
            controller->runOnce();
    });
}

void AppTest::runSteps(PApplication& application, std::vector<Step> steps, int maxPasses)
{
    auto* runner = new StepRunner(std::move(steps), maxPasses);
    application.getController()->addIdleReceiver(runner);
    application.run();
    if (UController* controller = application.getController())
        controller->removeIdleReceiver(runner);
    runner->release();
}

uint8_t keyOf(char letter)
{
    uint8_t code = 0;
    bool shift = false;
    EXPECT_TRUE(ui::keyCodeForCharacter(uint8_t(letter), code, shift)) << letter;
    return code;
}

UWindow* projectWindowOf(PArrangement* document)
{
    return document ? PProjectWindowFactory::projectWindowOf(document->getRoot()) : nullptr;
}

MMidiPartEvent* findMidiPart(PArrangement* document)
{
    MRoot* root = document ? document->getRoot() : nullptr;
    if (!root)
        return nullptr;
    for (MTrackEvent* track : PAddTracks::listTracks(root)) {
        MDataNode* node = track->getNode();
        for (int32_t e = 0; node && e < node->getEventCount(); ++e)
            if (MEvent* event = node->getEvent(e); event && event->isA("MMidiPartEvent"))
                return static_cast<MMidiPartEvent*>(event);
    }
    return nullptr;
}

URect onDesktop(PTrackViewList* list, MEvent* event)
{
    URect r;
    if (!list || !list->getObjectRect(event, r))
        return URect();
    UPoint origin(r.left, r.top);
    list->localToGlobal(origin);
    return URect(origin.x, origin.y, origin.x + r.getWidth(), origin.y + r.getHeight());
}

URect onDesktop(const UView& view)
{
    UPoint origin(0, 0);
    view.localToGlobal(origin);
    return URect(origin.x, origin.y, origin.x + view.getWidth(), origin.y + view.getHeight());
}

std::vector<std::string> visibleWindowTitles(const ui::UiTestHost& host)
{
    std::vector<std::string> titles;
    for (const ui::UiTestHost::WindowInfo& info : host.listWindows())
        if (info.visible)
            titles.push_back(info.title);
    return titles;
}

URect projectWindowToolBar(PArrangement* document)
{
    UWindow* window = projectWindowOf(document);
    if (!window)
        return URect();
    CmLinkedList bars;
    window->collectViews("UToolBar", bars);
    auto* bar = bars.isEmpty() ? nullptr : static_cast<UView*>(bars.at(0));
    bars.removeAll();
    if (!bar)
        return URect();
    UPoint origin(0, 0);
    bar->localToGlobal(origin);
    return URect(origin.x, origin.y, origin.x + bar->getWidth(), origin.y + bar->getHeight());
}

std::ostream& operator<<(std::ostream& out, const NoteShape& shape)
{
    return out << "(" << shape.start << ", " << shape.length << ")";
}

std::vector<NoteShape> notesOf(MMidiPartEvent* part)
{
    std::vector<NoteShape> shapes;
    MDataNode* node = part ? part->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)))
            shapes.push_back({note->getStart(), note->getLength()});
    return shapes;
}

std::vector<int32_t> pitchesOf(MMidiPartEvent* part)
{
    std::vector<int32_t> pitches;
    MDataNode* node = part ? part->getNode() : nullptr;
    for (int32_t e = 0; node && e < node->getEventCount(); ++e)
        if (auto* note = dynamic_cast<MMidiNote*>(node->getEvent(e)))
            pitches.push_back(note->getKey());
    return pitches;
}

PArrangement* activeProjectOf(PApplication& application)
{
    return dynamic_cast<PArrangement*>(application.getActiveDocument());
}

raster::Point centreOf(const UView& view)
{
    UPoint centre(view.getWidth() / 2, view.getHeight() / 2);
    view.localToGlobal(centre);
    return raster::pt(centre.x, centre.y);
}

raster::Point boxOf(const UView& view)
{
    UPoint box(6, view.getHeight() / 2);
    view.localToGlobal(box);
    return raster::pt(box.x, box.y);
}

bool scriptOptionMenuChoice(ui::UiTestHost& host, UView* control, UValue* value, int32_t entry)
{
    if (!dynamic_cast<UOptionMenu*>(control) || !value || entry < 0)
        return false;
    UMenu* menu = UOptionMenu::buildValueMenu(value, nullptr);
    const bool scripted = scriptOptionMenuChoice(host, control, menu, entry);
    menu->release();
    return scripted;
}

namespace {

// The place on the screen of the menu's entry `entry` as the server shows the menu popped up
// at `at`; false when the menu has no such entry.
bool popUpEntryPoint(ui::UiTestHost& host, UPoint at, UMenu* menu, int32_t entry, raster::Point& point)
{
    if (!menu || entry < 0)
        return false;
    menu->install(-1);
    ui::MenuPane pane;
    if (const ui::Menu* shown = host.server().menu(menu->getIdentity()))
        pane = host.server().menuPane(*shown, raster::pt(at.x, at.y));
    menu->remove();
    if (size_t(entry) >= pane.items.size())
        return false;
    URect screen;
    UDesktop::getDesktop()->getScreenRect(UDesktop::getDesktop()->getScreenIndexAt(at), screen);
    const UPoint top = UMenu::placePopUp(at, screen, pane.frame.bottom - pane.frame.top);
    const ui::Rect& item = pane.items[size_t(entry)];
    // The server shows the pane a pixel above the point.
    point = raster::pt(at.x + 20, top.y - 1 + (item.top + item.bottom) / 2 - pane.frame.top);
    return true;
}

// Where a press on the option menu control pops its menu up, and its entry's place; false when
// the control is no option menu or the menu has no such entry.
bool optionMenuPoints(ui::UiTestHost& host, UView* control, UMenu* menu, int32_t entry, UPoint& pressAt,
                      raster::Point& item)
{
    const auto* options = dynamic_cast<UOptionMenu*>(control);
    if (!options || !menu || entry < 0)
        return false;
    UPoint at(0, 0);
    control->localToGlobal(at);
    pressAt = UPoint(at.x + 2, at.y + 2);
    if (options->getStyle() & UOptionMenu::kMenuBelow)
        at.y += control->getHeight();
    return popUpEntryPoint(host, at, menu, entry, item);
}

} // namespace

bool scriptOptionMenuChoice(ui::UiTestHost& host, UView* control, UMenu* menu, int32_t entry)
{
    UPoint pressAt;
    raster::Point item;
    if (!optionMenuPoints(host, control, menu, entry, pressAt, item))
        return false;
    host.press(raster::pt(pressAt.x, pressAt.y)).moveTo(item, 100).hold(50).release();
    return true;
}

bool scriptOptionMenuClicks(ui::UiTestHost& host, UView* control, UValue* value, int32_t entry)
{
    if (!dynamic_cast<UOptionMenu*>(control) || !value || entry < 0)
        return false;
    UMenu* menu = UOptionMenu::buildValueMenu(value, nullptr);
    UPoint pressAt;
    raster::Point item;
    const bool found = optionMenuPoints(host, control, menu, entry, pressAt, item);
    menu->release();
    if (!found)
        return false;
    // A user's click: the button up after 120 ms, then a click on the entry.
    host.press(raster::pt(pressAt.x, pressAt.y)).hold(120).release().hold(400).click(item).hold(200);
    return true;
}

bool scriptPopUpChoice(ui::UiTestHost& host, const UPoint& pressAt, UPoint at, UMenu* menu, int32_t entry)
{
    raster::Point item;
    if (!popUpEntryPoint(host, at, menu, entry, item))
        return false;
    host.press(raster::pt(pressAt.x, pressAt.y)).moveTo(item, 100).hold(50).release();
    return true;
}

PMidiChannel* midiChannelOf(PArrangement* document)
{
    for (MTrackEvent* track : PAddTracks::listTracks(document->getRoot()))
        if (auto* event = dynamic_cast<MMidiTrackEvent*>(track))
            if (MMidiTrack* midi = event->getMidiTrack())
                return midi->getChannel();
    return nullptr;
}

bool choosePort(PPortValue* value, const char* text)
{
    for (int32_t row = 0; value && row <= value->getMax(); ++row) {
        CmStr shown;
        value->getStringForValue(row, shown);
        if (std::string(shown.text()) == text) {
            value->changeValue(row);
            return true;
        }
    }
    return false;
}

UControl* controlOf(UView* root, const UValue* value)
{
    if (!root)
        return nullptr;
    if (auto* control = dynamic_cast<UControl*>(root); control && control->getValue() == value)
        return control;
    std::vector<UView*> children;
    root->getChildren(children);
    for (UView* child : children)
        if (UControl* found = controlOf(child, value))
            return found;
    return nullptr;
}

raster::PixelMap cropped(const raster::PixelMap& shot, const URect& rect)
{
    raster::PixelMap out(std::max(1, rect.getWidth()), std::max(1, rect.getHeight()), 32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (rect.left + x < shot.width() && rect.top + y < shot.height())
                out.setColor(x, y, shot.color(rect.left + x, rect.top + y));
    return out;
}

void maskRecordLine(raster::PixelMap& shot)
{
    // Where the record line stands below the left column of the demo window, which fills
    // the desktop below the menu bar.
    constexpr int kLeft = 1, kTop = 784, kRight = 218, kBottom = 800;
    for (int y = kTop; y < kBottom && y < shot.height(); ++y)
        for (int x = kLeft; x < kRight && x < shot.width(); ++x)
            shot.setColor(x, y, raster::Rgb::from8(0x80, 0x80, 0x80));
}

void maskInputBusMenus(raster::PixelMap& picture, UWindow* window)
{
    // The channel's input bus, as the mixer's strips show it.
    constexpr int32_t kInputBusTag = 5028;
    PTrackMixerDevice* mixer = PTrackMixerDevice::get();
    const auto* platformWindow = window ? static_cast<const ui::Window*>(window->getWindowRef()) : nullptr;
    if (!mixer || !platformWindow)
        return;
    const raster::Rect frame = platformWindow->structureRect();
    for (int32_t i = 0; i < mixer->getChannelCount(); ++i) {
        UValue* input = mixer->getChannel(i)->queryParameterKind5(kInputBusTag);
        UControl* menu = input ? controlOf(window, input) : nullptr;
        if (!menu)
            continue;
        UPoint corner(0, 0);
        menu->localToGlobal(corner);
        const int left = corner.x - frame.left, top = corner.y - frame.top;
        for (int y = std::max(0, top); y < top + menu->getHeight() && y < picture.height(); ++y)
            for (int x = std::max(0, left); x < left + menu->getWidth() && x < picture.width(); ++x)
                picture.setColor(x, y, raster::Rgb::from8(0x80, 0x80, 0x80));
    }
}

raster::PixelMap croppedPicture(const raster::PixelMap& picture, int left, int top, int width, int height)
{
    return cropped(picture, URect(left, top, left + width, top + height));
}

raster::PixelMap demoTrackRows(const raster::PixelMap& shot)
{
    return croppedPicture(shot, kDemoRowsLeft, kDemoRowsTop, kDemoRowsWidth, kDemoRowsHeight);
}

std::vector<std::string> projectWindowRows(PArrangement* document)
{
    std::vector<std::string> rows;
    PArrangeController* controller = PProjectWindowFactory::arrangeControllerOf(projectWindowOf(document));
    PTrackList* list = controller ? controller->getTrackList() : nullptr;
    if (!list)
        return rows;
    MRoot* root = document->getRoot();
    for (int32_t i = 0; i < list->getEntryCount(); ++i) {
        MTrackEvent* track = list->getEntry(i)->getTrackEvent();
        const char* kind = !track                              ? "None"
                           : track->isA("MAudioTrackEvent")    ? "Audio"
                           : track->isA("MMidiTrackEvent")     ? "MIDI"
                           : root->getMarkerEvent() == track   ? "Marker"
                           : track->isA("MDeviceTrackEvent")   ? "Group Channel"
                           : track->isFolder()                 ? "Folder"
                           : track->isA("MVideoTrackEvent")    ? "Video"
                                                               : track->getClassName();
        const char* name = track ? track->getName() : nullptr;
        rows.push_back("Track " + std::to_string(i + 1) + ": " + kind + " \"" + (name ? name : "") + "\"");
    }
    return rows;
}

} // namespace lumetra::testing
