/*
 * Builds a project window on two audio tracks over a generated sound file, and takes it apart
 * again. The constructor makes the file, the clip and its image, then the document with its tracks
 * and five events, then the window, whose track list is looked up, given a visible range and a
 * selection. Later steps use pointers that earlier ones stored in Parts, so the order matters. The
 * destructor releases window, document and clip in that order, then deletes the folder.
 */
#include "audio/editing/eventimage/tests/AudioRowsScene.h"

#include "audio/clips/PAudioClip.h"
#include "audio/fades/MCrossFade.h"
#include "audio/images/AudioImage.h"
#include "audio/images/tests/ImageSupport.h"
#include "audio/images/tests/ImageWorkerSupport.h"
#include "devices/core/PortReference.h"
#include "editors/timeview/PTimeEditController.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/containers/CmLinkedList.h"
#include "framework/GSelection.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/MTrackList.h"
#include "persistence/files/FPath.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioEvent.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/window/PArrangeController.h"
#include "transport/TTime.h"
#include "ui/windows/UController.h"
#include "ui/windows/UWindow.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::testing {

namespace {
constexpr double kRate = 44100.0;
} // namespace

// The destructor releases window, document and clip; list is a view found inside the window and is
// not released here. Both window and list stay null when the window can't be made, so check them
// before use.
struct AudioRowsScene::Parts {
    std::filesystem::path folder;
    PArrangement* document = nullptr;
    PAudioClip* clip = nullptr;
    UWindow* window = nullptr;
    PTrackViewList* list = nullptr;
    std::vector<MAudioEvent*> events; // the tracks hold them
};

AudioRowsScene::AudioRowsScene() : parts_(std::make_unique<Parts>())
{
    const char* temporary = std::getenv("TMPDIR");
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string that ends in
    // them. An unset or empty TMPDIR gives /tmp.
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/audio-rows-XXXXXX";
    if (char* made = mkdtemp(pattern.data()))
        parts_->folder = made;
    // Ten seconds of a mono sine whose loudness swells and falls, so that fades show.
    const std::string file = (parts_->folder / "Rows.wav").string();
    std::vector<int16_t> samples;
    for (int32_t i = 0; i < 441000; ++i) {
        // The swell goes from 0.4 up to 1.0 and back every 88200 samples, or two seconds, so the
        // scaled loudness stays between 12000 and 30000 and fits 16 bits.
        const double swell = 0.4 + 0.6 * std::fabs(std::sin(M_PI * i / 88200.0));
        const auto value = int16_t(std::lround(30000.0 * swell * std::sin(2.0 * M_PI * 3.0 * i / kRate)));
        samples.push_back(value);
    }
    test::writeAudio(file, 1, samples);
    auto* where = new FNPath(file.c_str(), kPathFile);
    parts_->clip = new PAudioClip(where);
    where->release();
    // The image is made before the window first draws.
    if (PAudioImage* image = parts_->clip->getImage(true); image && image->requestCompletion()) {
        // The loop runs on both sides of the wait, so that work queued on it before the wait and
        // work queued during it both get their turn.
        test::runMainLoop();
        test::waitForImageWorker();
        test::runMainLoop();
    }

    parts_->document = new PArrangement(nullptr);
    MRoot* root = parts_->document->getRoot();
    std::vector<MAudioTrackEvent*> tracks;
    for (const char* name : {"Guitar", "Bass"}) {
        auto* track = new MAudioTrackEvent(root, PortReference(), name);
        root->getTrackList()->addEvent(track);
        tracks.push_back(track);
    }
    // The start is passed on in seconds, while offset and length become samples: 5.0, 3.0, 1.0
    // sets start 5.0, length 132300 and offset 44100. The order of the calls below fixes the
    // indices that event() takes.
    const auto place = [&](MAudioTrackEvent* track, double start, double seconds, double offset) {
        auto* event = new MAudioEvent(parts_->clip);
        event->setStart(start);
        event->setOffset(offset * kRate);
        event->setLength(seconds * kRate);
        track->getNode()->addEvent(event);
        parts_->events.push_back(event);
        return event;
    };
    MAudioEvent* faded = place(tracks[0], 1.0, 3.0, 0.0);
    faded->setFadeInLength(1.0 * kRate);
    faded->setFadeOutLength(0.75 * kRate);
    MAudioEvent* left = place(tracks[0], 5.0, 3.0, 1.0);
    MAudioEvent* right = place(tracks[0], 7.0, 3.0, 4.0);
    // left lies at 5 to 8 s and right at 7 to 10 s, so the pair overlaps for one second. The
    // crossfade is made from right but set on left.
    auto* crossfade = new MCrossFade(right);
    left->setCrossFade(crossfade);
    crossfade->release();
    MAudioEvent* muted = place(tracks[1], 2.0, 4.0, 2.0);
    muted->setFlag(MEvent::kMuted, true);
    MAudioEvent* quiet = place(tracks[1], 7.0, 3.0, 0.0);
    quiet->setVolume(0.5f);

    parts_->window = PArrangeController::createProjectWindow(parts_->document);
    if (!parts_->window)
        return;
    CmLinkedList lists;
    parts_->window->collectViews("PTrackViewList", lists);
    // The cast relies on the class name asked for above. Unless exactly one such view is found,
    // list stays null and the range and selection are skipped.
    parts_->list = lists.getCount() == 1 ? static_cast<PTrackViewList*>(lists.at(0)) : nullptr;
    lists.removeAll();
    parts_->window->show();
    if (parts_->list) {
        if (PTimeEditController* editor = parts_->list->getTimeEditController())
            editor->setVisibleRange(TTime(gSecondsDomain, 0.0), TTime(gSecondsDomain, 11.0), true, false);
        if (GSelection* selection = parts_->list->getSelection()) {
            selection->add(faded);
            parts_->list->showSelection(selection);
        }
    }
    parts_->window->invalidateAll();
}

AudioRowsScene::~AudioRowsScene()
{
    if (parts_->window) {
        if (UController* application = UController::getController())
            application->removeWindow(parts_->window);
        parts_->window->release();
    }
    parts_->document->release();
    parts_->clip->release();
    MProject::resetForTesting();
    // With an error_code, remove_all reports a failed deletion instead of throwing, and an
    // exception leaving a destructor would end the program.
    std::error_code ignored;
    if (!parts_->folder.empty())
        std::filesystem::remove_all(parts_->folder, ignored);
}

UWindow* AudioRowsScene::window() const { return parts_->window; }
PTrackViewList* AudioRowsScene::list() const { return parts_->list; }
// The index is not checked; it must be 0 to 4.
MAudioEvent* AudioRowsScene::event(int32_t index) const { return parts_->events[size_t(index)]; }

} // namespace lumetra::testing
