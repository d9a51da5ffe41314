#pragma once
// Quantize settings: a rule that maps a musical position (ticks, 480 a quarter) to a nearby
// point of a rhythmic grid, bar by bar. The grid quantize is a note value (straight,
// triplet or dotted, optionally a tuplet, swing and a capture range); the groove quantize
// a list of positions in the bar, repeated. Both are presets of the category "Quantize".

#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"
#include "ui/controls/UValue.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FPresetList;
class TSignatureMap;

// Where the bar lies that contains a tick. The project's signature map answers through
// MSignatureBarProvider; tests use fixed bars.
class MBarProvider {
public:
    virtual ~MBarProvider() = default;
    // The start and end tick of the bar that contains the tick; false when none is known.
    virtual bool getBar(int32_t tick, double& start, double& end) const = 0;
};

// Bars of a signature map.
class MSignatureBarProvider : public MBarProvider {
public:
    explicit MSignatureBarProvider(const TSignatureMap& map) : map_(map) {}
    bool getBar(int32_t tick, double& start, double& end) const override;

private:
    const TSignatureMap& map_;
};

// Bars of one fixed length from tick 0 (a constant signature).
class MFixedBarProvider : public MBarProvider {
public:
    explicit MFixedBarProvider(double barLength) : barLength_(barLength) {}
    bool getBar(int32_t tick, double& start, double& end) const override;

private:
    double barLength_;
};

class MMidiQuantize : public FShared {
    LUMETRA_DECLARE_CLASS(MMidiQuantize, FShared)
public:
    static constexpr const char* kPresetCategory = "Quantize";
    enum Mode : int32_t { kNearest = 0, kLower = 1, kUpper = 2 };
    // The kinds of grid step getStepKind answers.
    enum StepKind : int32_t { kStepPlain = 1, kStepBeat = 2, kStepBar = 3 };

    MMidiQuantize() = default;
    MMidiQuantize(const MMidiQuantize& other) : FShared(other) {}

    // The grid point for the position in the given mode, by walking the grid positions of
    // the bar (at most 255 steps). A negative position gives 0; a position that no step
    // interval holds, or whose bar the provider does not know, is answered unchanged.
    virtual double quantize(double position, const MBarProvider& bars, int32_t mode) const;
    bool isValid() override { return true; }
    // Ticks from the bar start of grid point `index` (0 is the first).
    virtual double getGridPosition(int32_t index) const = 0;
    // The grid point's position and whether it starts the bar, lies on a beat, or neither.
    virtual int32_t getStepKind(int32_t index, double& position) const;
    // The name the quantize gives itself in menus and preset lists.
    virtual void getName(CmStr& name) const = 0;

    // The preset list of the category "Quantize", filled with the nineteen default grid
    // quantizes the first time it is found empty.
    static FPresetList* getPresetList();
    // Gives every grid quantize of the list whose preset name the user did not edit its
    // generated name again (the preset pool's after-load hook).
    static void renameUnedited();

protected:
    // The bar of the position: false when the provider knows none or its bar does not
    // contain the position. p is the position from the bar start, length the bar's length.
    static bool findBar(double position, const MBarProvider& bars, double& start, double& p, double& length);
};

class MGridQuantize : public MMidiQuantize {
    LUMETRA_DECLARE_CLASS(MGridQuantize, MMidiQuantize)
public:
    enum Type : int16_t { kStraight = 0, kTriplet = 1, kDotted = 2 };
    static constexpr int16_t kMaxGrid = 7;
    static constexpr int16_t kMaxTuplet = 64;

    // 1/16 straight, no swing, no capture range, no tuplet.
    MGridQuantize() = default;
    MGridQuantize(int16_t grid, int16_t type);
    MGridQuantize(const MGridQuantize& other) = default;
    CmObject* clone() const override { return new MGridQuantize(*this); }

    int16_t getGrid() const { return grid_; }
    int16_t getType() const { return type_; }
    double getSwing() const { return swing_; }
    double getMaxDiff() const { return maxDiff_; }
    int16_t getTuplet() const { return tuplet_; }
    // Each setter keeps its field in range: Grid 0..7, Type 0..2, Tuplet 1..64, Swing and
    // MaxDiff 0..1 (not a number counts as 0).
    void setGrid(int16_t grid);
    void setType(int16_t type);
    void setSwing(double swing);
    void setMaxDiff(double maxDiff);
    void setTuplet(int16_t tuplet);

    // The grid length g in ticks (a tuplet of n plays n notes in the time of the largest
    // power of two not above n) and the triplet length of the same note value.
    double getGridLength() const;
    double getTripletLength() const;
    // MaxDiff x g when a capture range is set, else 0.
    double getCaptureRange() const;

    double quantize(double position, const MBarProvider& bars, int32_t mode) const override;
    double getGridPosition(int32_t index) const override;
    void getName(CmStr& name) const override;

    // Same class and all five fields equal.
    bool isEqual(const CmObject* other) const override;
    // int16 Grid, int16 Type, double Swing, double MaxDiff, int16 Tuplet.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    bool swings() const { return swing_ > 0.0 && type_ == kStraight && tuplet_ <= 1; }
    double swingOffset() const;

    int16_t grid_ = 4;
    int16_t type_ = kStraight;
    double swing_ = 0.0;
    double maxDiff_ = 0.0;
    int16_t tuplet_ = 1;
};

class MQuantizePattern : public MMidiQuantize {
    LUMETRA_DECLARE_CLASS(MQuantizePattern, MMidiQuantize)
public:
    // Stored counts beyond this are refused: a groove holds a few hundred hitpoints.
    static constexpr int32_t kMaxPositions = 65536;

    MQuantizePattern() = default;
    MQuantizePattern(const MQuantizePattern& other) = default;
    CmObject* clone() const override { return new MQuantizePattern(*this); }

    // Keeps the list ascending; an equal position goes after the ones already there.
    void addPosition(double ticks);
    const std::vector<double>& getPositions() const { return positions_; }

    // Without positions the pattern moves nothing.
    double quantize(double position, const MBarProvider& bars, int32_t mode) const override;
    // Past the list the pattern repeats every (last + second) ticks; a single position
    // occurs once per bar.
    double getGridPosition(int32_t index) const override;
    // "Pattern".
    void getName(CmStr& name) const override;

    bool isEqual(const CmObject* other) const override;
    // int32 count, then the positions as doubles.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // The list "Positions", one double an entry; loading appends what it finds.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

private:
    std::vector<double> positions_;
};

// The note values 1/1 .. 1/128 as a choice (index = Grid).
class MQuantizeGridValue : public UStringListValue {
public:
    static inline constinit FTypeNames typeNames{"MQuantizeGridValue", &UStringListValue::typeNames};
    static const FClass* classRecord() { return typeNames.classInfo(); }
    const FClass* getClassInfo() const override { return typeNames.classInfo(); }
    const char* getClassName() const override { return typeNames.name; }
    bool isTypeOf(const char* name) const override { return typeNames.isTypeOf(name); }
    bool isA(const char* name) const override { return typeNames.isTypeOf(name) || UStringListValue::isA(name); }

    explicit MQuantizeGridValue(int32_t grid = 4);
};

// The translated note-value texts and type words the quantize and length snap names share.
namespace quantize_text {
// "1/%d" with 2^exponent.
void noteValue(int32_t exponent, CmStr& text);
// A blank and the first character of the translated "Triplet" or "Dotted", or the whole
// word when the interface language is Japanese.
void appendTypeMark(bool triplet, CmStr& text);
} // namespace quantize_text

void registerQuantizeClasses();

} // namespace lumetra
