// The preferences of the audio functions and the start-up hook that makes them.
#include "audio/editing/functions/MAudioEventOperations.h"
#include "audio/editing/functions/MTimeStretchToolPreferences.h"

#include "foundation/text/UTranslator.h"
#include "framework/GPreference.h"
#include "framework/preferences/GPreferenceManager.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

UStringListValue* gSharedClipsMode = nullptr; // one reference, kept until the program ends
// Null until initAudioEditMethods has registered the preference, and again after a reset.
UValue* gDrumModeForCloseGaps = nullptr;

} // namespace

// Before registration the answer is 0, which is also the default set at start-up.
int32_t getSharedClipsMode() { return gSharedClipsMode ? gSharedClipsMode->getValue() : 0; }

// Ignored while no preference is registered; the mode isn't remembered for later.
void setSharedClipsMode(int32_t mode)
{
    if (gSharedClipsMode)
        gSharedClipsMode->setValue(mode);
}

// Returned without an added reference and possibly null; a caller that keeps it longer must retain
// it.
UStringListValue* sharedClipsModeValue() { return gSharedClipsMode; }
UValue* drumModeForCloseGapsValue() { return gDrumModeForCloseGaps; }

// Having no preference manager also gives true: start-up goes on, and the getters fall back to
// their unset answers.
bool initAudioEditMethods()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return true;
    auto* modes = new UStringListValue;
    // The order fixes the numbers getSharedClipsMode returns: 0 opens the dialog, 1 assumes new
    // versions, 2 skips. Reordering the texts would change what callers do.
    for (const char* text : {"Open Options Dialog", "Assume New Versions", "Assume Skipping"})
        modes->appendString(tr(text));
    modes->setValue(0);
    // Held here too: the handlers read it after the preference tree is gone.
    modes->retain();
    auto* shared = new GPreferenceValue(2, tr("On Processing Shared Clips"), modes);
    shared->setKey("Audio", "New Version Mode");
    shared->setDescription("Func");
    const char* audioPage[] = {tr("Audio"), nullptr};
    if (manager->addPreference(shared, audioPage, nullptr)) {
        // On a repeated call the earlier value's reference is given up before the new one takes
        // its place.
        if (gSharedClipsMode)
            gSharedClipsMode->release();
        gSharedClipsMode = modes;
    } else {
        // The extra reference was meant for the global; since that keeps its old value, the
        // reference is dropped.
        modes->release();
    }

    auto* drum = new UValue;
    drum->setValue(1);
    // As with the modes, this reference belongs to the global and is either stored or released
    // below.
    drum->retain();
    auto* drumMode = new GPreferenceValue(0, tr("Always use Drummode for Close Gaps"), drum);
    drumMode->setKey("Time Strech Tool", "DrummodeForCloseGaps");
    // The page path runs from outer to inner page and ends with null; this one sits under the
    // "Audio" page.
    const char* stretchPage[] = {tr("Audio"), tr("Time Stretch Tool"), nullptr};
    if (manager->addPreference(drumMode, stretchPage, nullptr)) {
        if (gDrumModeForCloseGaps)
            gDrumModeForCloseGaps->release();
        gDrumModeForCloseGaps = drum;
    } else {
        drum->release();
    }
    registerTimeStretchToolPreferences(manager);
    return true;
}

// Gives back both held references and nulls the pointers, so a later initAudioEditMethods won't
// release them twice. The two processing handlers are cleared as well, and a test that needs them
// must set them again.
void resetAudioFunctionsForTesting()
{
    if (gSharedClipsMode)
        gSharedClipsMode->release();
    gSharedClipsMode = nullptr;
    if (gDrumModeForCloseGaps)
        gDrumModeForCloseGaps->release();
    gDrumModeForCloseGaps = nullptr;
    setProcessSelectedAudio(nullptr);
    setProcessClipRange(nullptr);
}

} // namespace lumetra
