#pragma once
// Value objects: one quantity that the user sees and edits (on/off, an integer or float in
// a range, a text, a choice from a list of texts, a fraction, a duration in seconds).
//
// A change reaches the outside along two paths. The dependents path is changed(1):
// deferred and coalesced until the run loop delivers it, unless the value asks for
// immediate delivery, and silent while the value is muted. The owner path is one direct
// update(value, 1) on the owner, made by the change operations that controls use for user
// edits; it runs every time, also when nothing changed and also while muted.

#include <bit>
#include <cstdint>

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "persistence/files/ProgressForwarder.h"

namespace lumetra {

class CmLinkedList;

// The most choices a control lists for a value's range, counted from its minimum: a range
// of billions must neither hang a menu nor overflow its count.
inline constexpr int32_t kMaxValueChoices = 4096;

class UValue : public FShared, public ProgressTarget {
    LUMETRA_DECLARE_CLASS(UValue, FShared)
public:
    // The flag word.
    static constexpr uint32_t kTypeMask = 0x000F;
    static constexpr uint32_t kOn = 0x0100;
    static constexpr uint32_t kEnabled = 0x0200;
    static constexpr uint32_t kEditing = 0x0400;
    static constexpr uint32_t kMuted = 0x0800;
    static constexpr uint32_t kImmediate = 0x1000;
    static constexpr uint32_t kWantsEditBrackets = 0x2000;
    static constexpr uint32_t kWheelSteps = 0x8000;
    // The value types of the low four bits.
    static constexpr int32_t kTypeOnOff = 1;
    static constexpr int32_t kTypeNumber = 2;
    static constexpr int32_t kTypeList = 3;
    static constexpr int32_t kTypeReversedNumber = 4; // the mouse wheel runs the other way
    // Hints of update.
    static constexpr int32_t kHintChanged = 1;
    static constexpr int32_t kHintDestroyed = 2;

    // Off, type 1, enabled.
    UValue();
    UValue& operator=(const UValue&) = delete;
    // Tells every dependent with hint 2 first (unless the last release already did), then
    // forgets the value's dependents and queued notifications.
    ~UValue() override;

    // The release that destroys the value tells the dependents while the whole value still
    // exists.
    void release() override;

    // A copy of the value's kind, range and value with a count of 1: the flag word, tag and
    // owner link are copied, the dependents are not. A class with a name of its own that
    // does not copy itself answers null rather than a copy of its base.
    CmObject* clone() const override;

    uint32_t getFlags() const { return flags_; }
    int32_t getTag() const { return tag_; }
    CmObject* getOwner() const { return owner_; }
    // Sets or clears flag bits that no operation of the value covers (bits its owners
    // give a meaning of their own).
    void setFlagBits(uint32_t bits, bool on) { setFlag(bits, on); }

    // The owner is not counted: it outlives the value or clears itself.
    virtual void setOwner(CmObject* owner, int32_t tag);
    virtual void setTag(int32_t tag);
    // The integer view; the dependents path only.
    // (Also what a progress forwarder drives.)
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    virtual int32_t getMin() const;
    void setMin(int32_t min) override;
    virtual int32_t getMax() const;
    void setMax(int32_t max) override;
    // Below the minimum gives the minimum, then above the maximum the maximum.
    virtual int32_t limit(int32_t value) const;
    // The position in the range as 0..1 (0 for an empty range).
    virtual float getNormalized() const;
    virtual void setNormalized(float normalized);
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const;
    // False mutes every change notification, true restores them.
    virtual void setNotifying(bool notifying);
    virtual void setImmediateNotify(bool immediate);
    // One step, through the owner path; nothing at the limit.
    virtual void decrement();
    virtual void increment();
    virtual void copyValue(UValue* other);
    // setValue, then the owner path (always).
    virtual void changeValue(int32_t value);
    virtual void beginEdit();
    virtual void endEdit();
    virtual void setWantsEditBrackets(bool wants);
    virtual bool wantsEditBrackets() const;
    virtual void setWheelSteps(bool steps);
    virtual bool wheelSteps() const;
    // changeValue unless a control is in the middle of a gesture on the value.
    virtual void changeValueUnlessEditing(int32_t value);
    virtual bool isEditing() const;
    virtual void setEditing(bool editing);
    virtual void getString(CmStr& text) const;
    // The text for another integer (or position), leaving the value, its owner and its
    // dependents untouched.
    virtual void getStringForValue(int32_t value, CmStr& text);
    virtual void getStringForNormalized(float normalized, CmStr& text);
    virtual void getDisplayString(CmStr& text) const;
    // Reads a text typed by the user and takes it over through the owner path.
    virtual void setString(const char* text);
    virtual void setType(int32_t type);
    virtual int32_t getType() const;

