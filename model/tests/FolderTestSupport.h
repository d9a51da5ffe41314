#pragma once
// A project with folder tracks, their members and parts, and a summary lane over a
// folder's edit context, for the folder track, lane and folder operation tests.

#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MEditCandidateList.h"
#include "model/MFolderDataTrack.h"
#include "model/MFolderTrack.h"
#include "model/MRootUpdater.h"
#include "model/tests/EditFixture.h"

#include <cstdio>
#include <string>

namespace lumetra::test {

class FolderFixture : public EditFixture {
protected:
    void SetUp() override
    {
        EditFixture::SetUp();
        rootContext = new MEditContext(root);
    }
    void TearDown() override
    {
        for (MFolderDataTrack* lane : lanes)
            lane->release();
        for (MEditContext* context : folderContexts)
            context->release();
        rootContext->release();
        EditFixture::TearDown();
    }

    // A folder appended to `list` (the project's by default).
    MFolderTrack* addFolderTrack(const char* name, MTrackList* list = nullptr)
    {
        auto* folder = new MFolderTrack(root, name);
        EXPECT_TRUE((list ? list : tracks)->addEvent(folder));
        return folder;
    }
    // The edit context of a folder in the project's track list, or inside `outer`.
    MEditContext* contextOf(MFolderTrack* folder, MEditContext* outer = nullptr)
    {
        auto* context = new MEditContext(outer ? outer : rootContext, folder);
        folderContexts.push_back(context);
        return context;
    }
    // The lane the folder's track view would make; released by the fixture.
    MFolderDataTrack* laneOf(MFolderTrack* folder, MEditContext* outer = nullptr)
    {
        // Shown, as an activated project counts its placements.
        if (folder->getMemberList()->getUserCount() == 0)
            folder->addNodeUser(nullptr);
        auto* lane = new MFolderDataTrack(contextOf(folder, outer));
        lanes.push_back(lane);
        return lane;
    }
    // Delivers the root's queued node changes, as the idle loop does.
    void deliver() { root->getUpdater()->processUpdates(root, 1); }

    // "start-end" of each folder part, with "m" after a muted one and the sub-list's size
    // in brackets.
    static std::string parts(MFolderDataTrack* lane)
    {
        std::string text;
        MAccessor* accessor = lane->getNode()->createAccessor(MAccessor::kRead);
        accessor->first();
        while (MEvent* e = accessor->next()) {
            auto* part = static_cast<MFolderDataEvent*>(e);
            char piece[96];
            std::snprintf(piece, sizeof piece, "%s%g-%g%s[%d]", text.empty() ? "" : " ", e->getStart(),
                          e->getStart() + e->getLength(), e->isMuted() ? "m" : "",
                          part->getSubList() ? part->getSubList()->getCount() : -1);
            text += piece;
        }
        accessor->release();
        return text;
    }
    static MFolderDataEvent* partAt(MFolderDataTrack* lane, int32_t index)
    {
        return static_cast<MFolderDataEvent*>(lane->getNode()->getEvent(index));
    }

    MEditContext* rootContext = nullptr;
    std::vector<MEditContext*> folderContexts;
    std::vector<MFolderDataTrack*> lanes;
};

} // namespace lumetra::test
