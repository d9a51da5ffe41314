#pragma once
// Containers of a mixer channel's views. A PChannelView shows whatever view the channel
// makes for its view type and swaps it when it is given another channel; the mixer window's
// PChannelStrip (type 1000) also answers the skin's questions on its channel's behalf and
// numbers itself through the layout's "indexLabel".

#include <cstdint>

#include "ui/controls/UBaseView.h"
#include "ui/controls/UDescriptionClient.h"

namespace lumetra {

class PDeviceNode;
class ULabel;

class PChannelView : public UBaseView {
    LUMETRA_DECLARE_CLASS(PChannelView, UBaseView)
public:
    static constexpr int32_t kStripType = 1000;

    // By class name: view type -1, no channel.
    PChannelView() = default;
    PChannelView(const URect& frame, int32_t viewType, const char* name);
    ~PChannelView() override;

    // The channel is not counted: the caller keeps it alive and sets null (or another
    // channel) before it goes. A channel that makes no view collapses this to no width.
    virtual void setChannel(PDeviceNode* channel);
    PDeviceNode* getChannel() const { return channel_; }
    int32_t viewType() const { return viewType_; }
    // The channel's view now shown, or null.
    UView* getChannelView() const { return getFirstChild(); }

protected:
    // The view to show for the channel (the caller's reference), or null; the channel's
    // view of the view type here. Strips that lay themselves out answer their own.
    virtual UView* makeChannelView(PDeviceNode* channel);

private:
    int32_t viewType_ = -1;
    PDeviceNode* channel_ = nullptr;
};

class PChannelStrip : public PChannelView, public UDescriptionClient {
    LUMETRA_DECLARE_CLASS(PChannelStrip, PChannelView)
public:
    // The transport device's record switch, which "recordState" names.
    static constexpr int32_t kRecordStateTag = 4021;

    PChannelStrip() = default;
    PChannelStrip(const URect& frame, const char* name);

    // UDescriptionClient: the strip counts through its view; values, questions and custom
    // views are the channel's.
    void retain() override { PChannelView::retain(); }
    void release() override { PChannelView::release(); }
    CmObject* getObject() override { return this; }
    bool handleMessage(FMessage* message) override { return PChannelView::handleMessage(message); }
    UValue* getValue(const char* name) override;
    // The channel's yes, else its device's.
    bool testCondition(const char* name) override;
    UView* createCustomView(UIElement* element, UIDescription* description) override;
    UView* verifyView(UView* view, UIElement* element) override;

    // Shows index + 1 in the index label (when the layout has one).
    virtual void setIndex(int32_t index);
    int32_t getIndex() const { return index_; }
    ULabel* getIndexLabel() const { return indexLabel_; }

protected:
    // Before the layout that holds the index label goes.
    void forgetIndexLabel() { indexLabel_ = nullptr; }

private:
    ULabel* indexLabel_ = nullptr; // a child of the layout
    int32_t index_ = -1;
};

void registerChannelViewClasses();

} // namespace lumetra
