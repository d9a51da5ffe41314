#pragma once
// A project marker shown in the score: the layout puts one on the first staff line of each
// system for every marker inside the line (made afresh at each layout). It shows the
// marker's name in text style 8 above the staff while the filter mask holds bit 12, and a
// double-click types a new name, which renames the marker.

#include "score/elements/SysName.h"
#include "score/symbols/LayoutValues.h"

#include <string>

namespace lumetra {

class MEvent;

class MarkerEvent : public SysName, public LayoutValue, public LayoutFlagLabel {
    LUMETRA_DECLARE_CLASS(MarkerEvent, SysName)
public:
    static constexpr int16_t kTextStyle = 8;
    static constexpr int16_t kFilterBit = 12;
    MarkerEvent() = default;
    // Retains the marker.
    explicit MarkerEvent(MEvent* marker);
    MarkerEvent(const MarkerEvent& other);
    ~MarkerEvent() override;
    CmObject* clone() const override { return new MarkerEvent(*this); }
    bool accept(ElVisitor& visitor) override;
    int16_t getKind() const override { return kElMarkerEvent; }
    int16_t getGraficKind() const override { return kElSysName; }
    bool isVisible() const override { return true; }
    bool hasEvent() const override { return marker_ != nullptr; }

    // The text box placed (mode above 0: at the marker's tick, 16 units above the staff,
    // moved by its own offsets); 0 without the filter bit, a name or the drawing layer.
    uint16_t getBounds(ScRect& out, int16_t mode) override;
    // The name in one piece at its place.
    void draw(const ScRect& bounds) override;
    // 9 opens the in-place editor on the name ("Rename Marker"); 0, 3, 6, 7, 11 and 14 as a
    // staff name's.
    intptr_t handleAction(ScoreAction& action) override;
    // Made by the layout for each line: nothing is carried to the next one.
    void continueOnSystem(const ScSystemContext&) override {}

    // The layout value interface.
    void getValueText(std::string& text) const override { text = getName(); }
    int16_t getValueCode() const override { return 12; }
    int32_t getMinValue() const override { return 5; }
    // The label interface.
    std::string getName() const override;
    int16_t getFilterBit() const override { return kFilterBit; }
    int16_t getStyle() const override { return 5; }
    int16_t getLabelY() const override;

    MEvent* marker() const { return marker_; }
    int32_t value = 0;

private:
    // Where the name's baseline starts, in staff units.
    ScPoint textOrigin();
    bool shown();
    MEvent* marker_ = nullptr;
};

} // namespace lumetra
