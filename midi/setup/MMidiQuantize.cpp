/*
 * Snaps tick positions to a grid that restarts in every bar. findBar gets the bar from an
 * MBarProvider and makes the position relative to it; the snapped point is then put back on the
 * bar's start. The base class walks the positions that getGridPosition answers, which
 * MQuantizePattern uses for its sorted list, while MGridQuantize computes the interval directly.
 * The rest stores, names and compares these objects, fills the preset list and registers the
 * classes.
 */
#include "midi/setup/MMidiQuantize.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "foundation/presets/FPresetList.h"
#include "foundation/presets/FPresetPool.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/text/UTranslator.h"
#include "persistence/attributes/FAttributes.h"
#include "transport/TSignatureMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumetra {

namespace {

// The largest int32 value, so that the clamped position in findBar can be converted to a tick.
constexpr double kMaxPosition = 2147483647.0;
constexpr int32_t kWalkSteps = 255;

// Keeps swing and capture fraction within 0 to 1: 1.7 gives 1, -0.2 gives 0.
double clampUnit(double value)
{
    if (!(value > 0.0)) // also not a number
        return 0.0;
    return value > 1.0 ? 1.0 : value;
}

// The chosen point of the interval prev <= p < next; ties of nearest go to prev.
double choose(double prev, double next, double p, int32_t mode, bool& tookNext)
{
    // Modes other than kLower and kUpper count as nearest: between 0 and 480, 240 stays at 0 and
    // 241 goes to 480. tookNext tells the caller which end was chosen, which decides whether swing
    // applies.
    if (mode == MMidiQuantize::kLower)
        tookNext = false;
    else if (mode == MMidiQuantize::kUpper)
        tookNext = true;
    else
        tookNext = !(p - prev <= next - p);
    return tookNext ? next : prev;
}

} // namespace

bool MSignatureBarProvider::getBar(int32_t tick, double& start, double& end) const
{
    TBarPosition position;
    if (!map_.getBarPosition(tick, position))
        return false;
    start = position.barStart;
    // The length comes from the signature that holds at the tick, not from the start of the
    // following bar.
    end = double(position.barStart) + signatureLengths(position.numerator, position.denominator).bar;
    return true;
}

bool MFixedBarProvider::getBar(int32_t tick, double& start, double& end) const
{
    // Written so that zero, negative lengths and not a number all fail before the division.
    if (!(barLength_ > 0.0))
        return false;
    // With a bar length of 1920, tick 2000 gives 1920 to 3840. Rounding down also holds below
    // zero: tick -1 gives -1920 to 0.
    start = std::floor(double(tick) / barLength_) * barLength_;
    end = start + barLength_;
    return true;
}

// --- MMidiQuantize -------------------------------------------------------------------

bool MMidiQuantize::findBar(double position, const MBarProvider& bars, double& start, double& p, double& length)
{
    const double clamped = std::min(std::max(position, 0.0), kMaxPosition);
    double end = 0.0;
    // The bar is looked up by the whole tick, while p keeps the fraction: 1920.7 asks for tick
    // 1920.
    if (!bars.getBar(int32_t(clamped), start, end))
        return false;
    p = clamped - start;
    length = end - start;
    // A provider whose bar does not hold the position leaves nothing to snap to.
    return p >= 0.0 && p < length;
}

double MMidiQuantize::quantize(double position, const MBarProvider& bars, int32_t mode) const
{
    if (position < 0.0)
        return 0.0;
    double start = 0.0, p = 0.0, length = 0.0;
    if (!findBar(position, bars, start, p, length))
        return position;
    double prev = getGridPosition(0);
    // A pattern may start after the bar line. A position before its first point has no lower
    // neighbour and stays where it is.
    if (p < prev)
        return position;
    for (int32_t i = 1; i <= kWalkSteps; ++i) {
        // The bar end is the last point to snap to. The pattern 0, 700 in a bar of 1920 gives 0,
        // 700, 1400, 1920, so 1800 goes to the next bar line.
        const double next = std::min(getGridPosition(i), length);
        if (prev <= p && p < next) {
            bool tookNext = false;
            return choose(prev, next, p, mode, tookNext) + start;
        }
        prev = next;
    }
    // More than kWalkSteps intervals into the bar, the position comes back unchanged.
    return position;
}

