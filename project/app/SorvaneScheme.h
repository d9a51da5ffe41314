#pragma once
// The program's own look: every pen and brush from one table of named colours, the
// colours of fonts 0 to 9, a plain Gray 50 in place of the frame texture (no picture
// resource ships) and a constant metric table that setMetric does not change.

#include "ui/draw/UScheme.h"

namespace lumetra {

class SorvaneScheme : public UScheme {
    LUMETRA_DECLARE_CLASS(SorvaneScheme, UScheme)
public:
    static constexpr int32_t kTextureBrush = 13;
    static constexpr int32_t kTexturePicture = 12000;

    SorvaneScheme() = default;
    // Pens, brushes and fonts.
    CmObject* clone() const override;

    int32_t getMetric(int32_t n) override;
    void initColors() override;
    // The base's faces and sizes; the colours of fonts 0 to 9 stay this scheme's (the
    // base would make every font black again after initColors).
    void initFonts() override;

    // The named colour of element n (0 to 34), -1 outside.
    static int32_t elementColor(int32_t n);
    static int32_t metric(int32_t n);

private:
    void applyFontColors();
};

void registerSorvaneScheme();

} // namespace lumetra
