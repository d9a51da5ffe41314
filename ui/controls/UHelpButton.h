#pragma once
// A push button that opens an online help topic: its own key, or its window's when it has
// none. Attached to a window with a key, it gives the window that key, so that F1 there
// shows the same topic.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "ui/controls/UTextButton.h"
#include "ui/controls/UTextSwitch.h"

namespace lumetra {

class UHelpButton : public UTextButton {
    LUMETRA_DECLARE_CLASS(UHelpButton, UTextButton)
public:
    UHelpButton() = default;
    // A null or empty title is the translated "Help". The button hears its own presses.
    UHelpButton(const URect& frame, int32_t tag, const char* title, const char* topic);
    const CmStr& getTopic() const { return topic_; }
    const CmStr& getHelpKey() const { return topic_; }
    // The window's key becomes the same, also when it is empty.
    void setHelpKey(const char* key);

    // A press shows the button's topic, else its window's.
    void update(CmObject* sender, int32_t hint) override;
    void onAttached(UView* parent) override;

private:
    CmStr topic_;
};

// A switch that opens its help topic when switched on; attached to a window, it gives the
// window its key, also an empty one. Made through the class registry.
class UHelpSwitch : public UTextSwitch {
    LUMETRA_DECLARE_CLASS(UHelpSwitch, UTextSwitch)
public:
    UHelpSwitch() = default;
    const CmStr& getHelpKey() const { return topic_; }
    void setHelpKey(const char* key) { topic_ = key ? key : ""; }
    void update(CmObject* sender, int32_t hint) override;
    void onAttached(UView* parent) override;

private:
    CmStr topic_;
};

// Registers the classes and the help button as the scheme's control kind 1.
void registerHelpButtonClasses();

} // namespace lumetra
