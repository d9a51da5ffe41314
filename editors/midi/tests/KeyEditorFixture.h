#pragma once
// The key editor unit in a real editor window over one MIDI part of a MIDI track.

#include <gtest/gtest.h>

#include <vector>

#include "editors/midi/MKeyEditController.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GActionProcessor.h"

namespace lumetra::testing {

class KeyEditorTest : public EditorWindowTest {
protected:
    void SetUp() override
    {
        resetMidiSetupAndSchemes();
        openProject();
        trackEvent = new MMidiTrackEvent(root, PortReference(), "Keys");
        rootNode->addEvent(trackEvent);
        trackContext = new MEditContext(context, trackEvent);
        part = new MMidiPartEvent("Riff", TTimeDomain());
        part->setLength(60.0);
        trackEvent->getNode()->addEvent(part);
        partContext = new MEditContext(trackContext, part);
    }
    void open(double zoom = 1.0)
    {
        FDefaults* section = FDefaultPool::getSection(MMidiEditController::kSettingsSection, 0, true);
        MMidiEditController::initSettingsDefaults(*section);
        section->setDouble("Vertical Zoom", zoom);
        unit = new MKeyEditController(partContext);
        editor = makeEditor();
        editorUnit = unit;
        editor->addUnit(unit);
        PTimeEditController::initSettingsDefaults(*editor->getSettings(), true);
        window = editor->openWindow(URect(40, 40, 740, 540), UWindow::kStyleCloseBox);
        run();
        viewer = unit->getKeyViewer();
        ASSERT_NE(viewer, nullptr);
    }
    void TearDown() override
    {
        if (unit) {
            viewer->removeAllContexts();
            closeEditor();
        }
        partContext->release();
        trackContext->release();
        closeProject();
        PMidiSetup::resetForTesting();
        UScheme::resetSchemes();
    }
    std::vector<MMidiNote*> notes() const
    {
        std::vector<MMidiNote*> out;
        for (int32_t e = 0; e < part->getNode()->getEventCount(); ++e)
            if (auto* note = dynamic_cast<MMidiNote*>(part->getNode()->getEvent(e)))
                out.push_back(note);
        return out;
    }
    GActionProcessorBase* history() { return root->getActionProcessor(); }

    MMidiTrackEvent* trackEvent = nullptr;
    MEditContext* trackContext = nullptr;
    MMidiPartEvent* part = nullptr;
    MEditContext* partContext = nullptr;
    MKeyEditController* unit = nullptr;
    PKeyEditViewer* viewer = nullptr;
};

} // namespace lumetra::testing
