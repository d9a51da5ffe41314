#pragma once
// The control column of an event editor's lane: the name of the part its unit shows and
// its solo and mute switches. The mute switch mutes the unit's whole parts at once,
// outside the undo history.

#include <cstdint>
#include <typeinfo>

#include "editors/timeview/PLaneControlView.h"

namespace lumetra {

class MEditUnitController;
class UValue;

class MLaneControlView : public PLaneControlView {
    LUMETRA_DECLARE_CLASS(MLaneControlView, PLaneControlView)
public:
    static constexpr int32_t kMuteTag = 1414;
    static constexpr int32_t kSoloTag = 1415;
    static constexpr int32_t kLabelLeft = 90;
    static constexpr int32_t kSwitchTop = 4;
    static constexpr int32_t kSwitchBottom = 20;
    static constexpr int32_t kSwitchWidth = 29;
    static constexpr int16_t kSwitchMode = 0x201;

    MLaneControlView() = default;
    MLaneControlView(const URect& rect, MEditUnitController* unit);
    MLaneControlView& operator=(const MLaneControlView&) = delete;
    ~MLaneControlView() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(MLaneControlView) ? new MLaneControlView(*this) : nullptr;
    }

    UValue* getMuteValue() const { return mute_; }
    UValue* getSoloValue() const { return solo_; }

    using PLaneControlView::update;
    void update(CmObject* sender, int32_t hint) override;

protected:
    // The view, its unit and active flag, and the same mute and solo values, each
    // retained again (the destructor releases them).
    MLaneControlView(const MLaneControlView& other);

private:
    UValue* mute_ = nullptr;
    UValue* solo_ = nullptr;
};

void registerLaneControlViewClass();

} // namespace lumetra
