#pragma once
// Fixtures of the application tests: the user's folders, the bundle and the temporary
// folder in a fresh folder; the process-wide state the application touches put back;
// the UI test host over the headless window server; the demo project made by the
// command-line program as scripts/run makes it.

#include "platform/ui/UiTestHost.h"
#include "ui/draw/UGeometry.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace lumetra {
class CmObject;
class MEvent;
class MMidiPartEvent;
class PApplication;
class PArrangement;
class PMidiChannel;
class PPortValue;
class PTrackViewList;
class UControl;
class UMenu;
class UValue;
class UView;
class UWindow;
}

namespace lumetra::raster {
class PixelMap;
}

namespace lumetra::testing {

// A fresh folder for a case, emptied as it is made. It lies at the same path in every case of
// a test process (the first alive takes the first place, a second alive the second), so that
// a demo project made once can be given to each case where the process first made it.
class AppFolders {
public:
    AppFolders();
    ~AppFolders();
    const std::filesystem::path& root() const { return root_; }
    // The bundle's "Contents" folder.
    std::filesystem::path contents() const { return root_ / "bundle/lumetra/Contents"; }
    // Puts the program's own skin archive into the bundle, as the installed program has it.
    void installProgramSkin() const;

private:
    std::filesystem::path root_;
    std::filesystem::path cwd_;
    size_t place_;
};

// Everything scripted on the host so far has been played.
bool scriptPlayed(ui::UiTestHost& host);
// Runs `command` (a shell command line of fixed, quoted paths); its exit status.
int runCommand(const std::string& command);
// A path in single quotes, for the fixed command lines of the tests.
std::string quoted(const std::filesystem::path& path);
// lumetra-cli over the settings of the demo's `folder`, as makeDemoProject runs it: the
// start of a command line, its arguments to follow.
std::string demoCliCommand(const std::filesystem::path& folder);
// What `lumetra-cli info` prints of the project (its standard output and errors), run in
// a process of its own over the settings of the demo's `folder`.
// What a shell command writes to its standard output.
std::string commandOutput(const std::string& command);
std::string demoProjectInfo(const std::filesystem::path& folder, const std::filesystem::path& project);
// The loudest sample of a 16-bit wave file, 0 to 1; -1 when it cannot be read.
double peakOf(const std::filesystem::path& file);
// The demo project in `folder` ("Demo/Demo.lpr" below it): an audio track with a sine at
// 1.0 s and a MIDI track, then a MIDI file imported as a third track; empty on failure. The
// process makes it once for each folder path (and environment) and gives a later case a copy
// of what that making left, its files' times kept, where the folder does not exist yet.
std::string makeDemoProject(const std::filesystem::path& folder);
// The same made by the command-line program whatever was made before, and kept for no case.
std::string makeFreshDemoProject(const std::filesystem::path& folder);
// How many times this process ran the program that makes the demo.
int demoMakings();

// The open project window of a document (the project window controller's); none.
UWindow* projectWindowOf(PArrangement* document);
// The first MIDI part of the document's tracks; none.
MMidiPartEvent* findMidiPart(PArrangement* document);
// The event's rectangle in the project window's event area, on the desktop; empty when the
// list does not show it.
URect onDesktop(PTrackViewList* list, MEvent* event);
// The rows the document's project window shows, one line each ("Track 1: Audio "Audio 01""),
// read from the window's own track list; none without a window.
std::vector<std::string> projectWindowRows(PArrangement* document);
// The view's rectangle on the desktop.
URect onDesktop(const UView& view);
// The titles of the windows shown, front to back.
std::vector<std::string> visibleWindowTitles(const ui::UiTestHost& host);
// The project window's tool bar on the desktop; empty without a window.
URect projectWindowToolBar(PArrangement* document);
// A MIDI note's place in its part, in ticks.
struct NoteShape {
    double start;
    double length;
    bool operator==(const NoteShape&) const = default;
};
std::ostream& operator<<(std::ostream& out, const NoteShape& shape);
// The notes of the part's events, in order: their places, and their pitches.
std::vector<NoteShape> notesOf(MMidiPartEvent* part);
std::vector<int32_t> pitchesOf(MMidiPartEvent* part);
// The application's active document as a project; none.
PArrangement* activeProjectOf(PApplication& application);
// The centre of a rectangle.
inline raster::Point centreOf(const URect& r)
{
    return raster::pt(r.left + r.getWidth() / 2, r.top + r.getHeight() / 2);
}
// The centre of a view on the desktop.
raster::Point centreOf(const UView& view);
inline raster::Point centreOf(const UView* view) { return centreOf(*view); }
// The key code of a letter, for the shortcuts.
uint8_t keyOf(char letter);
// A check box's box on the desktop, at the left of its label.
raster::Point boxOf(const UView& view);
// The control of the tree below `root` (itself included) that drives `value`; none.
UControl* controlOf(UView* root, const UValue* value);
// Scripts a press on the option menu `control` (over `value`) and a release over its entry
// `entry`: the menu opens with its top at the control's left, at its top or (menu below) its
// bottom, moved up as far as it must to fit on the screen, its entries measured as the server
// shows them. False (and nothing scripted) when the control is no option menu or the menu
// has no such entry.
bool scriptOptionMenuChoice(ui::UiTestHost& host, UView* control, UValue* value, int32_t entry);
// The same over the menu that the option menu shows (a command menu's own).
bool scriptOptionMenuChoice(ui::UiTestHost& host, UView* control, UMenu* menu, int32_t entry);
// The same as a user's two clicks: one on the control (released after 120 ms), which leaves the
// menu open, and one on the entry.
bool scriptOptionMenuClicks(ui::UiTestHost& host, UView* control, UValue* value, int32_t entry);
// Scripts a press at `pressAt` (on the screen) that pops the menu up with its top left at
// `at`, and a release over its entry `entry`; false (nothing scripted) without that entry.
bool scriptPopUpChoice(ui::UiTestHost& host, const UPoint& pressAt, UPoint at, UMenu* menu, int32_t entry);
// The mixer channel of the document's first MIDI track; none.
PMidiChannel* midiChannelOf(PArrangement* document);
// Chooses the port menu's row that shows the text, as the menu control chooses it; false
// when no row shows it.
bool choosePort(PPortValue* value, const char* text);
// The pixels of the rectangle of a shot.
raster::PixelMap cropped(const raster::PixelMap& shot, const URect& rect);
// The demo window's record line shows the free space of the disk the test runs on: the
// screenshots compare with it painted over, at its place in the demo window.
void maskRecordLine(raster::PixelMap& shot);
// Where the demo window shows its track control list on the desktop, and the height of its
// three rows.
inline constexpr int kDemoRowsLeft = 3, kDemoRowsTop = 122, kDemoRowsWidth = 208, kDemoRowsHeight = 108;
// A picture of the track mixer window (its frame included) with each channel's input-bus
// menu painted over: which busses exist when the demo opens depends on whether an earlier
// program in the process opened the audio engine already (the first has none yet), so
// the menu reads "No Bus" in a process's first program and names a bus in a later one.
void maskInputBusMenus(raster::PixelMap& picture, UWindow* window);
// A part of a picture (a rect of the raster core: left..right-1, top..bottom-1).
raster::PixelMap croppedPicture(const raster::PixelMap& picture, int left, int top, int width, int height);
// The demo window's three rows of track controls out of a screenshot of the desktop.
raster::PixelMap demoTrackRows(const raster::PixelMap& shot);

// Runs the application with the receiver hearing its idle passes; takes over the
// receiver's reference.
void runWithIdleReceiver(PApplication& application, CmObject* receiver);

// The process-wide state an application run starts from (settings, projects, no splash
// wait), and its reset after the run; AppTest does both around each test.
void startProgramState();
void endProgramState();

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
    // (or until it quits by itself), calling `during` on the last pass before it quits
    // without asking (what is unsaved is dropped).
    void runApplication(PApplication& application, int passes = 3,
                        const std::function<void()>& during = nullptr);
    // Runs the application, calling each step in turn once the active project's window is
    // drawn and settled (two passes with nothing left to draw, no waveform it shows still
    // being made and the input scripted so far played), and quits after the last. False when
    // a step was not reached within `maxPasses` passes of the loop and a minute.
    bool runApplicationWhenDrawn(PApplication& application, const std::vector<std::function<void()>>& steps,
                                 int maxPasses = 600);
    using Step = AppStep;
    // Runs the application through the steps and then quits it; steps not done within
    // `maxPasses` idle passes and a minute fail the test and quit it.
    void runSteps(PApplication& application, std::vector<Step> steps, int maxPasses = 5000);
    // Input the host plays is served by the program's own loop, one pass a step, as a user's
    // events are between the program's passes.
    void stepThroughTheProgramsLoop();
    // The program, with the program's skin, to start on a demo project made in the folder
    // "demo" (and changed by `prepare` before it starts); none when either fails.
    PApplication* startOnTheDemo(
        const std::function<bool(const std::filesystem::path& folder, const std::string& project)>& prepare = nullptr);

    AppFolders folders;
    ui::UiTestHost host;
};

} // namespace lumetra::testing
