/*
 * Builds a fixed history scene and returns its picture. Process-wide state (the default loader's
 * file, the panel class's start-up and the transport's display domain) is changed first, then a
 * clip is filled through addHistoryEntry and shown in a panel. The controller loop is turned by
 * hand before the capture and again after closing, and the changed state is put back last.
 */
#include "audio/editing/openers/tests/HistoryPanelScene.h"

#include "audio/clips/PAudioClip.h"
#include "audio/clips/PAudioEditData.h"
#include "audio/editing/PAudioProcessCommand.h"
#include "audio/editing/openers/PEditHistoryPanel.h"
#include "audio/files/streams/AudioMemoryStream.h"
#include "transport/TGTransport.h"
#include "ui/controls/UMatrixView.h"
#include "ui/controls/tests/SmallDialogScene.h"
#include "ui/draw/UResLoader.h"
#include "ui/windows/UController.h"
#include "ui/windows/UDesktop.h"

#include <string>

namespace lumetra::testing {

namespace {

// A process entry of a given name over frames of the clip.
class NamedProcess : public PAudioProcessCommand {
public:
    NamedProcess(const char* name, PAudioClip* clip, int32_t start, int32_t frames, int32_t change) : name_(name)
    {
        setClip(clip);
        setStart(start);
        setFrames(frames);
        setInsertedFrames(change);
    }
    bool getTitle(int32_t, CmStr& text) const override
    {
        // The same text answers whatever index is asked for.
        text = name_.c_str();
        return true;
    }

private:
    std::string name_;
};

} // namespace

void addHistoryEntry(PAudioClip* clip, const char* name, int32_t start, int32_t frames, int32_t change)
{
    auto* command = new NamedProcess(name, clip, start, frames, change);
    clip->addEditEntry(new PAudioEditData(command));
    // Drops the reference held since new; the command is not used here after this.
    command->release();
}

raster::PixelMap showHistoryPanel(const std::function<raster::PixelMap()>& screen)
{
    // The status pictures come from the program's resource store in the build tree.
    UResLoader& loader = UResLoader::getDefault();
    // Read before the switch, so that the last step can put it back.
    const int32_t previous = loader.getFile();
    loader.setFile(resources::openStore(LUMETRA_PICTURE_STORE));
    // Restarted after the store is switched, so start-up runs with the new file in place.
    PEditHistoryPanel::shutDown();
    PEditHistoryPanel::startUp();
    TGTransport& transport = TGTransport::instance();
    const int32_t display = transport.getDisplayDomain().getId();
    transport.setDisplayDomain(10);

    auto* audio = new AudioMemoryStream;
    audio->setNumChannels(1);
    audio->setBitsPerSample(16);
    audio->setSampleRate(44100.0);
    // 441000 frames at 44100 Hz make ten seconds.
    audio->setLength(441000);
    auto* clip = new PAudioClip(audio);
    audio->release();
    clip->setName("Take");
    addHistoryEntry(clip, "Normalize", 0, 441000, 0);
    // Covers frames 22050 to 66150 and adds 22050, half its own length.
    addHistoryEntry(clip, "Time Stretch", 22050, 44100, 22050);
    addHistoryEntry(clip, "Reverse", 88200, 4410, 0);

    auto* panel = new PEditHistoryPanel(clip);
    panel->getTable()->selectRow(0);
    UController* controller = UController::getController();
    for (int i = 0; i < 12; ++i)
        controller->runOnce();
    raster::PixelMap shown = contentOf(screen(), panel);
    panel->close();
    // The clip's reference is kept through these turns, so the clip outlives the panel's closing.
    for (int i = 0; i < 3; ++i)
        controller->runOnce();
    clip->release();
    transport.setDisplayDomain(display);
    PEditHistoryPanel::shutDown();
    loader.setFile(previous);
    return shown;
}

} // namespace lumetra::testing