    std::ostream& printOn(std::ostream& out) const override;
    bool addDependent(CmObject* dependent) override;
    void changed(int32_t hint) override;
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    UValue(const UValue& other);
    // True when this object's class is exactly the named one (and not a class below it
    // with a name of its own), so that a clone never slices.
    bool clonesAs(const char* className) const;
    // update(this, 1) on the owner when there is one.
    void notifyOwner();
    void setFlag(uint32_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
    // What a text lookup puts back exactly, whatever the kind holds.
    struct QuietState {
        int64_t first = 0;
        int64_t second = 0;
    };
    // The base's state is its flag word, which the lookups put back themselves.
    virtual QuietState saveQuietState() const { return {}; }
    virtual void restoreQuietState(const QuietState&) {}

    uint32_t flags_;

private:
    void announceDestruction();

    int32_t tag_ = 0;
    CmObject* owner_ = nullptr;
    bool destructionAnnounced_ = false;
};

class UIntValue : public UValue {
    LUMETRA_DECLARE_CLASS(UIntValue, UValue)
public:
    // Starts at the minimum; type 2.
    UIntValue(int32_t min = 0, int32_t max = 1);
    CmObject* clone() const override { return clonesAs("UIntValue") ? new UIntValue(*this) : nullptr; }

    void setValue(int32_t value) override;
    int32_t getValue() const override { return value_; }
    int32_t getMin() const override { return min_; }
    void setMin(int32_t min) override;
    int32_t getMax() const override { return max_; }
    void setMax(int32_t max) override;
    float getNormalized() const override;
    // The nearest step: min + trunc(f * (max - min) + 0.5).
    void setNormalized(float normalized) override;
    void getString(CmStr& text) const override;
    // Relative entry: a last character '+', '-', '*' or '/' applies the number to the
    // current value; the first ',' reads as '.'.
    void setString(const char* text) override;

protected:
    UIntValue(const UIntValue&) = default;
    QuietState saveQuietState() const override { return {value_, 0}; }
    void restoreQuietState(const QuietState& state) override { value_ = int32_t(state.first); }

    int32_t value_;
    int32_t min_;
    int32_t max_;
};

class URationalValue;

class UFloatValue : public UValue {
    LUMETRA_DECLARE_CLASS(UFloatValue, UValue)
public:
    CmObject* clone() const override { return clonesAs("UFloatValue") ? new UFloatValue(*this) : nullptr; }
    // Starts at the minimum; type 2, four decimals.
    UFloatValue(float min = 0.0f, float max = 1.0f);

    virtual float getFloatValue() const { return value_; }
    virtual void setFloatValue(float value);
    virtual float getFloatMin() const { return min_; }
    virtual void setFloatMin(float min);
    virtual float getFloatMax() const { return max_; }
    virtual void setFloatMax(float max);
    // Into min..max; a value that is not a number becomes the minimum.
    virtual float limitFloat(float value) const;
    // setFloatValue, then the owner path (always).
    virtual void changeFloatValue(float value);
    // Decimals shown; 0 shows up to two, without trailing zeros.
    void setPrecision(int32_t decimals) { decimals_ = decimals; }
    int32_t getPrecision() const { return decimals_; }

    void setValue(int32_t value) override { setFloatValue(float(value)); }
    int32_t getValue() const override;
    int32_t getMin() const override;
    void setMin(int32_t min) override { setFloatMin(float(min)); }
    int32_t getMax() const override;
    void setMax(int32_t max) override { setFloatMax(float(max)); }
    float getNormalized() const override;
    // Kept inside min..max; announced every time.
    void setNormalized(float normalized) override;
    void decrement() override;
    void increment() override;
    void copyValue(UValue* other) override;
    void getString(CmStr& text) const override;
    void setString(const char* text) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    UFloatValue(const UFloatValue&) = default;
    QuietState saveQuietState() const override { return {std::bit_cast<uint32_t>(value_), 0}; }
    void restoreQuietState(const QuietState& state) override { value_ = std::bit_cast<float>(uint32_t(state.first)); }

private:
    float value_;
    float min_;
    float max_;
    int32_t decimals_ = 4;
};

// A text; its integer view is the on/off flag of the base.
class UStringValue : public UValue {
    LUMETRA_DECLARE_CLASS(UStringValue, UValue)
public:
    explicit UStringValue(const char* text = nullptr);
    CmObject* clone() const override { return clonesAs("UStringValue") ? new UStringValue(*this) : nullptr; }

    virtual const CmStr& getText() const { return text_; }
    // Store and announce when the text differs; no owner call.
    UStringValue& assign(const char* text);
    void setText(const char* text) { assign(text); }
    // Nothing when equal; else store, tell the owner, then announce.
    void changeText(const char* text);

