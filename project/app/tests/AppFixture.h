#pragma once
// Fixtures of the application tests: the user's folders, the bundle and the temporary
// folder in a fresh folder; the process-wide state the application touches put back;
// the UI test host over the headless window server; the demo project made by the
// command-line program as scripts/run makes it.

#include "platform/ui/UiTestHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace lumetra {
class PApplication;
class PArrangement;
class UWindow;
}

namespace lumetra::raster {
class PixelMap;
}

namespace lumetra::testing {

class AppFolders {
public:
    AppFolders();
    ~AppFolders();
    const std::filesystem::path& root() const { return root_; }
    // The bundle's "Contents" folder.
    std::filesystem::path contents() const { return root_ / "bundle/lumetra/Contents"; }

private:
    std::filesystem::path root_;
    std::filesystem::path cwd_;
};

// Runs `command` (a shell command line of fixed, quoted paths); its exit status.
int runCommand(const std::string& command);
// The demo project in `folder` ("Demo/Demo.lpr" below it): an audio track with a sine at
// 1.0 s and a MIDI track, then a MIDI file imported as a third track; empty on failure.
std::string makeDemoProject(const std::filesystem::path& folder);

// The open project window of a document (the project window controller's); none.
UWindow* projectWindowOf(PArrangement* document);
// The rows the document's project window shows, one line each ("Track 1: Audio "Audio 01""),
// read from the window's own track list; none without a window.
std::vector<std::string> projectWindowRows(PArrangement* document);
// The demo window's record line shows the free space of the disk the test runs on: the
// screenshots compare with it painted over, at its place in the demo window.
void maskRecordLine(raster::PixelMap& shot);
// The demo's audio event inside its frame: its waveform image is made in the background, so
// the first drawing shows either the construction text or the image.
void maskAudioEventWaveform(raster::PixelMap& shot);

// One step of a user's session, taken on an idle pass of the program's loop (a modal
// dialog's loop makes them too): true when it is done, and the next step waits for the
// next pass. A step scripts input on the host's timeline or looks at what it did; it never
// runs a loop of its own.
using AppStep = std::function<bool()>;

class AppTest : public ::testing::Test {
protected:
    AppTest();
    ~AppTest() override;
    // Runs the application until its loop has made `passes` idle passes after the start
    // (or until it quits by itself), calling `during` on the last pass before it quits.
    void runApplication(PApplication& application, int passes = 3,
                        const std::function<void()>& during = nullptr);
    using Step = AppStep;
    // Runs the application through the steps and then quits it; steps not done within
    // `maxPasses` idle passes fail the test and quit it.
    void runSteps(PApplication& application, std::vector<Step> steps, int maxPasses = 5000);

    AppFolders folders;
    ui::UiTestHost host;
};

} // namespace lumetra::testing
