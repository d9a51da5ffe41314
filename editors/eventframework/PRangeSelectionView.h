#pragma once
// The info line's panel of a range selection: start, end and length as time fields in the
// display format of the range's view, and the first and last track when the range has
// rows. An edit changes the range at once; a change of the range, or of the display
// format, updates the fields. UInverseIntValue is the integer behind the track boxes: its
// steps run the other way, so that the upward step goes to the track above.

#include <cstdint>

#include "ui/controls/UValue.h"
#include "ui/windows/UView.h"

namespace lumetra {

class PRangeSelection;
class PTimeScale;
class TDiffTimeValue;
class TTimeValue;

class UInverseIntValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UInverseIntValue, UIntValue)
public:
    // The registry's value: 0 .. 1.
    UInverseIntValue(int32_t min = 0, int32_t max = 1) : UIntValue(min, max) {}
    CmObject* clone() const override
    {
        return clonesAs("UInverseIntValue") ? new UInverseIntValue(*this) : nullptr;
    }
    void decrement() override { UIntValue::increment(); }
    void increment() override { UIntValue::decrement(); }

protected:
    UInverseIntValue(const UInverseIntValue&) = default;
};

class PRangeSelectionView : public UView {
    LUMETRA_DECLARE_CLASS(PRangeSelectionView, UView)
public:
    static constexpr int32_t kMinTrack = 1;
    static constexpr int32_t kMaxTrack = 10000;
    static constexpr int32_t kTextBrush = 34;
    static constexpr int32_t kLabelFont = 2;
    static constexpr int32_t kFieldFont = 5;
    static constexpr int32_t kTextColour = 10;

    static PRangeSelectionView* create(const URect& rect, PRangeSelection* range, double offset);
    // Links itself to the range and retains it; without a range the panel stays empty.
    PRangeSelectionView(const URect& rect, PRangeSelection* range, double offset);
    PRangeSelectionView(const PRangeSelectionView&) = delete;
    PRangeSelectionView& operator=(const PRangeSelectionView&) = delete;
    ~PRangeSelectionView() override;
    CmObject* clone() const override { return nullptr; }

    void draw(const URect& area) override;
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;
    using UView::update;
    void update(CmObject* sender, int32_t hint) override;

    TTimeValue* getStartValue() const { return start_; }
    TTimeValue* getEndValue() const { return end_; }
    TDiffTimeValue* getLengthValue() const { return length_; }
    UInverseIntValue* getFirstTrackValue() const { return firstTrack_; }
    UInverseIntValue* getLastTrackValue() const { return lastTrack_; }
    PRangeSelection* getRange() const { return range_; }
    // The rectangles of the layout table for a panel height.
    static URect labelRect(int32_t index, int32_t height);
    static URect controlRect(int32_t index, int32_t height);

private:
    PTimeScale* viewScale() const;
    void showRange();
    void applyEdit(CmObject* sender);

    TTimeValue* start_ = nullptr;
    TTimeValue* end_ = nullptr;
    TDiffTimeValue* length_ = nullptr;
    double offset_;
    UInverseIntValue* firstTrack_ = nullptr;
    UInverseIntValue* lastTrack_ = nullptr;
    PRangeSelection* range_ = nullptr;
    PTimeScale* observedScale_ = nullptr;
};

void registerRangeSelectionViewClasses();

} // namespace lumetra
