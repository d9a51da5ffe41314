#pragma once
// The setup view of a MIDI device: one port choice for its input 0 and one for its
// output 0. While the user chooses, only two placeholder ports ("Fake", never registered,
// so no menu lists them) are connected; "Apply" stores the choice in the device's settings
// section and re-wires the device from there. Each choice opens on the port the settings
// name, not on the device's live connection.
//
// The view holds the two port menus, their port values (owner the view, tags 1000 and
// 1001) and the rectangles the menus take.

#include <cstdint>

#include "ui/draw/UGeometry.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PDevice;
class PMidiDevice;
class PMidiInput;
class PMidiOutput;
class PPort;
class PPortValue;

class PMidiSetupView : public UView {
    LUMETRA_DECLARE_CLASS(PMidiSetupView, UView)
public:
    static constexpr int32_t kInputTag = 1000;
    static constexpr int32_t kOutputTag = 1001;
    // How the menus are made: style, title width, and the device kinds they leave out
    // (MIDI parameter devices and drum maps).
    static constexpr int32_t kMenuStyle = 8193;
    static constexpr int32_t kTitleWidth = 150;
    static constexpr int32_t kMenuFilter = 12;

    // Without a device (made by class name): no choices, "Apply" not handled.
    PMidiSetupView();
    // The device is not retained: the dialog that shows the view outlives neither.
    explicit PMidiSetupView(PDevice* device);
    ~PMidiSetupView() override;

    PDevice* getDevice() const { return device_; }
    PMidiInput* getPlaceholderInput() const { return placeholderInput_; }
    PMidiOutput* getPlaceholderOutput() const { return placeholderOutput_; }
    // Null when the device has no input 0 (output 0).
    PPortValue* getInputValue() const { return inputValue_; }
    PPortValue* getOutputValue() const { return outputValue_; }
    // Where the menus go; empty for a menu the view does not have.
    const URect& getInputMenuRect() const { return inputRect_; }
    const URect& getOutputMenuRect() const { return outputRect_; }
    static const char* getInputMenuTitle();
    static const char* getOutputMenuTitle();

    // A choice of one of the menus (its port value, tag 1000 or 1001): the placeholder
    // port follows it.
    void update(CmObject* sender, int32_t hint) override;
    using UView::update;
    // "Apply": the choices go to the device's settings section, then the device resets.
    bool handleMessage(FMessage* message) override;

private:
    void build();
    void follow(PPortValue* value, PPort* placeholder);

    PDevice* device_ = nullptr;
    PMidiOutput* placeholderOutput_ = nullptr; // owned
    PMidiInput* placeholderInput_ = nullptr;   // owned
    PPortValue* outputValue_ = nullptr;        // owned
    PPortValue* inputValue_ = nullptr;         // owned
    URect inputRect_;
    URect outputRect_;
};

void registerMidiSetupViewClasses();

} // namespace lumetra