int32_t MMidiQuantize::getStepKind(int32_t index, double& position) const
{
    position = getGridPosition(index);
    if (position == 0.0)
        return kStepBar;
    const double whole = std::trunc(position);
    // The size test comes first because a pattern of one position answers the largest double,
    // which does not fit int64_t. The fraction is dropped, so 480.4 still counts as a beat.
    if (std::fabs(whole) < 9.0e15 && int64_t(whole) % 480 == 0)
        return kStepBeat;
    return kStepPlain;
}

FPresetList* MMidiQuantize::getPresetList()
{
    FPresetList* list = FPresetPool::findList(kPresetCategory);
    // A list that already has entries is left alone; only an empty one is filled, with 7 straight,
    // 6 triplet and 6 dotted grids. The whole note comes only as straight.
    if (!list || list->getPresetCount() > 0)
        return list;
    auto add = [list](int16_t grid, int16_t type) {
        auto* quantize = new MGridQuantize(grid, type);
        CmStr name;
        quantize->getName(name);
        list->addPreset(quantize, name.text(), true); // takes over the reference
    };
    for (int16_t grid = 0; grid <= 6; ++grid)
        add(grid, MGridQuantize::kStraight);
    for (int16_t grid = 1; grid <= 6; ++grid)
        add(grid, MGridQuantize::kTriplet);
    for (int16_t grid = 1; grid <= 6; ++grid)
        add(grid, MGridQuantize::kDotted);
    return list;
}

// Gives grid presets the name getName builds now, for instance after the language changed. Names
// marked as renamed are kept, and presets that are not grids are skipped.
void MMidiQuantize::renameUnedited()
{
    FPresetList* list = FPresetPool::findList(kPresetCategory);
    if (!list)
        return;
    for (int32_t i = 0; i < list->getPresetCount(); ++i) {
        auto* grid = dynamic_cast<MGridQuantize*>(list->getPresetObject(i));
        if (!grid || list->isRenamed(i))
            continue;
        CmStr name;
        grid->getName(name);
        list->renamePreset(i, name.text());
        // Renaming marks the name as edited; a generated name is not the user's.
        list->clearRenamed(i);
    }
}

// --- MGridQuantize -------------------------------------------------------------------

MGridQuantize::MGridQuantize(int16_t grid, int16_t type)
{
    // Through the setters, so that the limits hold from the start.
    setGrid(grid);
    setType(type);
}

// The setters clamp instead of refusing. getGridLength relies on that: type_ indexes a table of
// three and grid_ is a shift count.
void MGridQuantize::setGrid(int16_t grid) { grid_ = std::clamp<int16_t>(grid, 0, kMaxGrid); }
void MGridQuantize::setType(int16_t type) { type_ = std::clamp<int16_t>(type, kStraight, kDotted); }
void MGridQuantize::setSwing(double swing) { swing_ = clampUnit(swing); }
void MGridQuantize::setMaxDiff(double maxDiff) { maxDiff_ = clampUnit(maxDiff); }
void MGridQuantize::setTuplet(int16_t tuplet) { tuplet_ = std::clamp<int16_t>(tuplet, 1, kMaxTuplet); }

double MGridQuantize::getGridLength() const
{
    // Quarter notes in a straight, triplet and dotted whole note. At grid 2 they give 480, 320 and
    // 720 ticks.
    static constexpr double kFactor[3] = {4.0, 8.0 / 3.0, 6.0};
    double g = 480.0 * kFactor[type_] / double(1 << grid_);
    if (tuplet_ >= 2) {
        // n notes in the time of the largest power of two not above n (a quintuplet
        // sixteenth is a quarter in five).
        int32_t span = 1;
        // Tuplet 3 gives span 2 and tuplet 7 gives span 4, so a grid of 480 becomes 320 for three
        // and about 274 for seven. Below 2 there is no tuplet.
        while (span * 2 <= tuplet_)
            span *= 2;
        g = g * span / tuplet_;
    }
    return g;
}

