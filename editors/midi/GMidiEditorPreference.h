#pragma once
// "Default Edit Action": which registered MIDI editor opens a MIDI part. Stored as the
// editor's index under "MIDI"/"Default Editor", and in archives as "EditorIndex".

#include <cstdint>

#include "framework/GPreference.h"

namespace lumetra {

class UStringListValue;

class GMidiEditorPreference : public GPreference {
    LUMETRA_DECLARE_CLASS(GMidiEditorPreference, GPreference)
public:
    static constexpr const char* kSection = "MIDI";
    static constexpr const char* kKey = "Default Editor";
    static constexpr const char* kAttribute = "EditorIndex";
    static constexpr int32_t kMenuStyle = 0x2001;
    static constexpr int32_t kLabelWidth = 160;

    explicit GMidiEditorPreference(const char* name = nullptr) : GPreference(name) {}
    GMidiEditorPreference(const GMidiEditorPreference&) = delete;
    ~GMidiEditorPreference() override;
    CmObject* clone() const override { return nullptr; }

    // Adds one preference under "Event Display"/"MIDI" when the manager exists and has none
    // yet; false without a manager.
    static bool install();

    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // revert: the choice shows the current default again.
    void resetToDefault() override;
    // The chosen editor becomes the default.
    void apply() override;
    // An option menu over the registered editors' names, the default chosen.
    CmObject* createEditor(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void closeEditor() override;
    bool isItem() const override { return true; }
    bool getTitle(CmStr& text) const override;
    void save() override;
    void load() override;

    UStringListValue* getChoice() const { return choice_; }

private:
    UStringListValue* choice_ = nullptr; // while the control exists
};

void registerMidiEditorPreferenceClasses();

} // namespace lumetra
