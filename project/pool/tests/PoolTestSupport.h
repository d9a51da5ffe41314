#pragma once
// The fixture of the pool window's part tests: the test font, a scheme, the informer's
// column prototype, and an empty pool over a temporary folder with "Library/Audio" in it.

#include "audio/clips/tests/ClipTestSupport.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/trees/GTree.h"
#include "model/PPool.h"
#include "platform/raster/Fonts.h"
#include "project/pool/PPoolInformer.h"
#include "ui/draw/UScheme.h"
#include "ui/skin/UIWizard.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumetra::testing {

class PoolPartTest : public WindowTest {
protected:
    void SetUp() override
    {
        test::startFormats();
        raster::setTestFontMode(true);
        FDefaultPool::removeSection(PPoolInformer::kSection, PPoolInformer::kSectionVersion);
        auto* made = new UScheme;
        UScheme::setSchemes(made, made, made);
        made->release();
        UScheme::initSchemes();
        PPoolInformer::releaseBitmaps();
        PPoolInformer::registerColumns();
        std::filesystem::create_directories(folder / "Library/Audio");
        pool = new PPool(nullptr);
    }
    void TearDown() override
    {
        pool->release();
        PPoolInformer::releaseBitmaps();
        UIWizard::resetForTests();
        UScheme::resetSchemes();
        FDefaultPool::removeSection(PPoolInformer::kSection, PPoolInformer::kSectionVersion);
        raster::setTestFontMode(false);
    }
    // The pool becomes a library of "Library".
    void makeLibrary()
    {
        test::Ref<FNPath> wd(test::nativePath(folder / "Library", kPathFolder));
        pool->setWorkingDirectory(wd.get());
    }
    // A clip over a new file of `frames` frames (or over a missing file), in the pool.
    PAudioClip* clip(const std::string& where, int64_t frames, GTreeEntry* into = nullptr)
    {
        test::Ref<PAudioClip> made;
        if (frames > 0) {
            test::AudioShape shape;
            shape.samples = std::vector<int16_t>(size_t(frames), 100);
            made.reset(test::clipOver(folder / where, shape));
        } else {
            test::Ref<FNPath> path(test::nativePath(folder / where));
            made.reset(new PAudioClip(path.get()));
        }
        auto* added = made.get(); // the pool keeps a reference of its own
        pool->addMedia(added, into);
        return added;
    }
    GTreeEntry* entryOf(CmObject* object) { return pool->getTree()->findEntry(object); }

    TempFolder folder;
    PPool* pool = nullptr;
};

} // namespace lumetra::testing
