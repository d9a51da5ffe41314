#pragma once
// The arpeggiator's own floating panel: its skin view in a panel of the panel's background
// colour, found again by its effect. It opens where the effects' windows open, beside the
// channel's settings window: a panel floats over that window, and there it would hide the
// slot switches that close it.

#include "ui/controls/UDialog.h"

#include <cstdint>

namespace lumetra {

class PMidiArpeggiator;

class PArpeggiatorDialog final : public UPanel {
    LUMETRA_DECLARE_CLASS(PArpeggiatorDialog, UPanel)
public:
    static constexpr int32_t kLeft = 700;
    static constexpr int32_t kTop = 420;
    static constexpr uint32_t kStyle = 0x400f2;
    static constexpr int32_t kBackgroundColour = 13;

    PArpeggiatorDialog() = default;
    // Takes over the content's reference; sized by it. A dependent of the effect.
    PArpeggiatorDialog(PMidiArpeggiator* effect, UView* content, const char* name);
    ~PArpeggiatorDialog() override;

    PMidiArpeggiator* getEffect() const { return effect_; }
    // "ModelCompare" holds for its effect.
    bool handleMessage(FMessage* message) override;
    // The effect's changes show through the controls' values.
    void update(CmObject*, int32_t) override {}
    // The slot's edit switch goes off with it.
    void close() override;
    // For the effect that goes: closes without calling back.
    void closeForEffect();

private:
    void leaveEffect();

    PMidiArpeggiator* effect_ = nullptr; // not counted: the effect closes its panel first
};

// Installs the panel as the arpeggiator's editor.
void installArpeggiatorPanel();
void registerArpeggiatorDialogClass();

} // namespace lumetra
