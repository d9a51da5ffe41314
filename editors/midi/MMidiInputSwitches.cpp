/*
 * Makes the step input and the selection changer on demand, passes actions and messages on to them
 * and keeps the project's MIDI input values in step through applyInputState. getValue only creates
 * an object and sets pending_; the next activate applies the stored states and then connects what
 * runs. Starting one stops the other: stepInputSwitched covers the step input and answerActivate
 * the selection changer. The client and the editor are plain pointers, so release has to run while
 * both still exist.
 */
#include "editors/midi/MMidiInputSwitches.h"

#include <cstring>

#include "devices/core/PMidiEvent.h"
#include "editors/eventframework/MEventViewer.h"
#include "editors/eventframework/MTimeEditController.h"
#include "editors/eventframework/TTimeControl.h"
#include "editors/timeview/PTimeEditController.h"
#include "transport/TTime.h"
#include "transport/values/TTimeValue.h"
#include "editors/midi/PMidiSelectionChanger.h"
#include "editors/midi/PMidiStepInput.h"
#include "foundation/messaging/FMessage.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "framework/GAction.h"
#include "midi/setup/PMidiEditSettings.h"
#include "midi/setup/PMidiSetup.h"
#include "model/MContext.h"
#include "model/MRoot.h"
#include "ui/controls/UValue.h"

namespace lumetra {

MRoot* MMidiInputSwitches::editedRoot() const
{
    MEditContext* context = client_ ? client_->getCurrentContext() : nullptr;
    return context ? context->getRoot() : nullptr;
}

// Without a root the call still goes through, with null in place of the attributes.
void MMidiInputSwitches::applyInputState(MRoot* root, bool enabled, bool includeMoveInsert)
{
    applyMidiEditorLayoutData(PMidiSetup::get(), root ? &root->getAttributes() : nullptr, enabled, includeMoveInsert);
}

bool MMidiInputSwitches::isStepInputRunning() const { return stepInput_ && stepInput_->isActive(); }

bool MMidiInputSwitches::isSelectionChangerRunning() const { return selectionChanger_ && selectionChanger_->isActive(); }

UValue* MMidiInputSwitches::getValue(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "stepInput") == 0) {
        if (!stepInput_) {
            stepInput_ = new PMidiStepInput(client_);
            // The stored state is not applied here, so the object stays as constructed until
            // activate runs.
            pending_ = true;
            applyInputState(editedRoot(), false, true);
        }
        return stepInput_->getValue("active");
    }
    if (std::strcmp(name, "selChanger") == 0) {
        if (!selectionChanger_) {
            selectionChanger_ = new PMidiSelectionChanger(editor_);
            pending_ = true;
        }
        return selectionChanger_->getValue("active");
    }
    return nullptr;
}

void MMidiInputSwitches::activate(bool on)
{
    // Restoring comes before the running checks below, so an object switched on here is connected
    // in the same call. One flag serves both objects: making the second one later has both keys
    // read again. A stored 0 changes nothing, it does not switch a running object off.
    if (pending_) {
        if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
            if (stepInput_ && section->getInt(kStepInputStatusKey) != 0)
                stepInput_->getValue("active")->changeValue(1);
            if (selectionChanger_ && section->getInt(kSelChangerStatusKey) != 0)
                selectionChanger_->getValue("active")->changeValue(1);
        }
        pending_ = false;
    }
    // 0 means nothing runs, 1 step input, 2 selection changer. Step input is asked first, so it
    // alone is connected if both should be active.
    int32_t kind = 0;
    if (isStepInputRunning()) {
        stepInput_->connect(on);
        kind = 1;
    } else if (isSelectionChangerRunning()) {
        selectionChanger_->connect(on, on && client_ ? client_->getCurrentContext() : nullptr);
        kind = 2;
    }
    // Becoming active writes the values even when nothing runs, which disables them; becoming
    // inactive writes them only if something ran. The move-insert part is included only for step
    // input.
    if (on)
        applyInputState(editedRoot(), kind > 0, kind == 1);
    else if (kind > 0)
        applyInputState(editedRoot(), false, kind == 1);
}

// An object that was never made leaves its key alone, so the state stored earlier survives a
// session in which the skin did not ask for it.
void MMidiInputSwitches::storeStates() const
{
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
        if (stepInput_)
            section->setInt(kStepInputStatusKey, stepInput_->isActive() ? 1 : 0);
        if (selectionChanger_)
            section->setInt(kSelChangerStatusKey, selectionChanger_->isActive() ? 1 : 0);
    }
}

