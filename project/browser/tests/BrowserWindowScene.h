#pragma once
// A project browser as a user sees it, in test-font mode: a project of two MIDI tracks whose
// parts hold notes, a controller, a program change, a pitch bend and a system-exclusive
// message, the first part open in the table with its "View Midi Part" columns, and the
// program's own skin for the tool bars. The headless seen test and the SDL2 twin show it.

#include <memory>

namespace lumetra {
class MMidiPartEvent;
class MMidiTrackEvent;
class MRoot;
class PArrExplorer;
class PArrExplorerController;
class PArrangement;
class UWindow;
} // namespace lumetra

namespace lumetra::testing {

class BrowserWindowScene {
public:
    // What the table lists: the MIDI part's events or the audio track's events.
    enum Shown { kMidiPart, kAudioTrack };
    // With `open`, the browser is opened on the current window server and the container shown.
    explicit BrowserWindowScene(bool open = true, Shown shown = kMidiPart);
    ~BrowserWindowScene();
    BrowserWindowScene(const BrowserWindowScene&) = delete;
    BrowserWindowScene& operator=(const BrowserWindowScene&) = delete;

    // A new browser on the scene's project (registered with the controller).
    PArrExplorer* openBrowser();
    // Closes one the scene opened, as the user does.
    void closeBrowser(PArrExplorer* window);
    UWindow* window() const;
    PArrExplorerController* controller() const;
    PArrangement* document() const;
    MRoot* root() const;
    MMidiTrackEvent* keys() const;
    MMidiPartEvent* verse() const;

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

// The same project with the audio track's table: its events' waveform cells.
class BrowserAudioScene : public BrowserWindowScene {
public:
    BrowserAudioScene() : BrowserWindowScene(true, kAudioTrack) {}
};

} // namespace lumetra::testing
