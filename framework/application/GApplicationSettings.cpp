// The application's own settings (section "GApplication"), its start-up hook and the
// preference entries that edit them and a few process-wide toolkit settings.

#include "framework/application/GApplication.h"

#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/UTranslator.h"
#include "framework/GActionProcessor.h"
#include "framework/GCommandManager.h"
#include "framework/GPreference.h"
#include "framework/application/GMaxUndoValue.h"
#include "framework/application/GRecentDocumentPaths.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/files/UFileSelector.h"
#include "ui/controls/UControlModes.h"
#include "ui/controls/UValue.h"
#include "ui/windows/UController.h"

namespace lumetra {

namespace {

// The position of a text is the value that syncPreference hands on unchanged, so the order passed
// in must follow the mode or enumerator numbers. In the start-up list, "Show Open Dialog" stands
// at index 3, which is kShowOpenDialog. The texts are translated here, so callers pass plain
// English.
UStringListValue* listOf(std::initializer_list<const char*> english)
{
    auto* value = new UStringListValue();
    for (const char* text : english)
        value->appendString(tr(text));
    return value;
}

} // namespace

// Runs without an application object: it touches only the command table, the default pool and the
// recent paths.
bool GApplication::registerDefaults()
{
    registerGenericKeyTable();
    // The recent list is stored as an object, so the class of its paths is allowed before the list
    // is registered.
    FDefaultPool::allowObjectClass("FNPath");
    FDefaultPool::addAutoSaver(&GRecentDocumentPaths::instance(), 0, 0, nullptr);
    if (FDefaults* section = FDefaultPool::getSection(kSection, 0, true)) {
        section->initInt("Auto Save State", 0);
        section->initInt("Auto Save Interval", kDefaultAutoSaveInterval);
        section->initInt("Startup Action", kDoNothing);
    }
    // True even without a section; only the three defaults are skipped then.
    return true;
}

// Copies the live values out of the application. Once the application is gone nothing is written,
// and the stored values stay as they are. The interval is stored in milliseconds, though its
// preference entry shows minutes.
void GApplication::saveSettings()
{
    GApplication* application = instance();
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (!application || !section)
        return;
    section->setInt("Auto Save State", application->isAutoSave() ? 1 : 0);
    section->setInt("Auto Save Interval", application->getAutoSaveInterval());
    section->setInt("Startup Action", application->getStartupAction());
}

// Each bit adds its entry on its own, except that the file-extension entry comes with any of
// several bits. Without a preference manager nothing is added.
void GApplication::addPreferences(uint32_t flags)
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return;
    // No length goes with a folder path, so the closing null has to stay.
    const char* const controls[] = {tr("User Interface"), tr("Controls"), nullptr};
    const char* const userInterface[] = {tr("User Interface"), nullptr};
    const char* const editing[] = {tr("Editing"), nullptr};

    // Kind 0 entries pass no value object, kind 2 a string list and kind 3 a number. The result is
    // null when the manager refuses the entry, so callers test it before touching the entry.
    auto add = [&](int32_t kind, const char* name, int32_t tag, UValue* value, const char* const* folder,
                   const char* sortKey) {
        auto* preference = new GPreferenceValue(kind, tr(name), &GApplication::syncPreference, tag, value);
        return manager->addPreference(preference, folder, sortKey) ? preference : nullptr;
    };
    // Passes null through, so it can wrap add directly. The key stays untranslated, unlike the
    // entry's name, so stored settings do not depend on the language.
    auto keyed = [](GPreferenceValue* preference, const char* key) {
        if (preference)
            preference->setKey(kSection, key);
        return preference;
    };

