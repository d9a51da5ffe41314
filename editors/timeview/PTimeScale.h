#pragma once
// The horizontal coordinate model of one editor: the display format, the domain in which
// pixels are linear, the range (pixel 0 is its start), the resolution in scale units per
// pixel with its limits, the grid that rulers and views draw, and snapping to the grid or
// to the chosen snap unit. PTimeSnapper, the editors' snapper base, snaps through it.

#include <typeinfo>
#include <cstdint>

#include "foundation/object/FShared.h"
#include "transport/TTime.h"
#include "ui/draw/UGeometry.h"

namespace lumetra {

class FDefaults;
class GEditUnitController;
class PTimeEditController;
class PTimeScaleSnapValue;
class PTimeScaleValue;
class TSignatureMap;
class TTempoMap;
class UDrawDevice;

// What the musical snap choice "Use Quantize" rounds with: a tick position to its
// quantized position under a signature map, in a snapping direction (0 nearest, 1 down,
// 2 up).
class PTimeQuantizer {
public:
    virtual double quantize(double ticks, TSignatureMap* signatures, int32_t direction) = 0;

protected:
    ~PTimeQuantizer() = default;
};

class PTimeScale : public FShared {
    LUMETRA_DECLARE_CLASS(PTimeScale, FShared)
public:
    // Flag bits.
    static constexpr int32_t kOffersLinearMode = 0x1;
    static constexpr int32_t kIgnoreNextFormat = 0x8;
    static constexpr int32_t kSnapLocate = 0x10;
    static constexpr int32_t kResolutionChanged = 0x100;
    static constexpr int32_t kOriginChanged = 0x200;
    static constexpr int32_t kLinearModeChanged = 0x400;
    static constexpr int32_t kChangeBits = kResolutionChanged | kOriginChanged | kLinearModeChanged;

    static constexpr double kInitialResolution = 0.05;
    static constexpr double kInitialMaxResolution = 100000.0;
    // The lowest resolution any scale takes: the mapping divides by it.
    static constexpr double kResolutionFloor = 1e-9;
    static constexpr int32_t kMusicalStep = 120;
    static constexpr int32_t kMaxTickSteps = 32000;

    // Without a controller the scale shows the transport's display domain; with one it
    // follows the transport device's display-format value.
    explicit PTimeScale(PTimeEditController* controller = nullptr);
    PTimeScale& operator=(const PTimeScale&) = delete;
    ~PTimeScale() override;
    // Only the class itself: a kind below it without a clone of its own answers none.
    CmObject* clone() const override
    {
        return typeid(*this) == typeid(PTimeScale) ? new PTimeScale(*this) : nullptr;
    }

    virtual void setResolution(double resolution);
    virtual void copyResolution(PTimeScale* other);
    virtual double getResolution() const { return resolution_; }
    virtual PTimeScaleValue* getZoomValue();
    virtual void setDisplayFormat(int32_t id);
    virtual void setDisplayDomain(const TTimeDomain& domain);
    virtual const TTimeDomain& getDisplayDomain() const { return displayDomain_; }
    virtual void setStart(const TTime& time) { start_.setTime(time); }
    virtual void getStart(TTime& time) const { time.setTime(start_); }
    virtual void setEnd(const TTime& time) { end_.setTime(time); }
    virtual void getEnd(TTime& time) const { time.setTime(end_); }
    virtual bool getGridPoint(int32_t index, int32_t& x, int32_t& level);
    virtual bool indexToTime(int32_t index, TTime& time) const;
    virtual bool timeToIndex(const TTime& time, int32_t& index) const;
    virtual bool timeToPixel(const TTime& time, int32_t& x) const;
    virtual bool pixelToTime(int32_t x, TTime& time) const;
    virtual int32_t getLevelCount() const { return 3; }
    virtual int32_t getIndexLevel(int32_t index) const;
    virtual bool drawGrid(UDrawDevice& port, const URect& area, int32_t minimumLevel);

    void setController(PTimeEditController* controller);
    PTimeEditController* getController() const { return controller_; }
    // Attaches the scale to the transport position through the controller, which then
    // listens to the transport device, or detaches it (null): the controller before stops
    // listening. Not retained: a controller detaches its scale before it goes.
    void setFollowController(PTimeEditController* controller);
    PTimeEditController* getFollowController() const { return follow_; }
    // The scale whose linear mode and resolution this one copies (retained).
    void setMaster(PTimeScale* master);
    void setMaps(TTempoMap* tempoMap, TSignatureMap* signatureMap);
    void setQuantizer(PTimeQuantizer* quantizer);
    PTimeQuantizer* getQuantizer() const { return quantizer_; }
    void setSampleRate(double rate);
    double getRangeLimit() const;
    // The effective lower bound of the resolution.
    double getLowResolution() const;
    double getMaxResolution() const { return maxResolution_; }
    void setMaxResolution(double resolution) { maxResolution_ = resolution; }
    double getMinResolution() const { return minResolution_; }
    void setMinResolution(double resolution);
    void getOrigin(TTime& time) const;
    bool setOrigin(const TTime& time);
    void syncZoomValue();
    void updateGrid(int32_t x);
    bool snapTime(TTime& time, int32_t direction, bool useSnapValue);
    // Onto a line of the current grid (direction 0 nearest, 1 down, 2 up).
    bool snapToGrid(TTime& time, int32_t direction) { return snapTime(time, direction, false); }
    const TTimeDomain& getDomain() const { return getDisplayDomain(); }
    bool snapToSnapValue(TTime& time, int32_t direction);
    double getSnapUnitLength();
    void setTimeLinear();
    bool isTimeLinear() const { return scaleDomain_.getId() == kDomainSeconds; }
    void setBarsBeatsLinear(TTempoMap* tempoMap, TSignatureMap* signatureMap);
    bool isBarsBeatsLinear() const { return scaleDomain_.isMusical(); }
    const TTimeDomain& getScaleDomain() const { return scaleDomain_; }
    PTimeScaleSnapValue* getSnapValue();
    bool hasSnapValue() const { return snapValue_ != nullptr; }
    void loadSnapSettings(FDefaults& section);
    void saveSnapSettings(FDefaults& section);
    void resetSnapSettings(FDefaults& section);

