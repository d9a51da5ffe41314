#pragma once
// The settings record of one MIDI editor window: which properties incoming MIDI may edit,
// move/insert, the velocity of inserted notes, the length snap, edit feedback and the
// colour mode. It lives in the window layout's attribute list under 'MiEd', so it comes
// back with the layout.

#include "foundation/object/FShared.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FAttributeList;
class PLengthSnapValue;
class PMidiSetup;
class UIntValue;
class UStringListValue;
class UValue;

class PMidiEditSettings : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiEditSettings, FShared)
public:
    static constexpr uint32_t kLayoutId = 0x4D694564; // 'MiEd'
    static constexpr int32_t kVersion = 2;
    // Stored lists beyond this are refused.
    static constexpr int32_t kMaxListCount = 4096;

    PMidiEditSettings();
    PMidiEditSettings(const PMidiEditSettings&) = delete;
    PMidiEditSettings& operator=(const PMidiEditSettings&) = delete;
    ~PMidiEditSettings() override;

    // Bound by these names in the editors.
    UValue* getPitchFilter() const { return pitchFilter_; }          // "pitchFilter"
    UValue* getOnVelocityFilter() const { return onVelocityFilter_; } // "onVeloFilter"
    UValue* getOffVelocityFilter() const { return offVelocityFilter_; } // "offVeloFilter"
    UValue* getMoveInsert() const { return moveInsert_; }            // "moveInsert"
    UIntValue* getInsertVelocity() const { return insertVelocity_; } // "insertVelocity"
    PLengthSnapValue* getLengthSnap() const { return lengthSnap_; }  // "lengthSnap"
    UValue* getEditFeedback() const { return editFeedback_; }        // "editFeedback"
    UStringListValue* getColorMode() const { return colorMode_; }
    // The value an editor binds by one of the names above; none for other names.
    UValue* findValue(const char* name) const;
    // Further settings: archived objects the record owns one reference to each.
    const std::vector<CmObject*>& getList() const { return list_; }
    void addToList(CmObject* object);

    // int32 version 2, eight int32 values, then the list.
    bool write(FArchive& archive) override;
    // Version 1 and up: the eight values; 2 and up: the list. A damaged record changes
    // nothing.
    bool read(FArchive& archive) override;

private:
    void clearList();

    UValue* pitchFilter_;
    UValue* onVelocityFilter_;
    UValue* offVelocityFilter_;
    UValue* moveInsert_;
    UIntValue* insertVelocity_;
    PLengthSnapValue* lengthSnap_;
    UValue* editFeedback_;
    UStringListValue* colorMode_;
    std::vector<CmObject*> list_;
};

// The window layout's record (its attribute list's 'MiEd'), made with the defaults and
// kept there on first access; none without a layout.
PMidiEditSettings* getMidiEditorLayoutData(PMidiSetup& setup, FAttributeList* layout);
// Enables or disables the pitch and velocity filters of the layout's record, and
// move/insert as well when asked.
void applyMidiEditorLayoutData(PMidiSetup& setup, FAttributeList* layout, bool enabled, bool includeMoveInsert);

void registerMidiEditSettingsClasses();

} // namespace lumetra
