/*
 * Builds a note's text from its sound's name and its note name, and signals a change when another
 * map is set, since the same pitch may then read differently.
 */
#include "editors/midi/PDrumNoteValue.h"

#include "foundation/object/FClass.h"
#include "foundation/text/CmStr.h"
#include "midi/setup/PDrumMap.h"

#include <string>

namespace lumetra {

void PDrumNoteValue::setDrumMap(PDrumMap* map)
{
    if (map == map_)
        return;
    map_ = map;
    changed(kHintChanged);
}

void PDrumNoteValue::getString(CmStr& text) const
{
    const PDrumMapEntry* sound = map_ ? map_->getSoundForNote(getValue(), PDrumMap::kModePitch) : nullptr;
    CmStr note;
    textFor(getValue(), note);
    // A std::string must never be built from a null pointer, so missing names become empty text.
    std::string shown = sound && sound->name.text() ? sound->name.text() : "";
    shown += " (";
    shown += note.text() ? note.text() : "";
    shown += ")";
    text = shown.c_str();
}

void registerDrumNoteValueClasses()
{
    registerClass<PDrumNoteValue>(PMidiNoteValue::classRecord(), &createDefaultInstance<PDrumNoteValue>);
}

} // namespace lumetra
