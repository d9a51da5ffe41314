#pragma once
// The strips of the track mixer window. A channel strip shows a menu strip over the
// channel's own narrow or wide strip, can be hidden and keeps its style in the window's
// attribute set; several changes in a row rebuild it once (each change cancels the
// strip's queued messages and posts "Update View"). The control strip holds the
// window-wide switches: style, extended view, display filter, view sets and, through its
// skin layout, the device switches. A MIDI channel's content strip builds a named skin
// layout over the channel.

#include <cstdint>

#include "foundation/text/CmStr.h"
#include "mixer/ui/PChannelView.h"
#include "ui/controls/UOptionMenu.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class FAttributeList;
class PTrackMixerAttributesSet;
class PTrackMixerDevice;
class UPresetListValue;

// The "View Options" menu of a channel strip: the view types, then "Hideable".
class PStripViewMenuValue : public UMenuValue {
public:
    PStripViewMenuValue(UValue* viewType, UValue* hidden);
    ~PStripViewMenuValue() override;
    const char* getClassName() const override { return "UMenuValue"; }
    void prepareMenu() override { buildMenu(); }
    void buildMenu();
    // Passed to the view type.
    void setString(const char* text) override;

private:
    UValue* viewType_; // the strip's
    UValue* hidden_;   // the strip's
};

// The control strip's "View Options" menu: the styles, then the filter bits.
class PMixerViewMenuValue : public UMenuValue {
public:
    explicit PMixerViewMenuValue(UValue* displayFilter);
    ~PMixerViewMenuValue() override;
    const char* getClassName() const override { return "UMenuValue"; }
    void prepareMenu() override { buildMenu(); }
    void buildMenu();

private:
    UValue* filter_; // the control strip's
};

class PTrackMixerChannelStrip : public PChannelStrip {
    LUMETRA_DECLARE_CLASS(PTrackMixerChannelStrip, PChannelStrip)
public:
    static constexpr int32_t kViewTag = 0x76696577;     // 'view'
    static constexpr int32_t kHiddenTag = 0x68696465;   // 'hide'
    static constexpr int32_t kViewMenuTag = 0x76776d6e; // 'vwmn'
    static constexpr int32_t kNarrowView = 4096;
    static constexpr int32_t kWideView = 4097;

    PTrackMixerChannelStrip();
    // The style text ("Wide" when none) gives way to the stored view type.
    PTrackMixerChannelStrip(const char* name, PDeviceNode* channel, PTrackMixerAttributesSet* set, UValue* extended,
                            const char* style);
    ~PTrackMixerChannelStrip() override;
    CmObject* clone() const override { return nullptr; }

    void setChannel(PDeviceNode* channel) override;
    void update(CmObject* sender, int32_t hint) override;
    using PChannelStrip::update;
    // "Update View" rebuilds; "Check View" takes the stored view type.
    bool handleMessage(FMessage* message) override;
    // "ViewType" the view menu, "Hidden" the hidden switch; then the strip's names.
    UValue* getValue(const char* name) override;
    // The channel's strip below the menu strip shows the number too.
    void setIndex(int32_t index) override;

    void buildContents();
    // Cancels what waits for the strip and posts one "Update View".
    void scheduleRebuild();
    UValue* getViewType() const { return viewType_; }
    UValue& getHiddenValue() { return hidden_; }
    PStripViewMenuValue* getViewMenu() const { return viewMenu_; }
    // Rebuilds so far (tests count them).
    int32_t getBuildCount() const { return builds_; }

protected:
    UView* makeChannelView(PDeviceNode*) override { return nullptr; }

private:
    FAttributeList* attributes(bool create);
    void store(uint32_t key, int64_t value);

    PTrackMixerAttributesSet* set_ = nullptr; // the window's
    UValue* viewType_ = nullptr;              // owned
    UValue* extended_ = nullptr;              // retained
    UIntValue hidden_{0, 1};
    PStripViewMenuValue* viewMenu_ = nullptr; // owned
    int32_t builds_ = 0;
};

class PTrackMixerControlStrip : public UBaseView, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PTrackMixerControlStrip, UBaseView)
public:
    static constexpr int32_t kWidth = 82;
    static constexpr int32_t kHeight = 340;
    static constexpr int32_t kStyleTag = 8204;
    static constexpr int32_t kExtendedTag = 8203;
    static constexpr int32_t kFilterTag = 0x64466c74;   // 'dFlt'
    static constexpr int32_t kViewSetsTag = 0x76536574; // 'vSet'
    static constexpr int32_t kStyleButton0 = 1100;
    static constexpr int32_t kFilterSwitch0 = 1200;
    static constexpr int32_t kAddViewSet = 1300;
    static constexpr int32_t kRemoveViewSet = 1301;
    static constexpr int32_t kAllChannels = 0x7fffffff;

    PTrackMixerControlStrip();
    // Extended and preset values are retained; without an extended value the strip keeps
    // its own "Normal"/"Extended" list.
    PTrackMixerControlStrip(PTrackMixerDevice* device, UValue* extended, UPresetListValue* presets);
    ~PTrackMixerControlStrip() override;
    CmObject* clone() const override { return nullptr; }

    void retain() override { UBaseView::retain(); }
    void release() override { UBaseView::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    bool handleMessage(FMessage* message) override;
    void update(CmObject* sender, int32_t hint) override;
    using UBaseView::update;

    void buildContents();
    UValue& getStyleValue() { return style_; }
    UValue& getDisplayFilter() { return displayFilter_; }
    UValue& getFilterSwitch(int32_t bit) { return filterSwitches_[bit]; }
    UValue& getStyleButton(int32_t index) { return styleButtons_[index]; }
    PMixerViewMenuValue* getViewMenu() const { return viewMenu_; }

private:
    void toggleFilterBit(int32_t bit);
    void popUpViewSets();

    PTrackMixerDevice* device_ = nullptr;
    PMixerViewMenuValue* viewMenu_ = nullptr; // owned
    UStringListValue style_;
    UValue* extended_ = nullptr; // retained or own
    UIntValue styleButtons_[8];
    UIntValue displayFilter_{0, kAllChannels};
    UIntValue filterSwitches_[6];
    UIntValue viewSets_{0, 1};
    UPresetListValue* presets_ = nullptr; // retained
};

// A MIDI channel's content strip: the named skin layout over the channel.
class PMidiChannelStrip : public PChannelStrip {
    LUMETRA_DECLARE_CLASS(PMidiChannelStrip, PChannelStrip)
public:
    PMidiChannelStrip() = default;
    PMidiChannelStrip(PDeviceNode* channel, const char* layout);
    CmObject* clone() const override { return nullptr; }
    void setChannel(PDeviceNode* channel) override;
    const CmStr& getLayoutName() const { return layout_; }

protected:
    UView* makeChannelView(PDeviceNode* channel) override;

private:
    CmStr layout_;
};

void registerTrackMixerStripClasses();

} // namespace lumetra
