#pragma once
// A track's choice of drum map: 0 "No Drummap", 1 to n the pool's maps in order, then a
// separator and "Drummap Setup...", which opens the setup for the track and leaves the
// choice as it was.

#include <cstdint>

#include "ui/controls/UValue.h"

namespace lumetra {

class MMidiTrack;
class PDrumMap;
class PDrumMapLookup;

class PDrumMapValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PDrumMapValue, UIntValue)
public:
    static constexpr const char* kNoMap = "No Drummap";
    static constexpr const char* kSeparator = "~-~";
    static constexpr const char* kOpenSetup = "Drummap Setup...";

    // The class factory's: neither pool nor track.
    PDrumMapValue() : PDrumMapValue(nullptr, nullptr) {}
    // Neither is retained: the pool is the project's, the track the editor's.
    PDrumMapValue(PDrumMapLookup* pool, MMidiTrack* track);
    CmObject* clone() const override { return clonesAs("PDrumMapValue") ? new PDrumMapValue(*this) : nullptr; }

    // Without a pool nothing happens. A value past the maps opens the setup and is not taken.
    void setValue(int32_t value) override;
    // The maps, the separator and the setup; 0 without a pool.
    int32_t getMax() const override;
    void changeValue(int32_t value) override;
    void getString(CmStr& text) const override;

    PDrumMapLookup* getPool() const { return pool_; }
    MMidiTrack* getTrack() const { return track_; }

protected:
    PDrumMapValue(const PDrumMapValue&) = default;

private:
    PDrumMapLookup* pool_;
    MMidiTrack* track_;
};

// The choice of the sounds and order a drum editor shows for a track without a drum map:
// 0 the GM map's ("GM Default"), 1 to n the pool's maps.
class PNoteNameSourceValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(PNoteNameSourceValue, UIntValue)
public:
    static constexpr const char* kGMDefault = "GM Default";

    // Not retained: the pool is the project's.
    explicit PNoteNameSourceValue(PDrumMapLookup* pool = nullptr) : UIntValue(0, 0), pool_(pool) {}
    CmObject* clone() const override { return clonesAs("PNoteNameSourceValue") ? new PNoteNameSourceValue(*this) : nullptr; }

    // The pool's maps; 0 without a pool.
    int32_t getMax() const override;
    void getString(CmStr& text) const override;
    // The map chosen; none for the GM names.
    PDrumMap* getChosenMap() const;

protected:
    PNoteNameSourceValue(const PNoteNameSourceValue&) = default;

private:
    PDrumMapLookup* pool_;
};

void registerDrumMapValueClasses();

} // namespace lumetra
