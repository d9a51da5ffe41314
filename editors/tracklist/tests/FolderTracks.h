#pragma once
// A song whose tracks are folder tracks, added where a test puts them; gone with the test.
#include <gtest/gtest.h>

#include "model/MFolderTrack.h"
#include "model/MProject.h"
#include "model/MRoot.h"

namespace lumetra::testing {

struct FolderTracks {
    FolderTracks() = default;
    FolderTracks(const FolderTracks&) = delete;
    FolderTracks& operator=(const FolderTracks&) = delete;
    ~FolderTracks()
    {
        MProject::resetForTesting();
        root->release();
    }
    MFolderTrack* add(const char* name, MDataNode* into) const
    {
        auto* track = new MFolderTrack(root, name);
        EXPECT_TRUE(into->addEvent(track));
        return track;
    }

    MRoot* root = new MRoot(nullptr, "Song");
};

} // namespace lumetra::testing
