#pragma once
// The mixer's own panels over its output side: the outputs window, one skin-built strip per stereo
// pair of driver outputs (up to four, scrolling sideways when there are four), and the master
// window, which shows the master strip and is exactly its size. The strips translate the skins'
// generic control names into the mixer's numbered values.

#include <cstdint>

#include "ui/controls/UBaseView.h"
#include "ui/controls/UDescriptionClient.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class ULabel;
class ZOVMixerDevice;
class ZOVMultiOutputStrip;

class ZOVOutputWindowStrip : public UBaseView, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(ZOVOutputWindowStrip, UBaseView)
public:
    ZOVOutputWindowStrip() = default;
    // Built from the skin's "MasterOutputStrip" with the strip as client; firstBus is even.
    ZOVOutputWindowStrip(const URect& frame, ZOVMixerDevice* device, int32_t firstBus);
    CmObject* clone() const override { return new ZOVOutputWindowStrip(getFrame(), device_, firstBus_); }

    int32_t getFirstBus() const { return firstBus_; }
    ULabel* getLeftLabel() const { return left_; }
    ULabel* getRightLabel() const { return right_; }
    // The strip of each bus of the pair, where the skin places them (elements
    // "ZOVMultiOutputStrip" with the data "L" and "R"); null where it does not.
    ZOVMultiOutputStrip* getBusStrip(int32_t side) const { return side == 0 ? busL_ : side == 1 ? busR_ : nullptr; }

    // Both bases count through the view.
    void retain() override { UBaseView::retain(); }
    void release() override { UBaseView::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    bool handleMessage(FMessage* message) override { return UBaseView::handleMessage(message); }

private:
    UView* makeBusStrip(UIElement* element);

    ZOVMixerDevice* device_ = nullptr;
    int32_t firstBus_ = 0;
    ULabel* left_ = nullptr;
    ULabel* right_ = nullptr;
    ZOVMultiOutputStrip* busL_ = nullptr;
    ZOVMultiOutputStrip* busR_ = nullptr;
};

class ZOVOutputWindow : public UBaseView {
    LUMETRA_DECLARE_CLASS(ZOVOutputWindow, UBaseView)
public:
    static constexpr uint32_t kWindowStyle = 0x31F3;
    static constexpr int32_t kMostStrips = 4;
    static constexpr int32_t kStripWidth = 120;
    static constexpr int32_t kStripHeight = 300;

    ZOVOutputWindow() : ZOVOutputWindow(nullptr) {}
    explicit ZOVOutputWindow(ZOVMixerDevice* device);
    ~ZOVOutputWindow() override;
    CmObject* clone() const override { return new ZOVOutputWindow(device_); }
    // The one open now (the mixer keeps at most one); null when none.
    static ZOVOutputWindow* getOpen();

    int32_t getStripCount() const;
    ZOVOutputWindowStrip* getStrip(int32_t n) const;
    bool onKeyDown(const UKeyCode&) override { return false; }

private:
    ZOVMixerDevice* device_ = nullptr;
};

class ZOVMasterStrip : public UBaseView, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(ZOVMasterStrip, UBaseView)
public:
    ZOVMasterStrip() = default;
    // Built from the skin's "TrackMixerMasterStrip"; its questions go to the mixer.
    explicit ZOVMasterStrip(ZOVMixerDevice* device);
    CmObject* clone() const override { return new ZOVMasterStrip(device_); }

    // Both bases count through the view.
    void retain() override { UBaseView::retain(); }
    void release() override { UBaseView::release(); }
    CmObject* getObject() override { return this; }
    UValue* getValue(const char* name) override;
    bool testCondition(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    bool handleMessage(FMessage* message) override { return UBaseView::handleMessage(message); }

private:
    ZOVMixerDevice* device_ = nullptr;
};

class ZOVMasterWindow : public UBaseView {
    LUMETRA_DECLARE_CLASS(ZOVMasterWindow, UBaseView)
public:
    static constexpr uint32_t kWindowStyle = 0x21F3;

