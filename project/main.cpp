// The sequencer application's entry point: `lumetra [PROJECT ...] [--screenshot FILE]`, and
// `lumetra --cli COMMAND ...` for the commands of lumetra-cli that draw.

#include "audio/processing/views/PAudioProcessDialog.h"
#include "foundation/components/FChildProcess.h"
#include "foundation/components/FModuleProbe.h"
#include "foundation/object/FInitializer.h"
#include "foundation/text/UTranslator.h"
#include "platform/audio/SystemAudio.h"
#include "platform/dialogs/Alerts.h"
#include "platform/raster/Fonts.h"
#include "platform/ui/HeadlessBackend.h"
#include "platform/ui/WindowServer.h"
#include "project/app/PApplication.h"
#include "project/app/ProjectAppRegistration.h"
#include "project/cli/CliCommands.h"
#include "project/cli/CliProject.h"
#include "score/draw/ScorePrinting.h"
#include "ui/controls/UAlertDialog.h"
#include "ui/controls/UCommonDialog.h"
#include "ui/controls/UFileDialog.h"
#include "ui/controls/UProgressDialog.h"
#include "ui/print/UPrintDialog.h"
#include "ui/windows/UApplication.h"
#include "zovhost/plugins/AFxManager.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void printUsage()
{
    std::puts("usage: lumetra [PROJECT ...] [--screenshot FILE]\n"
              "  opens the projects in the program's window (SDL2 with a display, else headless;\n"
              "  LUMETRA_UI_BACKEND=sdl or headless chooses)\n"
              "  --screenshot FILE  writes the desktop as PNG once the first project window is drawn, then quits\n"
              "  --cli COMMAND ...  runs a command of lumetra-cli with this program's drawing (score --pdf, --png)\n"
              "  --version          prints the version");
}

} // namespace

int main(int argc, char** argv)
{
    // This program answers both scanner modes below, so it may be started as its own scanner.
    lumetra::FChildProcess::declareScanMode();
    // Examining a module for the component scan of another run of the program: nothing
    // else starts, and the process leaves without running exit handlers the module's code
    // may have added.
    if (const int32_t status = lumetra::FModuleProbe::runScanMode(argc, argv); status >= 0) {
        std::fflush(nullptr);
        ::_exit(int(status));
    }
    // Examining a ZOV plug-in for the plug-in manager's refresh, the same way.
    if (const int32_t status = lumetra::AFxManager::runScanMode(argc, argv); status >= 0) {
        std::fflush(nullptr);
        ::_exit(int(status));
    }

    // A command of lumetra-cli, with the drawing that program leaves out: a score's pages
    // printed into a PDF file.
    if (argc >= 2 && std::strcmp(argv[1], "--cli") == 0) {
        lumetra::registerProjectApp();
        static const lumetra::cli::ScorePrinting printing{
            &lumetra::printerPageGeometry,
            [](lumetra::Score& score, const std::string& path, bool pictures, int32_t resolution, std::string& error) {
                return lumetra::exportScorePages(score, lumetra::ScoreExportJob{path, pictures, resolution}, error);
            }};
        lumetra::cli::setScorePrinting(&printing);
        return lumetra::cli::runProgram(argc - 1, argv + 1);
    }

    std::vector<std::string> projects;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("Lumetra %s\n", LUMETRA_VERSION);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            printUsage();
            return 0;
        }
        if (std::strcmp(argv[i], "--screenshot") == 0) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fprintf(stderr, "lumetra: --screenshot needs a file name\n");
                printUsage();
                return 2;
            }
            // Absolute now: the start-up changes the working folder.
            std::error_code error;
            const std::filesystem::path absolute = std::filesystem::absolute(argv[++i], error);
            screenshot = error ? std::string(argv[i]) : absolute.lexically_normal().string();
            continue;
        }
        if (argv[i][0] == '-' && argv[i][1] != '\0') {
            std::fprintf(stderr, "lumetra: unknown option \"%s\"\n", argv[i]);
            printUsage();
            return 2;
        }
        // Relative to where the program was started, which the start-up leaves.
        std::error_code error;
        const std::filesystem::path absolute = std::filesystem::absolute(argv[i], error);
        projects.emplace_back(error ? std::string(argv[i]) : absolute.lexically_normal().string());
    }
    if (!screenshot.empty() && projects.empty()) {
        std::fprintf(stderr, "lumetra: --screenshot waits for a project window: name a project to open\n");
        return 2;
    }

    lumetra::registerProjectApp();
    lumetra::PApplication::raiseOpenFileLimit();
    // The drawing tests compare this program's screenshots with their golden images.
    if (const char* font = std::getenv("LUMETRA_TEST_FONT"); font && std::strcmp(font, "1") == 0)
        lumetra::raster::setTestFontMode(true);
    // A screenshot is taken as soon as the window is drawn: no splash keeps the start.
    if (!screenshot.empty())
        lumetra::UApplication::setMinimumSplashTime(0);
    // The audio devices in the program's order: ALSA's, then the virtual device.
    lumetra::audio::installSystemAudio();

    lumetra::PApplication::catchTerminationSignals();
    int code = 0;
    {
        auto* application = new lumetra::PApplication();
        application->setStartupProjects(projects);
        application->setScreenshotPath(screenshot);
        if (screenshot.empty() && lumetra::ui::WindowServer::hasInstance() &&
            dynamic_cast<lumetra::ui::HeadlessBackend*>(&lumetra::ui::WindowServer::instance().backend()))
            std::fprintf(stderr, "lumetra: no display, so the program runs without a window until it is stopped "
                                 "(Ctrl-C); --screenshot FILE renders the project window into a PNG\n");
        const bool display = lumetra::ui::WindowServer::hasInstance() &&
                             !dynamic_cast<lumetra::ui::HeadlessBackend*>(&lumetra::ui::WindowServer::instance().backend());
        if (display && !screenshot.empty()) {
            // A screenshot run takes no input: a question gets the safe answer, said on
            // stderr, as the headless run gives it, instead of an alert box that waits for a
            // click nobody gives.
            lumetra::dialogs::setAlertBackend(nullptr);
        } else if (display) {
            // On a display the toolkit's own alert, progress, file, text, print, process and option dialogs answer
            // instead of the server's plain boxes, the all-cancel file dialog and the
            // cancelling prompt.
            lumetra::installToolkitAlerts();
            lumetra::installToolkitProgress();
            lumetra::installToolkitFileDialogs();
            lumetra::installToolkitTextPrompts();
            lumetra::installToolkitPrintDialogs();
            lumetra::installToolkitProcessDialogs();
            lumetra::installToolkitModalDialogs();
        }
        application->run();
        code = application->exitCode();
        application->release();
    }
    // The process's own shut-down hooks, once its program is gone.
    lumetra::FTerminator::runAll();
    // Stopped by a signal: ended cleanly, and says which one as lumetra-cli does.
    if (const int signal = lumetra::PApplication::terminationSignal())
        code = 128 + signal;
    lumetra::audio::removeSystemAudio();
    return code;
}
