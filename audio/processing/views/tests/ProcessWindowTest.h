#pragma once
// The fixture of the process windows' tests: the dialogs' Seen fixture (test font, the
// program's schemes, a controller on the headless server), a temporary folder, the scripted
// progress service and a fresh run state and dialog memory before and after each test.

#include "audio/processing/PAudioProcessDialogModel.h"
#include "audio/processing/PAudioRunState.h"
#include "audio/processing/tests/ProcessTestSupport.h"
#include "ui/controls/tests/DialogSeenTest.h"

namespace lumetra::testing {

class ProcessWindowTest : public DialogSeenTest {
protected:
    ProcessWindowTest()
    {
        test::startFormats();
        PAudioRunState::resetForTesting();
        PAudioProcessDialogModel::resetForTesting();
        dialogs::setProgressBackend(&progress);
    }
    ~ProcessWindowTest() override
    {
        dialogs::setProgressBackend(nullptr);
        PAudioProcess::installPlayerMaker(nullptr);
        PAudioRunState::resetForTesting();
        PAudioProcessDialogModel::resetForTesting();
    }

    TempFolder folder;
    dialogs::ScriptedProgress progress;
};

} // namespace lumetra::testing
