#pragma once
// "Transformer": a logical preset applied to every event that passes a MIDI effect slot.
// The preset's conditions decide whether an event matches, its function what happens to a
// match: 0 drops it, 1 changes it by the actions, 2 sends it unchanged and then changed, 3
// changes it and drops every event that does not match; 4 to 6 let everything pass.
//
// The preset is edited on the main thread (in the logical editor's window); the thread that
// plays reads a published, immutable copy of it, swapped whole after each edit. While the
// preset is busy or its brackets do not balance, no copy is published and every event but
// those marked to pass over is dropped.

#include "midi/effects/PMidiEffectBase.h"
#include "midi/logical/LeLivePublication.h"

#include <cstdint>

namespace lumetra {

class logicalPreset;

class PTransformEffect : public PMidiEffectBase {
    LUMETRA_DECLARE_CLASS(PTransformEffect, PMidiEffectBase)
public:
    // The slots' menus offer it under this name.
    static constexpr const char* kMenuName = "Transformer";
    // Events of the file player (and of sources that carry its mark) pass unchanged.
    static constexpr uint16_t kPassOverFlag = 0x40;
    // The member of the attribute form that holds the preset.
    static constexpr const char* kPresetMember = "Logical Preset";

    PTransformEffect();
    ~PTransformEffect() override;

    logicalPreset* getPreset() const { return preset_; }
    // Publishes the preset as it stands (none while it is busy or unbalanced); the preset's
    // own change notices call it, so does a caller that edits its lists directly.
    void publish();
    bool isPublished() const { return published_.peek() != nullptr; }

    bool processEvent(PEvent* event) override;
    bool hasInspector() const override { return true; }
    bool hasEditor() const override { return false; }
    // Mode 1: the logical editor's window over the preset, titled "Transformer <title>"
    // (the open one to the front); any other mode answers none.
    UView* openEditor(int32_t mode, const char* title) override;
    bool closeEditors() override;
    void update(CmObject* sender, int32_t hint) override;

    // The base's fields, then the preset's stored form.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // How the window layer opens and closes the effect's window.
    using EditorOpener = void (*)(PTransformEffect& effect, const char* title);
    using EditorCloser = void (*)(PTransformEffect& effect);
    static void setEditorHooks(EditorOpener opener, EditorCloser closer);

    // The class, and its entry in the slots' menus.
    static void install();

private:
    struct Live {
        logicalPreset* preset = nullptr;
        int32_t function = 1;
        ~Live();
    };
    // The preset's function for one matching event: whether it goes on.
    bool runMatch(const Live& live, PMidiEvent& event);
    void afterRead();

    logicalPreset* preset_ = nullptr;
    LeLivePublication<Live> published_;
};

} // namespace lumetra
