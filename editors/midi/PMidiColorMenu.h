#pragma once
// The colour mode of the MIDI editors (by velocity, pitch, channel or part) and the colour in
// which an editor draws a MIDI event. One exists per MIDI edit controller: it hands out the
// skin value "midiColor" (the modes and "Setup..."), opens the colour set of the mode for
// editing, redraws the editor when the project's mode changes, and colours events.

#include "foundation/object/FShared.h"
#include "ui/controls/UDescriptionClient.h"
#include "ui/draw/UColor.h"

#include <cstdint>

namespace lumetra {

class FMessage;
class MEditContext;
class MEditUnitController;
class MEvent;
class UMenu;
class UMenuValue;
class UStringListValue;

class PMidiColorMenu : public FShared, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PMidiColorMenu, FShared)
public:
    enum ColorMode : int32_t { kVelocity = 0, kPitch = 1, kChannel = 2, kPart = 3 };
    // The colour sets of the MIDI setup.
    static constexpr int32_t kChannelColors = 1;
    static constexpr int32_t kPitchColors = 2;
    static constexpr int32_t kVelocityColors = 3;
    // Menu tags: "Setup...", then one per mode; the handler takes the whole range.
    static constexpr int32_t kSetupTag = 1003;
    static constexpr int32_t kFirstModeTag = 1004;
    static constexpr int32_t kLastTag = 1202;
    static constexpr uint32_t kDialogStyle = 0x2000;
    static constexpr const char* kOpenColorSelector = "Open ColorSelector";
    static constexpr const char* kDialogName = "MidiColorDialog";

    // Follows the colour-mode value of the controller's project (none without a project).
    explicit PMidiColorMenu(MEditUnitController* editController);
    // Over a colour-mode value directly, without an editor to redraw.
    explicit PMidiColorMenu(UStringListValue* colorMode);
    PMidiColorMenu(const PMidiColorMenu&) = delete;
    ~PMidiColorMenu() override;
    CmObject* clone() const override { return nullptr; }

    // "midiColor": the menu value, built on the first request; none for other names.
    UValue* getValue(const char* name) override;
    CmObject* getObject() override { return this; }
    void retain() override { FShared::retain(); }
    void release() override { FShared::release(); }

    // The colour-mode value's number; -1 without one.
    int32_t getColorMode() const;
    UStringListValue* getColorModeValue() const { return colorMode_; }
    UMenuValue* getMenuValue() const { return menuValue_; }

    // A change of the mode moves the menu's check mark and redraws the editor.
    void update(CmObject* sender, int32_t hint) override;
    // "Open ColorSelector", and the menu's choices (1002 with "Tag" 1003..1202).
    bool handleMessage(FMessage* message) override;
    // The colour-set dialog of the current mode: 1 when it ran, -1 for a mode without a set.
    int32_t openColorSelector();

    // The colour of a MIDI event by the current mode; maxValue is the largest value the
    // editor shows (127 for velocities). Allocates nothing.
    UColor getEventColor(MEvent* event, MEditContext* context, int32_t maxValue) const;
    // The colour set number that a mode uses for an event (0 for none).
    static int32_t colorSetFor(int32_t mode, bool isNote);

private:
    UMenu* buildMenu();
    void follow(UStringListValue* colorMode);

    MEditUnitController* editController_ = nullptr;
    UMenuValue* menuValue_ = nullptr;
    UStringListValue* colorMode_ = nullptr;
};

} // namespace lumetra
