#pragma once

#include <cstdint>

#include "ui/skin/UColorSetupController.h"

namespace lumetra {

// The colour menus' set-up dialog: the colour set editor with an "asDefault" control that
// keeps the colours shown as the default event colours of new projects ("Event Colors" in
// the settings section "PColorController"). It answers the editor's class name.
class PColorSetupController : public UColorSetupController {
public:
    static constexpr int32_t kAsDefaultTag = 45223;

    using UColorSetupController::UColorSetupController;
    ~PColorSetupController() override;
    // A controller for the same basic set and set to edit (each retained again), under the
    // same description name, with a working set of its own; no dialog runs for it, and its
    // "asDefault" value is made on its first use, owned by the copy.
    CmObject* clone() const override;

    // "asDefault": a plain value owned by the dialog, made once; others as the editor's.
    UValue* getValue(const char* name) override;
    // A change of "asDefault" stores the colours; anything else goes to the editor.
    void update(CmObject* sender, int32_t hint) override;

private:
    UValue* asDefault_ = nullptr;
};

} // namespace lumetra
