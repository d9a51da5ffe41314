/*
 * Offers the user a choice of default MIDI editor and keeps that choice as an index. The editor
 * registry holds the default in force, while choice_ holds a pending value from createEditor until
 * closeEditor. apply copies the pending value to the registry, and resetToDefault copies the other
 * way. save and load pass the registry's index to and from the settings and leave choice_ alone,
 * so a choice not yet applied is not stored there.
 */
#include "editors/midi/GMidiEditorPreference.h"

#include "editors/midi/MMidiEditorContructor.h"
#include "foundation/object/FClass.h"
#include "foundation/object/FInitializer.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "foundation/text/CmStr.h"
#include "foundation/text/UTranslatedString.h"
#include "foundation/text/UTranslator.h"
#include "framework/preferences/GPreferenceManager.h"
#include "persistence/attributes/FAttributes.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"

namespace lumetra {

namespace {

UTranslatedString gName{"Default Edit Action"};
UTranslatedString gEventDisplay{"Event Display"};
UTranslatedString gMidi{"MIDI"};

} // namespace

GMidiEditorPreference::~GMidiEditorPreference() { closeEditor(); }

bool GMidiEditorPreference::install()
{
    GPreferenceManager* manager = GPreferenceManager::getInstance();
    if (!manager)
        return false;
    // The lookup path ends with the preference's own name, while the path for adding stops at its
    // parent group. Both end in nullptr.
    const char* shown[] = {gEventDisplay.getText(), gMidi.getText(), gName.getText(), nullptr};
    if (manager->getPreference(shown))
        return true;
    const char* path[] = {gEventDisplay.getText(), gMidi.getText(), nullptr};
    return manager->addPreference(new GMidiEditorPreference(gName.getText()), path, nullptr);
}

namespace {

// Each program's preferences offer the choice once there are editors to choose from (the
// editors register once a process, the first program's preferences hear of it from there).
bool installForProgram()
{
    // With fewer than two editors there is nothing to choose, so no preference is added. The
    // result is true either way.
    if (const MMidiEditorContructor* midi = MMidiEditorContructor::get(); midi && midi->getMembers().getCount() >= 2)
        GMidiEditorPreference::install();
    return true;
}

} // namespace

bool GMidiEditorPreference::saveAttributes(FAttributes& attributes)
{
    MMidiEditorContructor* midi = MMidiEditorContructor::get();
    // An open control wins, so its value is saved even before apply. With neither control nor
    // registry the index is -1.
    const int32_t index = choice_ ? choice_->getValue() : (midi ? midi->getDefaultIndex() : -1);
    attributes.setInt(kAttribute, index);
    return true;
}

bool GMidiEditorPreference::loadAttributes(FAttributes& attributes)
{
    int64_t index = 0;
    // Archives without the attribute still load successfully and change nothing.
    if (!attributes.getInt64(kAttribute, index))
        return true;
    // While the control is open the loaded index is only pending, and reaches the registry through
    // apply.
    if (choice_)
        choice_->setValue(int32_t(index));
    else if (MMidiEditorContructor* midi = MMidiEditorContructor::get())
        midi->setDefaultIndex(int32_t(index));
    return true;
}

void GMidiEditorPreference::resetToDefault()
{
    if (MMidiEditorContructor* midi = MMidiEditorContructor::get(); midi && choice_)
        choice_->setValue(midi->getDefaultIndex());
}

void GMidiEditorPreference::apply()
{
    if (MMidiEditorContructor* midi = MMidiEditorContructor::get(); midi && choice_)
        midi->setDefaultIndex(choice_->getValue());
}

CmObject* GMidiEditorPreference::createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    MMidiEditorContructor* midi = MMidiEditorContructor::get();
    if (!choice_) {
        choice_ = new UStringListValue;
        // Row i must stay registry member i, because the list's value is used directly as the
        // editor index. A nameless editor therefore gets an empty row: if member 1 has no name,
        // member 2 is still row 2.
        if (midi)
            for (int32_t i = 0; i < midi->getMembers().getCount(); ++i) {
                const char* name = midi->getName(static_cast<MEditorConstructor*>(midi->getMembers().at(i)));
                choice_->appendString(name && *name ? UTranslator::instance().translate(name) : "");
            }
    }
    // Also runs when an existing list is reused, replacing any unapplied choice.
    if (midi)
        choice_->setValue(midi->getDefaultIndex());
    const char* label = getName().text();
    return new UOptionMenu(URect(left, top, right, bottom), kMenuStyle, choice_, label ? label : "", kLabelWidth);
}

void GMidiEditorPreference::closeEditor()
{
    if (choice_)
        choice_->release();
    // Null lets the destructor call this again after an earlier close, and sends saveAttributes
    // and loadAttributes back to the registry.
    choice_ = nullptr;
}

bool GMidiEditorPreference::getTitle(CmStr& text) const
{
    text = "MIDI Default Editor";
    return true;
}

void GMidiEditorPreference::save()
{
    MMidiEditorContructor* midi = MMidiEditorContructor::get();
    FDefaults* section = FDefaultPool::getSection(kSection, 0, true);
    if (midi && section)
        section->setInt(kKey, midi->getDefaultIndex());
}

void GMidiEditorPreference::load()
{
    MMidiEditorContructor* midi = MMidiEditorContructor::get();
    FDefaults* section = FDefaultPool::getSection(kSection, 0, false);
    int32_t index = 0;
    // If the section or key is absent, the registry keeps its current default.
    if (midi && section && section->lookupInt(kKey, index))
        midi->setDefaultIndex(index);
}

void registerMidiEditorPreferenceClasses()
{
    registerClass<GMidiEditorPreference>(GPreference::classRecord(), &createDefaultInstance<GMidiEditorPreference>);
    // Being a local static, the initializer is constructed only on the first call.
    static FInitializer program(&installForProgram, "GMidiEditorPreference", nullptr, FHookScope::kProgram);
}

} // namespace lumetra