    int32_t getFlags() const { return flags_; }
    void setFlags(int32_t bits, bool on) { flags_ = on ? (flags_ | bits) : (flags_ & ~bits); }
    double getGridStep() const { return step_; }
    int32_t getMajorCount() const { return major_; }
    int32_t getMediumCount() const { return medium_; }
    int32_t getLabelInterval() const { return labelInterval_; }
    int32_t getMinLabelDistance() const { return minLabelDistance_; }
    // The signature map of the musical format: the display domain's, else the scale's own.
    TSignatureMap* getSignatureMap() const;
    // The tempo map the scale was given; none.
    TTempoMap* getTempoMap() const { return tempoMap_; }
    // The snap choice: the snap value's index, else 0 musical and 3 otherwise.
    int32_t getSnapChoice() const;
    // The colour of each grid level (index 1..3); drawing a musical grid makes level 3
    // colour 8 for every grid drawn afterwards. Tests put the table back.
    static int32_t getLevelColor(int32_t level);
    static void resetLevelColorsForTesting();

    // Rulers draw as the grid does: the start moved by the origin while drawing (answers
    // the start to put back afterwards), and the musical level threshold of a bar of that
    // width with the grid's one-pixel tolerance.
    TTime beginOriginDrawing();
    void endOriginDrawing(const TTime& saved) { start_ = saved; }
    int32_t getMusicalLevelThreshold(int32_t distance, int32_t numerator, int32_t denominator) const
    {
        return musicalThreshold(distance, numerator, denominator, true);
    }

    void update(CmObject* sender, int32_t hint) override;
    // The change bits are cleared after each change notification.
    void didChange() override { flags_ &= ~kChangeBits; }

protected:
    // The domains, times, maps (a reference each), quantizer, resolution and grid as they
    // stand, and the controller's display format followed as well. What registers the
    // source elsewhere stays with it: its master, the controller it follows, and its zoom
    // and snap values (the copy makes its own on first use).
    PTimeScale(const PTimeScale& other);

private:
    // The scale-domain pixel of a scale-domain value.
    int32_t unitsToPixel(double units) const;
    double displayValue(const TTime& time) const { return time.convertInto(displayDomain_); }
    void updateLabelInterval();
    bool isFollowingTransport() const;
    void snapMusicalGrid(TTime& time, int32_t direction);
    int32_t musicalThreshold(int32_t distance, int32_t numerator, int32_t denominator, bool tolerant) const;
    int32_t musicalSnapIndex(double ticks, int32_t level) const;
    void drawMusicalGrid(UDrawDevice& port, const URect& area, int32_t minimumLevel);
    void drawLinearGrid(UDrawDevice& port, const URect& area, int32_t minimumLevel);
    void takeLinearMode(const TTimeDomain& domain);
    CmObject* displayFormatValue() const;

    PTimeEditController* controller_ = nullptr;
    PTimeEditController* follow_ = nullptr;
    PTimeScale* master_ = nullptr;
    TTimeDomain displayDomain_;
    TTimeDomain scaleDomain_;
    TTime start_;
    TTime end_;
    TTime origin_;
    TTempoMap* tempoMap_ = nullptr;
    TSignatureMap* signatureMap_ = nullptr;
    PTimeQuantizer* quantizer_ = nullptr;
    double sampleRate_ = 0.0;
    int32_t flags_ = 0;
    double resolution_ = 0.0;
    double step_ = 1.0;
    int32_t major_ = 0;
    int32_t medium_ = 0;
    int32_t labelInterval_ = 1;
    PTimeScaleSnapValue* snapValue_ = nullptr;
    double maxResolution_ = kInitialMaxResolution;
    double minResolution_ = 0.0;
    PTimeScaleValue* zoomValue_ = nullptr;
    int32_t minLabelDistance_ = 100;
    // The display-format value the scale depends on while it has a controller.
    CmObject* formatValue_ = nullptr;
};

// The snapper base of the editors: rounds by the snap choice through the editor's scale.
class PTimeSnapper : public FShared {
    LUMETRA_DECLARE_CLASS(PTimeSnapper, FShared)
public:
    PTimeSnapper() = default;
    explicit PTimeSnapper(GEditUnitController* unit) : unit_(unit) {}
    CmObject* clone() const override { return new PTimeSnapper(unit_); }

    virtual bool snapTime(TTime& time, CmObject* context, int32_t direction);
    virtual bool snapPoint(int32_t& x, CmObject* context);
    virtual bool isShuffleMode() { return false; }
    virtual bool isZeroCrossingSnap() { return false; }
    // The names the event editors call them by.
    bool snapCoordinate(int32_t& x, CmObject* context) { return snapPoint(x, context); }
    bool isShuffle() { return isShuffleMode(); }
    bool snapsToZeroCrossing() { return isZeroCrossingSnap(); }

    GEditUnitController* getUnit() const { return unit_; }
    void setUnit(GEditUnitController* unit) { unit_ = unit; }
    PTimeEditController* getEditController() const;

private:
    GEditUnitController* unit_ = nullptr; // not retained
};

void registerTimeScaleClasses();

} // namespace lumetra
