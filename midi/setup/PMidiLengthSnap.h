#pragma once
// The length snap of the MIDI editors: fits the length of drawn or changed notes to one of
// 24 note values, or, linked, to the current quantize (in the drum editor the quantize of
// the drum map's sound).

#include "foundation/object/FShared.h"
#include "ui/controls/UValue.h"

#include <cstdint>

namespace lumetra {

class MBarProvider;
class MMidiQuantize;
class PDrumMap;

class PMidiLengthSnap : public FShared {
    LUMETRA_DECLARE_CLASS(PMidiLengthSnap, FShared)
public:
    static constexpr int16_t kLinked = 0;
    static constexpr int16_t kMaxSetting = 24;

    PMidiLengthSnap() = default;
    PMidiLengthSnap(const PMidiLengthSnap&) = default;
    CmObject* clone() const override { return new PMidiLengthSnap(*this); }

    int16_t getSetting() const { return setting_; }
    void setSetting(int16_t setting);

    // Ticks of a setting 1..24 (straight 1920 / 2^e, triplet 3840 / 2^e / 3, dotted
    // 2880 / 2^e); 0 for the linked setting.
    static double getSnapLength(int32_t setting);

    // The snapped length of a note at the position: linked, its end goes to the nearest
    // grid point but never onto its start; otherwise a whole number of snap lengths, at
    // least one.
    double apply(double position, const MBarProvider& bars, double length) const;
    // The quantize a linked snap follows: the MIDI setup's current one.
    virtual MMidiQuantize* getQuantize() const;

private:
    int16_t setting_ = kLinked;
};

class PDrumMapLengthSnap : public PMidiLengthSnap {
    LUMETRA_DECLARE_CLASS(PDrumMapLengthSnap, PMidiLengthSnap)
public:
    PDrumMapLengthSnap() = default;
    PDrumMapLengthSnap(const PDrumMapLengthSnap&) = default;
    CmObject* clone() const override { return new PDrumMapLengthSnap(*this); }

    // The drum map is not owned: the drum editor keeps it while the snap is in use.
    void setDrumMap(const PDrumMap* map, int32_t pitch)
    {
        drumMap_ = map;
        pitch_ = pitch;
    }
    const PDrumMap* getDrumMap() const { return drumMap_; }
    int32_t getPitch() const { return pitch_; }
    // The quantize of the sound for the pitch; the setup's without a map or sound quantize.
    MMidiQuantize* getQuantize() const override;

private:
    const PDrumMap* drumMap_ = nullptr;
    int32_t pitch_ = 0;
};

// The setting as a value over 0..24 for menus and controls; it keeps its snap object's
// setting equal to its own.
class PLengthSnapValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PLengthSnapValue, UIntValue)
public:
    PLengthSnapValue();
    ~PLengthSnapValue() override;

    PMidiLengthSnap* getLengthSnap() const { return snap_; }

    // Clamps to 0..24; a new value goes to the snap object and is announced. While muted
    // only the value changes.
    void setValue(int32_t value) override;
    // The range stays 0..24.
    void setMin(int32_t) override {}
    void setMax(int32_t) override {}
    void getString(CmStr& text) const override;
    void getStringForValue(int32_t value, CmStr& text) override;
    // "T" toggles triplet, "." dotted, a note value ("1" .. "128") keeps the group.
    void setString(const char* text) override;
    // The text of the linked setting.
    virtual const char* getLinkedText() const;

    // The text a value shows, and the value a typed text selects from the current one.
    static void textFor(int32_t value, const char* linkedText, CmStr& text);
    static int32_t parseTyped(int32_t current, const char* text);

protected:
    // Takes over the snap object (the value's reference).
    explicit PLengthSnapValue(PMidiLengthSnap* snap);
    void replaceSnap(PMidiLengthSnap* snap);

private:
    PMidiLengthSnap* snap_;
};

class PDrumMapLengthSnapValue : public PLengthSnapValue {
    LUMETRA_DECLARE_CLASS(PDrumMapLengthSnapValue, PLengthSnapValue)
public:
    PDrumMapLengthSnapValue();
    PDrumMapLengthSnap* getDrumMapLengthSnap() const { return static_cast<PDrumMapLengthSnap*>(getLengthSnap()); }
    // Replaces the snap object, releasing the previous one; null makes a new default one.
    void setDrumMapLengthSnap(PDrumMapLengthSnap* snap);
    const char* getLinkedText() const override;
};

void registerLengthSnapClasses();

} // namespace lumetra
