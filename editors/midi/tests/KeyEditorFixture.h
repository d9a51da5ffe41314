#pragma once
// A MIDI editor unit in a real editor window over one MIDI part "Riff" of a MIDI track: the
// key editor's, and the part fixture the drum editor's tests share.

#include <gtest/gtest.h>

#include <vector>

#include "editors/midi/MKeyEditController.h"
#include "editors/midi/PKeyEditViewer.h"
#include "editors/midi/tests/MidiViewerFixture.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GActionProcessor.h"

namespace lumetra::testing {

class MidiPartWindowTest : public EditorWindowTest {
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
    // The unit in a new editor window of the frame.
    void openUnit(GEditUnitController* unit, const URect& frame)
    {
        editor = makeEditor();
        editorUnit = unit;
        editor->addUnit(unit);
        PTimeEditController::initSettingsDefaults(*editor->getSettings(), true);
        window = editor->openWindow(frame, UWindow::kStyleCloseBox);
        run();
    }
    // The open unit's note display (none once a test closed the editor): its contexts go
    // before the window closes.
    virtual PMidiViewer* noteDisplay() const = 0;
    void TearDown() override
    {
        if (PMidiViewer* display = noteDisplay()) {
            display->removeAllContexts();
            closeEditor();
        }
        partContext->release();
        trackContext->release();
        closeProject();
        PMidiSetup::resetForTesting();
        UScheme::resetSchemes();
    }
    // The part's notes, of one pitch when it is given.
    std::vector<MMidiNote*> notes(int32_t pitch = -1) const
    {
        std::vector<MMidiNote*> out;
        for (int32_t e = 0; e < part->getNode()->getEventCount(); ++e)
            if (auto* note = dynamic_cast<MMidiNote*>(part->getNode()->getEvent(e));
                note && (pitch < 0 || note->getKey() == pitch))
                out.push_back(note);
        return out;
    }
    GActionProcessorBase* history() { return root->getActionProcessor(); }

    MMidiTrackEvent* trackEvent = nullptr;
    MEditContext* trackContext = nullptr;
    MMidiPartEvent* part = nullptr;
    MEditContext* partContext = nullptr;
};

class KeyEditorTest : public MidiPartWindowTest {
protected:
    void open(double zoom = 1.0)
    {
        FDefaults* section = FDefaultPool::getSection(MMidiEditController::kSettingsSection, 0, true);
        MMidiEditController::initSettingsDefaults(*section);
        section->setDouble("Vertical Zoom", zoom);
        unit = new MKeyEditController(partContext);
        openUnit(unit, URect(40, 40, 740, 540));
        viewer = unit->getKeyViewer();
        ASSERT_NE(viewer, nullptr);
    }
    PMidiViewer* noteDisplay() const override { return unit ? viewer : nullptr; }

    MKeyEditController* unit = nullptr;
    PKeyEditViewer* viewer = nullptr;
};

} // namespace lumetra::testing
