#pragma once
// A distance from an event's start or end as a value: the number is in the event's own
// time domain, the text in the editor's display format (a signed bars.beats.sixteenths.ticks
// difference for the musical format). The info lines' length and offset fields use it.

#include <cstdint>

#include "transport/TTimeDomain.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class MContext;
class MEvent;

class MRelativeTimeValue : public UValue {
    LUMETRA_DECLARE_CLASS(MRelativeTimeValue, UValue)
public:
    static constexpr uint32_t kInitialFlags = 0x202;
    static constexpr uint32_t kOwnsContext = 0x40000000;
    static constexpr uint32_t kListening = 0x80000000;
    // Modes: forward from the start, backward from the start, backward from the end.
    static constexpr int32_t kFromStart = 0;
    static constexpr int32_t kBeforeStart = 2;
    static constexpr int32_t kBeforeEnd = 1;
    static constexpr int32_t kTicksPerSixteenth = 120;

    MRelativeTimeValue() : MRelativeTimeValue(nullptr, nullptr, kFromStart, false) {}
    // The context is retained only when owned.
    MRelativeTimeValue(MEvent* event, MContext* context, int32_t mode, bool ownsContext);
    MRelativeTimeValue(const MRelativeTimeValue&) = delete;
    ~MRelativeTimeValue() override;
    CmObject* clone() const override { return nullptr; }

    void clearReference();
    void setTimeValue(double value);
    double getTimeValue() const { return value_; }
    // setTimeValue, then the owner is told.
    void changeValue(double value);
    void setDomain(const TTimeDomain& domain);
    const TTimeDomain& getDomain() const { return display_; }
    // Whether the value follows changes of the context's root.
    void setListening(bool on);
    MContext* getContext() const { return context_; }

    void update(CmObject* sender, int32_t hint) override;
    void setValue(int32_t value) override { setTimeValue(double(value)); }
    int32_t getValue() const override;
    int32_t getMin() const override { return INT32_MIN; }
    int32_t getMax() const override { return INT32_MAX; }
    void setMin(int32_t) override {}
    void setMax(int32_t) override {}
    void decrement() override { step(-1.0); }
    void increment() override { step(1.0); }
    void changeValue(int32_t value) override { changeValue(double(value)); }
    void getString(CmStr& text) const override;
    // A typed distance in the display format, as getString writes it (for the musical format a
    // signed bars.beats.sixteenths.ticks difference, fewer fields counting from the bars; else a
    // time text with an optional sign): the value becomes it and the owner is told. A text that
    // is no distance changes nothing; the field shows the value again.
    void setString(const char* text) override;
    // The value a typed distance stands for; false when the text is none.
    bool parseDistance(const char* text, double& value) const;

private:
    // The global time the distance counts from: the event's start, or its end (a context and
    // an event are there).
    double referenceSeconds() const;
    void step(double direction);
    void releaseContext();

    MEvent* event_ = nullptr; // not retained
    MContext* context_ = nullptr;
    TTimeDomain display_;
    double value_ = 0.0;
    int32_t mode_ = kFromStart;
};

void registerRelativeTimeValueClass();

} // namespace lumetra