double MGridQuantize::getTripletLength() const { return 480.0 * (8.0 / 3.0) / double(1 << grid_); }

// 0 means no limit, not a range of nothing; quantize makes the same distinction.
double MGridQuantize::getCaptureRange() const { return maxDiff_ > 0.0 ? maxDiff_ * getGridLength() : 0.0; }

// Full swing moves the second of two notes to the triplet position: eighths of 240 ticks get 2 *
// 160 - 240 = 80, so the note at 240 lands on 320, two thirds of the pair. Swing 0.5 moves it by
// 40.
double MGridQuantize::swingOffset() const { return swing_ * (2.0 * getTripletLength() - getGridLength()); }

double MGridQuantize::quantize(double position, const MBarProvider& bars, int32_t mode) const
{
    if (position < 0.0)
        return 0.0;
    double start = 0.0, p = 0.0, length = 0.0;
    if (!findBar(position, bars, start, p, length))
        return position;
    const double g = getGridLength();
    // The interval that holds p starts at floor(p / g) x g; a step either way mends the
    // rounding of the division, so the answer is the walk's from i = 1.
    int64_t i = int64_t(std::floor(p / g)) + 1;
    // Both ends stop at the bar's length, so a last interval may be short: dotted quarters in a
    // bar of 1920 give 0, 720, 1440, 1920.
    auto prevOf = [&](int64_t k) { return std::min(double(k - 1) * g, length); };
    auto nextOf = [&](int64_t k) { return std::min(double(k) * g, length); };
    while (i > 1 && p < prevOf(i))
        --i;
    // Ends because findBar answered p below length, and nextOf reaches length for a large enough
    // k.
    while (!(p < nextOf(i)))
        ++i;
    bool tookNext = false;
    // The choice is made on the even grid and swing is added afterwards: with eighths at full
    // swing, 235 picks 240 and lands on 320.
    double result = choose(prevOf(i), nextOf(i), p, mode, tookNext) + start;
    const int64_t chosen = tookNext ? i : i - 1;
    if (swings() && (chosen & 1) != 0)
        result += swingOffset();
    // Measured after swing and only for nearest. With a grid of 480 and maxDiff 0.25, a point up
    // to 120 ticks away captures the position; beyond that it stays.
    if (mode == kNearest && maxDiff_ > 0.0 && std::fabs(result - position) > maxDiff_ * g)
        return position;
    return result;
}

double MGridQuantize::getGridPosition(int32_t index) const
{
    if (index == 0)
        return 0.0;
    // Not limited to a bar, unlike quantize. Eighths at full swing give 0, 320, 480, 800.
    double position = double(index) * getGridLength();
    if (swings() && (index & 1) != 0)
        position += swingOffset();
    return position;
}

void MGridQuantize::getName(CmStr& name) const
{
    quantize_text::noteValue(grid_, name);
    // The word is added only when no tuplet, swing or capture text follows. Untranslated, a plain
    // eighth triplet reads "1/8 Note T" and a sixteenth with half capture "1/16 M-50%".
    if (tuplet_ <= 1 && swing_ <= 0.0 && maxDiff_ <= 0.0) {
        name += " ";
        name += UTranslator::instance().translate("Note");
    }
    if (type_ == kTriplet || type_ == kDotted)
        quantize_text::appendTypeMark(type_ == kTriplet, name);
    CmStr part;
    if (tuplet_ >= 2) {
        part.format(UTranslator::instance().translate("%d-let"), int(tuplet_));
        name += " ";
        name += part;
    }
    if (swing_ > 0.0 && type_ == kStraight && tuplet_ <= 1) {
        // The percentage is cut, not rounded: 0.675 shows as 67.
        part.format(UTranslator::instance().translate("Sw-%d%%"), int(swing_ * 100.0));
        name += " ";
        name += part;
    }
    if (maxDiff_ > 0.0) {
        part.format(UTranslator::instance().translate("M-%d%%"), int(maxDiff_ * 100.0));
        name += " ";
        name += part;
    }
}

