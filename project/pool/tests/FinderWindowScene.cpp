/*
 * Builds a small pool with real sound files on disk, opens its finder window through the pool's
 * own "Find" message and runs one search, so that callers get a filled window to look at. The
 * constructor first sets process-wide state (schemes, font mode, stored criteria, pool hooks),
 * because the finder's filter reads its criteria when it is made. The destructor closes the window
 * before it releases the pool, and only then clears the settings, the folder, the schemes and the
 * font mode. The accessors return borrowed pointers that end with the scene.
 */
#include "project/pool/tests/FinderWindowScene.h"

#include "audio/clips/PRegionClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GAction.h"
#include "framework/finder/UFinderView.h"
#include "framework/finder/UFinderWindow.h"
#include "model/PPool.h"
#include "platform/raster/Fonts.h"
#include "project/pool/PAudioClipFilter.h"
#include "project/pool/PMediaFinder.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UValue.h"
#include "ui/draw/UScheme.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace lumetra::testing {

struct FinderWindowScene::Parts {
    // One folder per process: the twin's two captures show the same paths.
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("lumetra-finder-scene-" + std::to_string(::getpid()));
    PPool* pool = nullptr;
    UFinderWindow* window = nullptr;

    PAudioClip* add(const char* name, int32_t channels, size_t frames)
    {
        test::AudioShape shape;
        shape.channels = channels;
        // One entry per frame and channel: 4410 stereo frames need 8820 entries.
        shape.samples = std::vector<int16_t>(frames * size_t(channels), 500);
        test::Ref<PAudioClip> clip(test::clipOver((folder / name).string(), shape));
        auto* added = clip.get(); // the pool keeps a reference of its own
        pool->addMedia(added);
        return added;
    }
};

FinderWindowScene::FinderWindowScene() : parts_(std::make_unique<Parts>())
{
    Parts& p = *parts_;
    test::startFormats();
    raster::setTestFontMode(true);
    auto* scheme = new UScheme;
    UScheme::setSchemes(scheme, scheme, scheme);
    scheme->release();
    UScheme::initSchemes();
    UScheme::resetMetricsForTests();
    // The window's first opening, with the start-up criteria.
    FDefaultPool::removeSection("PMediaFinder", 0);
    // Needed before the fill below, which leaves a section that already has entries as it is;
    // criteria from an earlier run would otherwise stay.
    FDefaultPool::removeSection(PAudioClipFilter::kSection, PAudioClipFilter::kSectionVersion);
    PAudioClipFilter::fillDefaultSection();
    // Read, changed and written back whole, so the other hooks keep their values.
    PPoolHooks hooks = PPool::getHooks();
    hooks.openFinder = &PMediaFinder::openFor;
    PPool::setHooks(hooks);

    std::filesystem::create_directories(p.folder);
    p.pool = new PPool(nullptr);
    PAudioClip* take = p.add("Take 1.wav", 2, 4410);
    test::addEventTo(take, new MRegionMarker(0.0, 1000.0, "Verse"));
    test::addEventTo(take, new MRegionMarker(1000.0, 2000.0, "Chorus"));
    p.add("Room Tone.wav", 1, 2205);

    FMessage find(2000);
    find.setObject("Action", new GAction("Media", "Find"), 1);
    p.pool->handleMessage(&find);
    // "Find" has already opened the window; openFor returns that same one for this pool, which is
    // how the scene gets its pointer.
    p.window = static_cast<UFinderWindow*>(PMediaFinder::openFor(p.pool, nullptr));
    UFinderView* view = p.window->getFinderView();
    view->pressStart();
    if (UValue* start = view->getStartButton()->getValue())
        start->setValue(0);
    // No caret: the pieces drawn alone have none either.
    p.window->setFocusView(nullptr);
    p.window->invalidateAll();
}

FinderWindowScene::~FinderWindowScene()
{
    Parts& p = *parts_;
    p.window->close();
    p.pool->release();
    FDefaultPool::removeSection("PMediaFinder", 0);
    std::error_code ignored;
    // With the error code a failed removal is reported there instead of thrown out of the
    // destructor.
    std::filesystem::remove_all(p.folder, ignored);
    UScheme::resetSchemes();
    raster::setTestFontMode(false);
}

UWindow* FinderWindowScene::window() const { return parts_->window; }
UFinderWindow* FinderWindowScene::finderWindow() const { return parts_->window; }
PMediaFinder* FinderWindowScene::finder() const
{
    return static_cast<PMediaFinder*>(parts_->window->getFinderView()->getFinder());
}

} // namespace lumetra::testing
