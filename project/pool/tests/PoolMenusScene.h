#pragma once
// The project of the pool window's menu scenes: a song whose pool holds the clip "Take 1"
// over a file in "Library/Audio" with its regions "Verse" and "Chorus", all expanded. The
// headless seen tests and the SDL2 twins show the same pool.

#include "audio/clips/PRegionClip.h"
#include "audio/clips/tests/ClipTestSupport.h"
#include "framework/trees/GTree.h"
#include "model/MModelServices.h"
#include "model/MRoot.h"
#include "model/PPool.h"

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace lumetra::testing {

class SongDocument : public MRootOwner {
public:
    void rootActivated(MRoot*) override {}
    void rootDeactivated(MRoot*) override {}
    void rootLengthChanged(MRoot*) override {}
    FNPath* getDocumentPath() override { return nullptr; }
    const char* getDocumentName() const override { return "Song"; }
    void setDocumentName(const char*) override {}
    void documentRenamed() override {}
};

// The song's root over `folder` (one reference for the caller).
inline MRoot* makeSongWithRegions(SongDocument& document, const std::filesystem::path& folder)
{
    auto* root = new MRoot(&document, "Song");
    std::filesystem::create_directories(folder / "Library/Audio");
    test::Ref<FNPath> wd(test::nativePath(folder / "Library", kPathFolder));
    root->setWorkingDirectory(wd.get());
    test::AudioShape shape;
    shape.samples = std::vector<int16_t>(3000, 500);
    test::Ref<PAudioClip> take(test::clipOver(folder / "Library/Audio/Take 1.wav", shape));
    root->getPool()->addMedia(take.get());
    GTree* tree = root->getPool()->getTree();
    for (auto [start, length, name] : {std::tuple{100.0, 800.0, "Verse"}, std::tuple{1200.0, 600.0, "Chorus"}}) {
        auto* region = new MRegionMarker(start, length, name);
        test::addEventTo(take.get(), region);
        tree->insertEntry(tree->findEntry(take.get()), new PRegionClip(take.get(), region), name);
    }
    tree->setAllExpanded(true);
    return root;
}

} // namespace lumetra::testing