    if (flags & kPrefKnobMode)
        keyed(add(2, "Knob Mode", kTagKnobMode, listOf({"Circular", "Relative Circular", "Linear"}), controls,
                  "z Controls"),
              "Knob Mode");
    if (flags & kPrefSliderMode)
        keyed(add(2, "Slider Mode", kTagSliderMode, listOf({"Jump", "Touch", "Ramp"}), controls, "z Controls"),
              "Slider Mode");
    if (flags & kPrefShowTips)
        keyed(add(0, "Show Tips", kTagShowTips, nullptr, userInterface, nullptr), "Show Tips");
    if (flags & kPrefDragDelay) {
        // Adding the entry also resets the controller's delay to 200, inside the entry's range of
        // 0 to 500.
        if (UController* controller = UController::getController())
            controller->setDragDelay(200);
        if (GPreferenceValue* delay = keyed(add(3, "Drag Delay", kTagDragDelay, new UIntValue(0, 500), editing, nullptr),
                                            "Drag Delay"))
            delay->setUnit("ms");
    }
    // Tests a group of bits: flags of 32 add both "Drag Delay" and this entry, while flags of 15
    // add neither.
    if (flags & kPrefFileExtensionAny)
        keyed(add(0, "Use File Extension in File Dialog", kTagFileExtension, nullptr, userInterface, nullptr),
              "FileSelector Extension");
    if (flags & kPrefMaximumUndo)
        keyed(add(3, "Maximum Undo", kTagMaximumUndo, new GMaxUndoValue(), userInterface, nullptr), "Maximum Undo");
    if (flags & kPrefAutoSave) {
        // The auto-save and start-up entries get no setKey call, because saveSettings writes their
        // values from the application.
        if (GPreferenceValue* on = add(0, "Auto Save", kTagAutoSave, nullptr, userInterface, "autoSave"))
            on->setTitle("GApplication - AutosaveOnOff");
        if (GPreferenceValue* interval =
                add(3, "Auto Save Interval", kTagAutoSaveInterval, new UIntValue(1, 60), userInterface, "autoSave")) {
            interval->setTitle("GApplication - AutosaveInterval");
            interval->setUnit("min");
        }
    }
    if (flags & kPrefStartup)
        if (GPreferenceValue* startup =
                add(2, "On Startup", kTagStartupAction,
                    listOf({"Do Nothing", "Open Last Project", "Open Default Project", "Show Open Dialog",
                            "Show Template Dialog", "Show Open Options Dialog"}),
                    userInterface, nullptr))
            startup->setTitle("GApplication - StartupAction");
}

// One callback serves every entry and tells them apart by tag, so a new entry needs its own tag
// and a case here. Entries backed by the application or the controller leave the value alone while
// that object does not exist.
void GApplication::syncPreference(UValue* value, int32_t direction)
{
    if (!value)
        return;
    const bool fill = direction == 0;
    GApplication* application = instance();
    UController* controller = UController::getController();
    // Matters only when the value is taken; when filling, it is the old content about to be
    // replaced.
    const int32_t current = value->getValue();
    switch (value->getTag()) {
    case kTagShowTips:
        if (fill)
            value->setValue(UController::areToolTipsEnabled() ? 1 : 0);
        else
            UController::setToolTipsEnabled(current != 0);
        break;
    case kTagMaximumUndo:
        if (fill) {
            // The processor's -1 and the top of the value's range stand for each other, so both
            // directions must convert. The top itself can therefore not be set as an ordinary
            // count.
            const int32_t count = GActionProcessorBase::getMaxUndo();
            value->setValue(count == -1 ? value->getMax() : count);
        } else {
            GActionProcessorBase::setMaxUndo(current == value->getMax() ? -1 : current);
        }
        break;
    case kTagAutoSave:
        if (application) {
            if (fill)
                value->setValue(application->isAutoSave() ? 1 : 0);
            else
                application->setAutoSave(current != 0);
        }
        break;
    case kTagAutoSaveInterval:
        if (application) {
            // Minutes in the entry, milliseconds in the application: the default 600000 shows as
            // 10, and 10 goes back as 600000. The division drops part minutes, so 90000 shows as
            // 1.
            if (fill)
                value->setValue(application->getAutoSaveInterval() / 60000);
            else
                application->setAutoSaveInterval(current * 60000);
        }
        break;
    case kTagStartupAction:
        if (application) {
            if (fill)
                value->setValue(application->getStartupAction());
            else
                application->setStartupAction(current);
        }
        break;
    case kTagKnobMode:
        if (fill) {
            value->setValue(UControlModes::getKnobMode());
        } else {
            // The mode is set before the application is told, so an override of knobModeChanged
            // already finds the new one. Without an application the mode still changes.
            UControlModes::setKnobMode(int16_t(current));
            if (application)
                application->knobModeChanged(current);
        }
        break;
    case kTagDragDelay:
        if (controller) {
            if (fill)
                value->setValue(controller->getDragDelay());
            else
                controller->setDragDelay(current);
        }
        break;
    case kTagSliderMode:
        if (fill)
            value->setValue(UControlModes::getSliderMode());
        else
            UControlModes::setSliderMode(int16_t(current));
        break;
    case kTagFileExtension:
        if (fill)
            value->setValue(UFileSelector::getHideFileExtension());
        else
            UFileSelector::setHideFileExtension(int16_t(current));
        break;
    default:
        break;
    }
}

} // namespace lumetra