bool MGridQuantize::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    // A null or an object of another class fails the cast and is unequal. The fractions are
    // compared exactly.
    auto* grid = dynamic_cast<const MGridQuantize*>(other);
    return grid && grid->grid_ == grid_ && grid->type_ == type_ && grid->swing_ == swing_ &&
           grid->maxDiff_ == maxDiff_ && grid->tuplet_ == tuplet_;
}

bool MGridQuantize::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    // read takes the fields in this order and with these widths, so the two must change together.
    return s->writeInt16(grid_) && s->writeInt16(type_) && s->writeDouble(swing_) && s->writeDouble(maxDiff_) &&
           s->writeInt16(tuplet_);
}

bool MGridQuantize::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int16_t grid = 0, type = 0, tuplet = 0;
    double swing = 0.0, maxDiff = 0.0;
    // Read into locals first, so a stream that ends early leaves the object as it was.
    if (!(s->readInt16(grid) && s->readInt16(type) && s->readDouble(swing) && s->readDouble(maxDiff) &&
          s->readInt16(tuplet)))
        return false;
    // Stored values come from files of others: out of range they would stall the grid.
    setGrid(grid);
    setType(type);
    setSwing(swing);
    setMaxDiff(maxDiff);
    setTuplet(tuplet);
    return true;
}

bool MGridQuantize::saveAttributes(FAttributes& attributes)
{
    return attributes.setInt("Grid", grid_) && attributes.setInt("Type", type_) &&
           attributes.setFloat("Swing", swing_) && attributes.setFloat("MaxDiff", maxDiff_) &&
           attributes.setInt("Tuplet", tuplet_);
}

bool MGridQuantize::loadAttributes(FAttributes& attributes)
{
    // An attribute that is absent leaves its field at the present value, and the result is true
    // either way.
    int16_t value = 0;
    double number = 0.0;
    if (attributes.getInt16("Grid", value))
        setGrid(value);
    if (attributes.getInt16("Type", value))
        setType(value);
    if (attributes.getDouble("Swing", number))
        setSwing(number);
    if (attributes.getDouble("MaxDiff", number))
        setMaxDiff(number);
    if (attributes.getInt16("Tuplet", value))
        setTuplet(value);
    return true;
}

// --- MQuantizePattern ----------------------------------------------------------------

void MQuantizePattern::addPosition(double ticks)
{
    // Keeps the list ascending, as the walk requires. Equal positions are kept too; the empty
    // interval between them never holds a position, so the walk steps over it.
    positions_.insert(std::upper_bound(positions_.begin(), positions_.end(), ticks), ticks);
}

double MQuantizePattern::quantize(double position, const MBarProvider& bars, int32_t mode) const
{
    // Without positions every grid point would be 0 and the walk would run all its steps for
    // nothing.
    if (positions_.empty())
        return position < 0.0 ? 0.0 : position;
    return MMidiQuantize::quantize(position, bars, mode);
}

double MQuantizePattern::getGridPosition(int32_t index) const
{
    const int32_t n = int32_t(positions_.size());
    if (n == 0 || index < 0)
        return 0.0;
    if (index < n)
        return positions_[size_t(index)];
    // One position: the next occurrence is in the next bar, beyond any bar end.
    if (n == 1)
        return std::numeric_limits<double>::max();
    // The pattern repeats after its last position plus the second one, which is the first step
    // when it starts at 0: 0, 240, 480, 720 repeats at 960, and index 5 gives 960 + 240 = 1200.
    const double repeat = positions_[size_t(n - 1)] + positions_[1];
    return double(index / n) * repeat + positions_[size_t(index % n)];
}

void MQuantizePattern::getName(CmStr& name) const { name = UTranslator::instance().translate("Pattern"); }

bool MQuantizePattern::isEqual(const CmObject* other) const
{
    if (other == this)
        return true;
    auto* pattern = dynamic_cast<const MQuantizePattern*>(other);
    return pattern && pattern->positions_ == positions_;
}

