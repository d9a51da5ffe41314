#pragma once
// A horizontal ruler in physical units over a zoomed page: millimetre marks with centimetre
// labels, or tenth-inch marks with inch labels. It follows the page's zoom (pixels per
// millimetre) and its horizontal scroll position; its zero lies where the page's owner puts
// it. Marks closer than 6 pixels are left out, labels stand about 50 pixels apart at least.

#include <cstdint>

#include "ui/windows/UView.h"

namespace lumetra {

class UDrawPort;
class UValue;
class UZoomValue;

class UScaleView : public UView {
    LUMETRA_DECLARE_CLASS(UScaleView, UView)
public:
    static constexpr double kMillimetres = 1.0;
    // Millimetres a tenth of an inch, at the printer's 0.039375 inch a millimetre.
    static constexpr double kTenthInches = 160.0 / 63.0;
    // Pixels per millimetre without a zoom value.
    static constexpr double kDefaultZoom = 4.0;

    UScaleView() : UScaleView(URect(), nullptr) {}
    // The zoom value is retained and followed.
    UScaleView(const URect& frame, UZoomValue* zoom);
    UScaleView(const UScaleView& other);
    UScaleView& operator=(const UScaleView&) = delete;
    ~UScaleView() override;
    CmObject* clone() const override { return new UScaleView(*this); }

    // The page's horizontal scroll position, retained and followed; none: no scrolling.
    void setScrollValue(UValue* value);
    UValue* getScrollValue() const { return scroll_; }
    // Where the ruler's zero lies in its own coordinates before scrolling; redraws.
    void setOrigin(int32_t origin);
    int32_t getOrigin() const { return origin_; }
    void setUnitFactor(double factor) { unitFactor_ = factor; }
    double getUnitFactor() const { return unitFactor_; }

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    void draw(const URect& update) override;
    // The marks and labels of the update area onto the port.
    void drawScale(UDrawPort& port, const URect& update) const;

private:
    UZoomValue* zoom_ = nullptr;
    int32_t origin_ = 0;
    UValue* scroll_ = nullptr;
    double unitFactor_ = kMillimetres;
};

void registerScaleViewClasses();

} // namespace lumetra
