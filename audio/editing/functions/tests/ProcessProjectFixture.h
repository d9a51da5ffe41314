#pragma once
// A project for the tests that run processes on audio events from the project window: a
// document over a temporary folder with a pool working there, the scripted alerts, progress
// and modal dialogs, fresh settings (XDG_CONFIG_HOME inside the folder), the audio functions
// installed, and a fresh run state before and after. Derive after the window fixture, so that
// the window server outlives the project.

#include "audio/clips/PAudioClip.h"
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/processing/PAudioProcess.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "foundation/object/FAutoRelease.h"
#include "foundation/settings/FDefaultPool.h"
#include "framework/GActionProcessor.h"
#include "framework/preferences/GPreferenceManager.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/PPool.h"
#include "persistence/files/FPath.h"
#include "platform/dialogs/Alerts.h"
#include "platform/dialogs/ModalDialog.h"
#include "platform/dialogs/Progress.h"
#include "project/document/PArrangement.h"
#include "project/tracks/audio/MAudioTrackEvent.h"
#include "ui/windows/tests/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumetra::test {

class ProcessProjectFixture {
protected:
    static constexpr double kProjectRate = 44100.0;

    ProcessProjectFixture()
    {
        startFormats();
        PAudioRunState::resetForTesting();
        dialogs::setAlertBackend(&alerts);
        dialogs::setProgressBackend(&progress);
        dialogs::setModalDialogBackend(&modal);
        ::setenv("XDG_CONFIG_HOME", (folder.path() + "/config").c_str(), 1);
        FDefaultPool::resetForTesting();
        resetAudioFunctionsForTesting();
        preferences = GPreferenceManager::createInstance();
        EXPECT_TRUE(initAudioEditMethods());
        installAudioEventOperations();
        FNPath where(folder.path().c_str(), kPathFolder);
        document = new PArrangement(&where);
        root()->setSampleRate(float(kProjectRate));
        pool = new PPool(nullptr);
        FReleasedPtr<FNPath> working(new FNPath(folder.path().c_str(), kPathFolder));
        pool->setWorkingDirectory(working.get());
    }
    ~ProcessProjectFixture()
    {
        pool->release();
        PPool::resetForTesting();
        document->release();
        MProject::resetForTesting();
        resetAudioFunctionsForTesting();
        if (preferences)
            preferences->release();
        GPreferenceManager::resetForTesting();
        FDefaultPool::resetForTesting();
        ::unsetenv("XDG_CONFIG_HOME");
        dialogs::setAlertBackend(nullptr);
        dialogs::setProgressBackend(nullptr);
        dialogs::setModalDialogBackend(nullptr);
        PAudioProcess::installSpaceQuery(nullptr);
        PAudioProcess::installPlayerMaker(nullptr);
        PAudioRunState::resetForTesting();
    }
    ProcessProjectFixture(const ProcessProjectFixture&) = delete;
    ProcessProjectFixture& operator=(const ProcessProjectFixture&) = delete;

    MRoot* root() const { return document->getRoot(); }
    MAudioTrackEvent* audioTrack(const char* name)
    {
        auto* track = new MAudioTrackEvent(root(), PortReference(), name);
        root()->getNode()->addEvent(track); // the list takes the reference
        return track;
    }
    int32_t undoCount() const { return root()->getActionProcessor()->countUndoActions(); }

    lumetra::testing::TempFolder folder;
    dialogs::ScriptedAlerts alerts;
    dialogs::ScriptedProgress progress;
    dialogs::ScriptedModalDialogs modal;
    GPreferenceManager* preferences = nullptr;
    PArrangement* document = nullptr;
    PPool* pool = nullptr;
};

} // namespace lumetra::test
