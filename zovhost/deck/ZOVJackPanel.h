#pragma once
// The JACK driver's own control panel, which the audio system page's "Control Panel" opens
// while JACK is the loaded driver: whether the transport follows JACK's transport, drives
// it, and answers JACK's timebase as master. OK stores the three in the transport's
// settings; following is the timecode source the transport device is told of at once.

#include <cstdint>

#include "ui/controls/UDialog.h"

namespace lumetra {

class UIntValue;

class ZOVJackPanel : public UModalDialog {
    LUMETRA_DECLARE_CLASS(ZOVJackPanel, UModalDialog)
public:
    enum Tag : int32_t {
        kFollowTag = 1100,
        kDriveTag = 1101,
        kTimebaseTag = 1102,
    };
    static constexpr uint32_t kStyle = 8192;
    // The driver whose panel this is.
    static constexpr const char* kDriverName = "JACK";

    // The boxes show the stored settings.
    ZOVJackPanel();
    ~ZOVJackPanel() override;
    CmObject* clone() const override { return nullptr; }

    UIntValue* getValue(int32_t tag) const;
    UView* getControl(int32_t tag) const;
    // Whether OK closed the panel (its settings stored).
    bool accepted() const { return accepted_; }
    using UModalDialog::update;
    // OK (1) stores and closes, Cancel (-1) closes.
    void update(CmObject* sender, int32_t hint) override;

    // Runs the panel modally; 1 when the user accepted it (the engine's opener).
    static int32_t run();

private:
    void store();
    static int32_t slot(int32_t tag) { return tag - kFollowTag; }

    UIntValue* values_[3] = {}; // owned, by tag - 1100
    UView* controls_[3] = {};   // children
    bool done_ = false;
    bool accepted_ = false;
};

// Hands the engine the panel's opener for the JACK driver.
void installJackPanel();

} // namespace lumetra