int32_t MMidiInputSwitches::answerAction(FMessage* message)
{
    CmObject* object = message ? message->getObject("Action") : nullptr;
    if (!object || !object->isA("GAction"))
        return 0;
    auto* action = static_cast<GAction*>(object);
    // Navigation goes to the step input only while it runs; otherwise the action falls through to
    // the name tests and ends as not handled.
    if (action->getCategory().compare("Navigate") == 0 && isStepInputRunning())
        return stepInput_->answer(message) != 0 ? 1 : 0;
    const auto toggle = [](UValue* active) {
        active->changeValue(active->getValue() != 0 ? 0 : 1);
        return 1;
    };
    if (action->getName().compare("Toggle MIDI Input") == 0)
        return selectionChanger_ ? toggle(selectionChanger_->getValue("active")) : -1;
    if (action->getName().compare("Toggle Step Input") == 0)
        return stepInput_ ? toggle(stepInput_->getValue("active")) : -1;
    return 0;
}

int32_t MMidiInputSwitches::answerActivate(FMessage* message, bool activeUnit)
{
    if (!activeUnit || !selectionChanger_ || !message)
        return 0;
    const bool on = message->getInt("Status") > 0;
    if (on) {
        // The step input is switched off directly and the client is then told by hand, before the
        // selection changer starts with the client's current context.
        if (isStepInputRunning()) {
            stepInput_->setActive(false);
            if (client_)
                client_->stepInputActivated(false);
        }
        selectionChanger_->setActive(true, client_ ? client_->getCurrentContext() : nullptr);
    } else {
        selectionChanger_->setActive(false, nullptr);
    }
    applyInputState(editedRoot(), on, false);
    return 1;
}

// The active editor answers 1 even when there is no usable event, selection changer or viewer;
// only the selection is then left as it is.
int32_t MMidiInputSwitches::answerNoteOn(FMessage* message, bool activeUnit, MEventViewer* viewer)
{
    if (!activeUnit || !message)
        return 0;
    auto* event = dynamic_cast<PMidiEvent*>(message->getObject("PMidiEvent"));
    if (event && selectionChanger_ && viewer)
        selectionChanger_->applyNoteOn(viewer, event, client_ ? client_->getCurrentContext() : nullptr);
    return 1;
}

// The input values are written after the selection changer has stopped, so the step input's state
// is the one that remains.
void MMidiInputSwitches::stepInputSwitched(bool on)
{
    if (on)
        stopSelectionChanger();
    applyInputState(editedRoot(), on, true);
}

void MMidiInputSwitches::stopSelectionChanger()
{
    if (isSelectionChangerRunning())
        selectionChanger_->setActive(false, nullptr);
}

void MMidiInputSwitches::showStepInputMode(CmObject* window, CmObject* viewer, TTimeControl* display, bool stepInput)
{
    auto* editor = dynamic_cast<MTimeEditController*>(window);
    if (editor)
        editor->setStepInputMode(stepInput, viewer);
    // The editor's mode has been set by now, so a window without a position display still
    // switches.
    if (!display || !editor)
        return;
    if (stepInput) {
        display->setValue(editor->getInsertPositionValue());
        display->setEnabled(true);
    } else if (UValue* mouseTime = editor->getValue("mouseTimeValue")) {
        // If the editor offers no mouse time, the display keeps its former value and enabled
        // state.
        display->setValue(mouseTime);
        display->setEnabled(false);
    }
}

// The time is written only when true is returned.
bool MMidiInputSwitches::getStepPosition(CmObject* window, TTime& time)
{
    auto* editor = dynamic_cast<PTimeEditController*>(window);
    if (!editor || !editor->getInsertPositionValue())
        return false;
    time = editor->getInsertPosition();
    return true;
}

void MMidiInputSwitches::setStepPosition(CmObject* window, const TTime& time)
{
    if (auto* editor = dynamic_cast<PTimeEditController*>(window); editor && editor->getInsertPositionValue())
        editor->limitToRange(time);
}

// Each object loses its pointer back to the editor before its reference is dropped, because
// someone else may still hold it. The members are set to null, so the destructor finds nothing
// left to do after an explicit call.
void MMidiInputSwitches::release()
{
    stopSelectionChanger();
    if (selectionChanger_) {
        selectionChanger_->clearEditor();
        selectionChanger_->release();
        selectionChanger_ = nullptr;
    }
    if (stepInput_) {
        stepInput_->clearClient();
        stepInput_->release();
        stepInput_ = nullptr;
    }
}

} // namespace lumetra
