#pragma once
// A MIDI controller number (0..127) as a value that shows the controller's name, for the
// controller menus and lists. A typed name selects its number; any other text is read as
// a number.

#include "ui/controls/UValue.h"

#include <cstdint>

namespace lumetra {

class PControllerValue : public UValue {
    LUMETRA_DECLARE_CLASS(PControllerValue, UValue)
public:
    static constexpr int32_t kMaxController = 127;

    // Clamped into 0..127; a number value.
    explicit PControllerValue(int32_t controller = 0);

    int32_t getValue() const override { return value_; }
    // Clamps into 0..127, stores and announces only when the number differs.
    void setValue(int32_t value) override;
    // The range is fixed: 0..127 whatever is set.
    int32_t getMin() const override { return 0; }
    int32_t getMax() const override { return kMaxController; }
    void setMin(int32_t) override {}
    void setMax(int32_t) override {}

    // The translated name, or the translated "Control %d" for a number without one.
    void getString(CmStr& text) const override;
    // A translated name gives its number; any other text the number from its first digit
    // on (truncated; 0 without a digit). Through the owner path.
    void setString(const char* text) override;

    // int32 minimum, int32 maximum, then the value; the limits read back change nothing.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

    // The text of a controller number (any number: outside 0..127 it is "Control %d").
    static void textFor(int32_t controller, CmStr& text);
    // The controller number a text selects.
    static int32_t parse(const char* text);
    // The untranslated name of a controller; null for a number without one.
    static const char* getControllerName(int32_t controller);

protected:
    QuietState saveQuietState() const override { return {value_, 0}; }
    void restoreQuietState(const QuietState& state) override { value_ = int32_t(state.first); }

private:
    int32_t value_ = 0;
};

// The controller lanes draw these as on/off: 64, 65 and 123..127.
bool isSwitchController(int32_t controller);

void registerControllerValueClasses();

} // namespace lumetra