    ZOVMasterWindow() : ZOVMasterWindow(nullptr) {}
    explicit ZOVMasterWindow(ZOVMixerDevice* device);
    ~ZOVMasterWindow() override;
    CmObject* clone() const override { return new ZOVMasterWindow(device_); }
    static ZOVMasterWindow* getOpen();

    // The strip again (the old one released); the window's size is fixed to it.
    void buildStrip();
    ZOVMasterStrip* getStrip() const { return strip_; }
    // "UpdateView" rebuilds the strip and still answers not handled.
    bool handleMessage(FMessage* message) override;
    bool onKeyDown(const UKeyCode&) override { return false; }

private:
    ZOVMixerDevice* device_ = nullptr;
    ZOVMasterStrip* strip_ = nullptr;
};

// Strips for skins that show each output bus on its own: a bus's fader and meters
// (ZOVMultiOutputStrip, built from the skin's "ZOVMultiOutputStrip"; the outputs window's strips
// hold one for each bus of their pair), its meters alone (ZOVSmallOutputMultiVu) and a labelled
// fader frame (ZOVSmallOutputMultiFader). Names they do not know are the mixer's.
class ZOVMultiOutputStrip : public UBaseView, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(ZOVMultiOutputStrip, UBaseView)
public:
    static constexpr const char* kTemplate = "ZOVMultiOutputStrip";

    ZOVMultiOutputStrip() = default;
    // Built from kTemplate with the strip as client, at the frame's place.
    ZOVMultiOutputStrip(const URect& frame, ZOVMixerDevice* device, const char* label, int32_t bus, bool firstStrip);
    CmObject* clone() const override
    {
        return new ZOVMultiOutputStrip(getFrame(), device_, label_.text(), bus_, firstStrip_);
    }

    void retain() override { UBaseView::retain(); }
    void release() override { UBaseView::release(); }
    CmObject* getObject() override { return this; }
    bool handleMessage(FMessage* message) override { return UBaseView::handleMessage(message); }
    UValue* getValue(const char* name) override;
    // "stripL" for the first strip; other conditions are the mixer's.
    bool testCondition(const char* name) override;
    // "label": the strip's label text.
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    int32_t getBus() const { return bus_; }
    const CmStr& getLabel() const { return label_; }

protected:
    struct Unbuilt {};
    // The values only, no template built.
    ZOVMultiOutputStrip(Unbuilt, const URect& frame, ZOVMixerDevice* device, const char* label, int32_t bus,
                        bool firstStrip);
    void build(const char* templateName);

    ZOVMixerDevice* device_ = nullptr;
    CmStr label_;
    int32_t bus_ = 0;
    bool firstStrip_ = false;
};

class ZOVSmallOutputMultiVu : public ZOVMultiOutputStrip {
    LUMETRA_DECLARE_CLASS(ZOVSmallOutputMultiVu, ZOVMultiOutputStrip)
public:
    ZOVSmallOutputMultiVu() = default;
    // The values only: no skin places it.
    ZOVSmallOutputMultiVu(const URect& frame, ZOVMixerDevice* device, const char* label, int32_t bus, bool firstStrip);
    CmObject* clone() const override
    {
        return new ZOVSmallOutputMultiVu(getFrame(), device_, label_.text(), bus_, firstStrip_);
    }
    // Only the meters and the clip.
    UValue* getValue(const char* name) override;
    // "first" is the first-strip flag.
    bool testCondition(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
};

class ZOVSmallOutputMultiFader : public UBaseView {
    LUMETRA_DECLARE_CLASS(ZOVSmallOutputMultiFader, UBaseView)
public:
    ZOVSmallOutputMultiFader() = default;
    ZOVSmallOutputMultiFader(const URect& frame, const char* label)
        : UBaseView(frame, 0, "ZOVSmallOutputMultiFader"), label_(label)
    {
    }
    CmObject* clone() const override { return new ZOVSmallOutputMultiFader(getFrame(), label_.text()); }
    const CmStr& getLabel() const { return label_; }

private:
    CmStr label_;
};

// The classes and the mixer's window hooks for the output (1003) and master (1004) kinds.
void registerZOVOutputWindows();

} // namespace lumetra
