#pragma once
// A note shown by its drum sound: the map's name for the pitch, then the note name in
// parentheses ("Kick (C1)"); without a map or a sound the text starts with " (".

#include "midi/setup/PMidiValues.h"

namespace lumetra {

class PDrumMap;

class PDrumNoteValue : public PMidiNoteValue {
    LUMETRA_DECLARE_CLASS(PDrumNoteValue, PMidiNoteValue)
public:
    // Note 0 without a map. The map is not retained: its editor keeps it while it shows it.
    explicit PDrumNoteValue(PDrumMap* map = nullptr) : map_(map) {}
    CmObject* clone() const override { return nullptr; }

    void setDrumMap(PDrumMap* map);
    PDrumMap* getDrumMap() const { return map_; }
    void getString(CmStr& text) const override;

private:
    PDrumMap* map_;
};

void registerDrumNoteValueClasses();

} // namespace lumetra
