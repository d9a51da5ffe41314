#pragma once
// A project in a temporary folder with its project window open over the headless window
// server, as the openers' tests drive it: audio tracks, selections of events or of a range,
// and the Audio menu's commands offered to the window as the menu offers them.

#include "audio/clips/PAudioClip.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/tests/ProjectWindowHarness.h"
#include "audio/editing/openers/MAudioWindowOpeners.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/timeview/PRangeSelection.h"
#include "editors/tracklist/PTrackViewList.h"
#include "foundation/messaging/FMessage.h"
#include "framework/GAction.h"
#include "framework/GActionProcessor.h"
#include "framework/GApplicationHooks.h"
#include "framework/GSelection.h"
#include "model/MContext.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "persistence/files/FPath.h"
#include "persistence/files/tests/TempFolder.h"
#include "platform/dialogs/Alerts.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "project/window/PArrangeController.h"
#include "transport/TTime.h"
#include "transport/TTimeDomain.h"
#include "ui/windows/UController.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace lumetra::test {

class ProjectWindowFixture : public lumetra::testing::WindowTest {
protected:
    static constexpr double kRate = 44100.0;

    ProjectWindowFixture()
    {
        dialogs::setAlertBackend(&alerts);
        resetAudioFunctionsForTesting();
        installAudioEventOperations();
        installAudioWindowOpeners();
        FNPath where(folder.path().c_str(), kPathFolder);
        document = new PArrangement(&where);
        root()->setSampleRate(float(kRate));
    }
    ~ProjectWindowFixture() override
    {
        run();
        closeWindow();
        if (document) {
            root()->getActionProcessor()->clear();
            document->release();
        }
        for (PAudioClip* clip : clips)
            clip->release();
        MProject::resetForTesting();
        resetAudioFunctionsForTesting();
        dialogs::setAlertBackend(nullptr);
    }
    MRoot* root() const { return document->getRoot(); }
    MAudioTrackEvent* audioTrack(const char* name)
    {
        auto* track = new MAudioTrackEvent(root(), PortReference(), name);
        root()->getNode()->addEvent(track);
        return track;
    }
    void openWindow()
    {
        harness.open(root());
        context = harness.context;
        editor = harness.editor;
        unit = harness.unit;
        window = harness.window;
    }
    void closeWindow()
    {
        harness.close();
        context = nullptr;
        editor = nullptr;
        unit = nullptr;
        window = nullptr;
    }
    void select(std::initializer_list<MEvent*> events) { harness.select(events); }
    // A range over the rows first..last from start to end (global seconds).
    void selectRange(int32_t first, int32_t last, double start, double end)
    {
        PTrackViewList* list = unit->getTrackViewList();
        auto* range = new PRangeSelection(list, list->getRowScale());
        range->setCollectObjects(true);
        range->setTracks(first, last);
        range->setRange(TTime(gSecondsDomain, start), TTime(gSecondsDomain, end));
        list->setSelection(range);
    }
    // The project window's answer, offered as the menu offers a command to the front window.
    int32_t send(const char* name, bool query = false, const char* category = "Audio")
    {
        return harness.send(category, name, query);
    }
    int32_t undoCount() const { return root()->getActionProcessor()->countUndoActions(); }

    lumetra::testing::TempFolder folder;
    dialogs::ScriptedAlerts alerts;
    PArrangement* document = nullptr;
    std::vector<PAudioClip*> clips;
    MEditContext* context = nullptr;
    MTimeEditController* editor = nullptr;
    PArrangeController* unit = nullptr;
    UWindow* window = nullptr;
    ProjectWindowHarness harness;
};

} // namespace lumetra::test