    void getString(CmStr& text) const override { text = text_; }
    void setString(const char* text) override { changeText(text); }
    // Only from another text value.
    void copyValue(UValue* other) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    UStringValue(const UStringValue&) = default;

private:
    CmStr text_;
};

// A choice among texts: the integer is the chosen index, the range spans the list
// (-1..-1 while it is empty). Code that asks for "UIntValue" treats it as another kind of
// value, so it does not answer to that name although it is built on it.
class UStringListValue : public UIntValue {
public:
    static inline constinit FTypeNames typeNames{"UStringListValue", &UIntValue::typeNames};
    static const FClass* classRecord() { return typeNames.classInfo(); }
    const FClass* getClassInfo() const override { return typeNames.classInfo(); }
    const char* getClassName() const override { return typeNames.name; }
    bool isTypeOf(const char* name) const override { return typeNames.isTypeOf(name); }
    bool isA(const char* name) const override;

    // The texts up to the first null entry; the first becomes the choice. Type 3.
    explicit UStringListValue(const char* const* texts = nullptr);
    ~UStringListValue() override;
    // Its texts copied as a list of its own.
    CmObject* clone() const override;

    virtual void appendString(const char* text);
    // Before the first text that compares greater.
    virtual void insertString(const char* text);
    virtual void appendStrings(const char* const* texts);
    virtual bool replaceString(int32_t index, const char* text);
    virtual void removeAll();
    virtual bool removeString(int32_t index);
    // Chooses the text's index without clamping or any notification.
    void findString(const char* text);
    bool containsString(const char* text) const;

    int32_t countStrings() const;
    // The text at the index, or null.
    const char* getStringAt(int32_t index) const;

    void getString(CmStr& text) const override;
    // Chooses the first equal text through the owner path; nothing without a match.
    void setString(const char* text) override;

    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

protected:
    UStringListValue(const UStringListValue& other);

private:
    // The first index in min..max whose text equals, or -1.
    int32_t indexOf(const char* text) const;
    // Min 0, max count - 1, and the announcement that follows a change of the list.
    void listChanged();

    CmLinkedList* strings_;
};

class URationalValue : public UValue {
    LUMETRA_DECLARE_CLASS(URationalValue, UValue)
public:
    CmObject* clone() const override { return clonesAs("URationalValue") ? new URationalValue(*this) : nullptr; }
    // 1/1, type 2.
    URationalValue();

    virtual void setNumerator(int32_t numerator) { setFraction(numerator, denominator_); }
    virtual void setDenominator(int32_t denominator) { setFraction(numerator_, denominator); }
    virtual int32_t getNumerator() const { return numerator_; }
    virtual int32_t getDenominator() const { return denominator_; }
    virtual void setFraction(int32_t numerator, int32_t denominator);
    virtual void getFraction(int32_t& numerator, int32_t& denominator) const;
    virtual void changeFraction(int32_t numerator, int32_t denominator);
    // A zero denominator becomes 1.
    virtual void validateFraction(int32_t& numerator, int32_t& denominator) const;

    // The integer view is the quotient, limits 0..100.
    void setValue(int32_t value) override { setFraction(value, 1); }
    int32_t getValue() const override;
    int32_t getMin() const override { return 0; }
    void setMin(int32_t) override {}
    int32_t getMax() const override { return 100; }
    void setMax(int32_t) override {}
    void decrement() override;
    void increment() override;
    void copyValue(UValue* other) override;
    void getString(CmStr& text) const override;
    void setString(const char* text) override;
    // The integer view's attributes and the two terms, which alone give the fraction back.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

protected:
    URationalValue(const URationalValue&) = default;
    QuietState saveQuietState() const override { return {numerator_, denominator_}; }
    void restoreQuietState(const QuietState& state) override;

private:
    int32_t numerator_ = 1;
    int32_t denominator_ = 1;
};

// Seconds 0..2147483647 shown as h:m:s by its mode: 0 always with hours, 1 with hours from
// one hour on, 2 minutes and seconds only.
class USecondsValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(USecondsValue, UIntValue)
public:
    explicit USecondsValue(int32_t mode = 0);
    CmObject* clone() const override { return clonesAs("USecondsValue") ? new USecondsValue(*this) : nullptr; }

    int32_t getMode() const { return mode_; }

    void getString(CmStr& text) const override;
    // "s", "m:s" or "h:m:s"; no number at all gives -1, clamped to 0.
    void setString(const char* text) override;

protected:
    USecondsValue(const USecondsValue&) = default;

private:
    int32_t mode_;
};

// Registers the value classes.
void registerValueClasses();

} // namespace lumetra
