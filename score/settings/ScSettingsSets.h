#pragma once
// The score editor's global settings: one process-wide instance of each set, read directly by
// the score model and layout and stored by the project one after the other. Each set's
// binary form has no header of its own; most also have an attribute form, which loads by
// merging: a missing attribute keeps its field.

#include "foundation/containers/CmArray.h"
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class ScFontDesc;

// Makes a new default entry of a stored list.
class ScElementFactory {
public:
    virtual ~ScElementFactory() = default;
    virtual CmObject* createElement() = 0;
};

// The common base the class registry sees.
class ScSet : public CmObject {
    LUMETRA_DECLARE_CLASS(ScSet, CmObject)
public:
    ScSet() = default;
    ScSet(const ScSet&) = default;
    CmObject* clone() const override { return new ScSet(*this); }
};

class ScoreSetup : public CmObject {
    LUMETRA_DECLARE_CLASS(ScoreSetup, CmObject)
public:
    static constexpr int32_t kColorOption = 0x0100;
    ScoreSetup() { initDefaults(); }
    ScoreSetup(const ScoreSetup&) = default;
    CmObject* clone() const override { return new ScoreSetup(*this); }
    static ScoreSetup& global();
    // options int32, spare index int32, layout count int16; reading sets the spare index
    // back to -1.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool initDefaults() override;

    int32_t options = 0;
    int32_t spareIndex = 0;
    int16_t layoutCount = 0;
};

// The feature mask: every bit but bit 3, whatever is stored; its stored form is empty.
class ScFeatures : public CmObject {
    LUMETRA_DECLARE_CLASS(ScFeatures, CmObject)
public:
    static constexpr int32_t kMask = -9;
    ScFeatures() { initDefaults(); }
    ScFeatures(const ScFeatures&) = default;
    CmObject* clone() const override { return new ScFeatures(*this); }
    static ScFeatures& global();
    bool initDefaults() override;

    int32_t mask = kMask;
};

class ScStatusSet : public CmObject {
    LUMETRA_DECLARE_CLASS(ScStatusSet, CmObject)
public:
    ScStatusSet();
    ScStatusSet(const ScStatusSet&) = default;
    CmObject* clone() const override { return new ScStatusSet(*this); }
    static ScStatusSet& global();
    // "Unvisible", "Ruler", "Tool", "Snap", "Quantize" int16, "Printmode" bool, "Layer" int8;
    // page mode is off after every read and load.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // Every field but the voice.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // The scale stays: only the constructor sets it.
    bool initDefaults() override;

    int16_t unvisible = 0;
    int16_t ruler = 0;
    int16_t tool = 0;
    int16_t snap = 0;
    int16_t quantize = 0;
    bool printMode = false;
    int8_t voice = 0;
    int8_t layer = 0;
    int16_t scaleNum = 1;
    int16_t scaleDenom = 16;
};

class ScSetSwitches : public ScSet {
    LUMETRA_DECLARE_CLASS(ScSetSwitches, ScSet)
public:
    ScSetSwitches() { initDefaults(); }
    ScSetSwitches(const ScSetSwitches&) = default;
    CmObject* clone() const override { return new ScSetSwitches(*this); }
    static ScSetSwitches& global();
    // "Flags" int32, "Big Timesign Size" int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool initDefaults() override;

    int16_t bigTimesignSize = 0;
    int32_t flags = 0;
};

class ScHWHStyleSet : public ScSet {
    LUMETRA_DECLARE_CLASS(ScHWHStyleSet, ScSet)
public:
    ScHWHStyleSet() { initDefaults(); }
    ScHWHStyleSet(const ScHWHStyleSet&) = default;
    CmObject* clone() const override { return new ScHWHStyleSet(*this); }
    static ScHWHStyleSet& global();
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool initDefaults() override;

    int16_t flags = 0;
};

class ScChordSet : public ScSet {
    LUMETRA_DECLARE_CLASS(ScChordSet, ScSet)
public:
    ScChordSet() { initDefaults(); }
    ScChordSet(const ScChordSet&) = default;
    CmObject* clone() const override { return new ScChordSet(*this); }
    static ScChordSet& global();
    // "Flags" int16, then "Major", "Minor", "Halfdim", "Dim" int8.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool initDefaults() override;

    int8_t major = 0;
    int8_t minor = 0;
    int8_t halfDim = 0;
    int8_t dim = 0;
    int16_t flags = 0;
};

class ScChordFontSet : public ScSet {
    LUMETRA_DECLARE_CLASS(ScChordFontSet, ScSet)
public:
    ScChordFontSet() { initDefaults(); }
    ScChordFontSet(const ScChordFontSet&) = default;
    CmObject* clone() const override { return new ScChordFontSet(*this); }
    static ScChordFontSet& global();
    // "Font Name", then the four sizes and "Style" int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool initDefaults() override;

    CmStr fontName;
    int16_t fontSize[4] = {};
    int16_t style = 0;
};