bool MQuantizePattern::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    if (positions_.size() > size_t(INT32_MAX) || !s->writeInt32(int32_t(positions_.size())))
        return false;
    for (double position : positions_)
        if (!s->writeDouble(position))
            return false;
    return true;
}

bool MQuantizePattern::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    int32_t count = 0;
    // The count is checked before anything is read by it, so a damaged one cannot start a huge
    // loop.
    if (!s->readInt32(count) || count < 0 || count > kMaxPositions)
        return false;
    std::vector<double> positions;
    for (int32_t i = 0; i < count; ++i) {
        double position = 0.0;
        if (!s->readDouble(position) || !std::isfinite(position))
            return false;
        positions.push_back(position);
    }
    // Files from elsewhere may hold them in any order; the walk needs them ascending.
    std::stable_sort(positions.begin(), positions.end());
    // Replaced only after every value was read, so a failed read keeps the old pattern.
    positions_ = std::move(positions);
    return true;
}

bool MQuantizePattern::saveAttributes(FAttributes& attributes)
{
    // The loop below appends, so values left from an earlier save would otherwise be stored again
    // with the new ones.
    attributes.removeNamed(attributes.getMembers(), "Positions");
    for (double position : positions_)
        if (!attributes.appendFloat("Positions", position))
            return false;
    return true;
}

bool MQuantizePattern::loadAttributes(FAttributes& attributes)
{
    double position = 0.0;
    // Loaded positions join those already held, so the count starts from them to keep to
    // kMaxPositions. Values that are not finite are left out but still counted.
    int32_t count = int32_t(positions_.size());
    attributes.rewind("Positions");
    while (count < kMaxPositions && attributes.getNextFloat("Positions", position)) {
        if (std::isfinite(position))
            addPosition(position);
        ++count;
    }
    return true;
}

// --- MQuantizeGridValue -------------------------------------------------------------

MQuantizeGridValue::MQuantizeGridValue(int32_t grid)
{
    // The strings go in by exponent, so the value is itself the grid number: 2 is 1/4.
    for (int32_t exponent = 0; exponent <= MGridQuantize::kMaxGrid; ++exponent) {
        CmStr text;
        quantize_text::noteValue(exponent, text);
        appendString(text.text());
    }
    setValue(std::clamp<int32_t>(grid, 0, MGridQuantize::kMaxGrid));
}

// --- texts ---------------------------------------------------------------------------

namespace quantize_text {

// The clamp keeps the shift within range; the texts run from 1/1 to 1/128.
void noteValue(int32_t exponent, CmStr& text) { text.format("1/%d", 1 << std::clamp(exponent, 0, 7)); }

void appendTypeMark(bool triplet, CmStr& text)
{
    UTranslator& translator = UTranslator::instance();
    const char* word = translator.translate(triplet ? "Triplet" : "Dotted");
    text += " ";
    // Japanese gets the whole word, other languages its first character, such as T or D. An empty
    // word leaves just the space.
    if (translator.isLanguage("jp"))
        text += word;
    else if (word && *word)
        text += word[0];
}

} // namespace quantize_text

void registerQuantizeClasses()
{
    // Registered first because the two quantize classes name its record as their parent. It has no
    // creating function, so no instance is made by class.
    const FClass& base = registerClass<MMidiQuantize>(FShared::classRecord(), nullptr);
    registerClass<MGridQuantize>(&base, &createDefaultInstance<MGridQuantize>);
    registerClass<MQuantizePattern>(&base, &createDefaultInstance<MQuantizePattern>);
    registerClass<MQuantizeGridValue>(UStringListValue::classRecord(), &createDefaultInstance<MQuantizeGridValue>);
    // The MIDI setup stores its current quantize in the settings file.
    FDefaultPool::allowObjectClass("MGridQuantize");
    FDefaultPool::allowObjectClass("MQuantizePattern");
    FPresetPool::allowPresetClass("MGridQuantize");
    FPresetPool::allowPresetClass("MQuantizePattern");
    FPresetPool::addLoadedHook(&MMidiQuantize::renameUnedited);
}

} // namespace lumetra
