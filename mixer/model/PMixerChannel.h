#pragma once
// A channel of a mixer device: on top of the track's channel (ports, set number, selection
// switch, solo and mute, channel id) it keeps a display name that may differ from its node
// name, a channel format word, its settings window with the place the window had, and its
// link to a mixer group. A change of a group-linked parameter spreads through the group.

#include "devices/core/PChannel.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class PMixerDevice;
class PMixerGroup;

// The channel's open settings window, as the channel sees it.
class PMixerSettingsWindow {
public:
    // The window closes itself; it calls clearSettingsWindow on the way.
    virtual void closeWindow() = 0;

protected:
    ~PMixerSettingsWindow() = default;
};

struct PWindowPlace {
    int32_t x = 0;
    int32_t y = 0;
};

class PMixerChannel : public PChannel {
    LUMETRA_DECLARE_CLASS(PMixerChannel, PChannel)
public:
    static constexpr int32_t kNameTag = 1024;
    static constexpr int32_t kSelectedTag = 4000;
    static constexpr int32_t kDefaultWindowMode = 2;
    static constexpr int32_t kClosedWindowMode = 4;
    static constexpr uint32_t kGroupLinked = 0x4000;

    // By class name: "Noname", window place (0, 0).
    PMixerChannel();
    // Made by its device: window place (100, 100). The device adds it to its list.
    PMixerChannel(const char* name, PMixerDevice* device, uint32_t format);
    // Leaves its group, closes its settings window.
    ~PMixerChannel() override;

    // The group-linked change: with a group, to its spread (to the members of one class
    // when `className` is given); without one, nothing. `time` passes through.
    virtual void applyToGroup(UValue* value, bool rebase, const char* className, double time);
    virtual void setChannelFormat(uint32_t format) { format_ = format; }
    uint32_t getChannelFormat() const { return format_; }
    // The mode is stored only when it is 1 or more.
    virtual void setWindowPosition(PWindowPlace place, int32_t mode);
    virtual void getWindowPosition(PWindowPlace& place, int32_t& mode) const;
    // A new choice value for a menu of that kind; none here.
    virtual UValue* createChoiceValue(int32_t) { return nullptr; }

    // The display name, which the node name follows as far as its siblings allow.
    const CmStr& getName() const override { return name_.getText(); }
    void setName(const char* text) override;

    // 1024 the name, 4015 and 4016 the automation switches, 4000 the selection; the
    // parameter table for the rest. The value gets this channel as owner with its tag.
    UValue* queryParameterKind5(int32_t tag) override;
    // "name" the name value, as a layout binds it; then the node's names.
    UValue* getParameterTag(const char* name) override;
    // A group-linked value goes to the group first (shift or option rebase the channel
    // within it); then the node's own handling.
    void automateValue(UValue* value, double time) override;
    // What derived channels apply to the engine; nothing here.
    bool applyValueChange(UValue* value, double time) override;
    // A new id marks the device's channel list unsorted.
    void setChannelId(uint32_t id) override;

    // Leaves the old group (which forgets the channel), then joins `group` (none clears).
    int32_t setGroup(PMixerGroup* group);
    PMixerGroup* getGroup() const { return group_; }
    const CmStr& getGroupName() const { return groupName_; }

    void setSettingsWindow(PMixerSettingsWindow* window) { settingsWindow_ = window; }
    PMixerSettingsWindow* getSettingsWindow() const { return settingsWindow_; }
    void clearSettingsWindow() { settingsWindow_ = nullptr; }
    void closeSettingsWindow();

    UStringValue& getNameValue() { return name_; }

private:
    uint32_t format_ = 0;
    PMixerSettingsWindow* settingsWindow_ = nullptr; // not owned
    PWindowPlace windowPlace_;
    int32_t windowMode_ = kDefaultWindowMode;
    PMixerGroup* group_ = nullptr; // not counted; the group list owns it
    CmStr groupName_;
    UStringValue name_;
};

void registerMixerChannelClasses();

} // namespace lumetra