class ScAccSet : public ScSet {
    LUMETRA_DECLARE_CLASS(ScAccSet, ScSet)
public:
    static constexpr int32_t kTensionCount = 5;
    ScAccSet() { initDefaults(); }
    ScAccSet(const ScAccSet&) = default;
    CmObject* clone() const override { return new ScAccSet(*this); }
    static ScAccSet& global();
    // The five tension choices and "Mode" int8, then "Flags" int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Sets bit 0 of the flags and keeps the others.
    bool initDefaults() override;
    // The global set, once read, renames the chromatic degrees by its five choices.
    void applyNaming() const;

    int8_t tensions[kTensionCount] = {};
    int8_t mode = 0;
    int16_t flags = 0;
};

class ScBeamSet : public ScSet {
    LUMETRA_DECLARE_CLASS(ScBeamSet, ScSet)
public:
    ScBeamSet() { initDefaults(); }
    ScBeamSet(const ScBeamSet&) = default;
    CmObject* clone() const override { return new ScBeamSet(*this); }
    static ScBeamSet& global();
    // "Print Barnums" int16, a reserved int16 (0), "Thick Beams" int8, "Flags" int16.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Sets bits 3, 4 and 5 of the flags and keeps the others.
    bool initDefaults() override;

    int16_t printBarnums = 0;
    int8_t thickBeams = 0;
    int16_t flags = 0;
};

// The font of each of the ten text kinds (owned entries of ScFontDesc).
class ScTextSet : public ScSet, public ScElementFactory {
    LUMETRA_DECLARE_CLASS(ScTextSet, ScSet)
public:
    static constexpr int32_t kEntries = 10;
    static constexpr const char* kHookName = "ScTextSet";
    // Empty until its defaults are set (the start-up hook does it for the global one).
    ScTextSet();
    ScTextSet(const ScTextSet& other) = default;
    CmObject* clone() const override { return new ScTextSet(*this); }
    static ScTextSet& global();

    // The list's own form; reading fills up to ten entries.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Count" and one member "Global Text" per entry.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    bool initDefaults() override;
    // The default score font, size 10, style 0, flags 0.
    CmObject* createElement() override;

    // Null outside 0 ... count − 1.
    ScFontDesc* getFontDesc(int16_t index) const;
    const CmArray& getList() const { return list_; }

private:
    void fillUp();
    CmArray list_;
};

// The font record the score reads of a text kind.
struct ScFontRecord {
    int16_t size = 0;
    int16_t style = 0;
    int16_t flags = 0;
    int16_t set = 0;
    int16_t fontIndex = 0;
};
// The entry's own values; -1 as font index when the font table does not have its font.
ScFontRecord& getFont(const ScTextSet& set, ScFontRecord& record, int16_t index);
// As getFont, but a named font set of the entry's set number (above 0) overrides it.
ScFontRecord& getEffectiveFont(const ScTextSet& set, ScFontRecord& record, int16_t index);

class ScSpacingSet : public ScSet {
    LUMETRA_DECLARE_CLASS(ScSpacingSet, ScSet)
public:
    static constexpr int32_t kDistances = 37;
    static constexpr int32_t kWidths = 8;
    // Indices of the distances the rest of the program names.
    enum Distance : int32_t { kBetweenStaves = 27, kSyssepX = 23, kVirtfact = 36 };
    // The stored names, in the binary order.
    static const char* const kDistanceNames[kDistances];
    static const char* const kWidthNames[kWidths];

    ScSpacingSet() { initDefaults(); }
    ScSpacingSet(const ScSpacingSet&) = default;
    CmObject* clone() const override { return new ScSpacingSet(*this); }
    static ScSpacingSet& global();
    // The 37 distances int16, then the 8 widths float; reading ends in adaptToUnit.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    // Multiples of the score unit in force.
    bool initDefaults() override;
    // Rescales the distances from "Virtfact" to the score unit; a unit of 0 counts as the
    // score unit.
    void adaptToUnit();

    int16_t distances[kDistances] = {};
    float widths[kWidths] = {};
};

// Stands for the score's default font and the named font sets.
class ScFontDescSaver : public ScSet, public ScElementFactory {
    LUMETRA_DECLARE_CLASS(ScFontDescSaver, ScSet)
public:
    ScFontDescSaver() = default;
    ScFontDescSaver(const ScFontDescSaver&) = default;
    CmObject* clone() const override { return new ScFontDescSaver(*this); }
    static ScFontDescSaver& global();
    // The default font's form, then the named sets' list.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // "Count" and one member "Set" per named set.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;
    CmObject* createElement() override;
};

// Writes every entry as a member of the name, and "Count".
void saveObjectList(FAttributes& attributes, const char* name, const CmArray& list);
// Reads "Count"; above 0 empties the list and adds one entry per member, each made by the
// factory, stopping at the first that does not restore. Answers the number added.
int32_t loadObjectList(FAttributes& attributes, const char* name, CmArray& list, ScElementFactory& factory);

// The start-up step of the text set: the global one's defaults.
bool initScoreTextSet();

void registerScoreSettingsClasses();

} // namespace lumetra
