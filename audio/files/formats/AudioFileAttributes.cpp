// The attribute and loop operations of AudioFile.
#include "audio/files/formats/AudioAttribute.h"
#include "audio/files/streams/AudioFile.h"

namespace lumetra {

namespace {

int32_t indexOfAttribute(CmArray& list, const char* name) { return AudioAttribute::indexIn(list, name); }

AudioAttribute* findAttribute(CmArray& list, const char* name) { return AudioAttribute::findIn(list, name); }

// Marks the file busy for the length of a change and answers whether the header may be
// marked dirty afterwards (it was not busy on entry).
class BusyScope {
public:
    // The old state is taken in the initialiser list, before the body raises the flag; read any
    // later it would always be true.
    explicit BusyScope(AudioFile& file) : file_(file), wasBusy_(file.hasFileFlag(AudioFile::kHandlerBusy))
    {
        file_.setFileFlag(AudioFile::kHandlerBusy, true);
    }
    // Restores the earlier state instead of clearing it, so an inner scope that ends leaves the
    // flag up for the outer one.
    ~BusyScope() { file_.setFileFlag(AudioFile::kHandlerBusy, wasBusy_); }
    // Has to be called before the scope ends and only after a real change. Changes made while the
    // file was already busy don't mark the header dirty.
    void changed()
    {
        if (!wasBusy_)
            file_.setFileFlag(AudioFile::kHeaderDirty, true);
    }

private:
    AudioFile& file_;
    bool wasBusy_;
};

} // namespace

// The pointer is borrowed: the attribute keeps its reference and releases the object when it is
// replaced or removed. Null means either no such name or a value of another kind.
CmObject* AudioFile::getObjectAttribute(const char* name)
{
    ensureFormat();
    AudioAttribute* attribute = findAttribute(attributes_, name);
    return attribute ? attribute->getObject() : nullptr;
}

bool AudioFile::getIntAttribute(const char* name, int32_t& value)
{
    ensureFormat();
    AudioAttribute* attribute = findAttribute(attributes_, name);
    // The kind is tested here because getInt answers 0 for other kinds, which would look like a
    // stored 0. On false the caller's value is untouched.
    if (!attribute || attribute->getKind() != AudioAttribute::kInt)
        return false;
    value = attribute->getInt();
    return true;
}

bool AudioFile::getFloatAttribute(const char* name, double& value)
{
    ensureFormat();
    AudioAttribute* attribute = findAttribute(attributes_, name);
    if (!attribute || attribute->getKind() != AudioAttribute::kFloat)
        return false;
    value = attribute->getFloat();
    return true;
}

void AudioFile::setIntAttribute(const char* name, int32_t value)
{
    BusyScope busy(*this);
    if (AudioAttribute* attribute = findAttribute(attributes_, name)) {
        if (attribute->getInt() == value)
            return;
        attribute->setInt(value);
    } else {
        attributes_.add(new AudioAttribute(CmStr(name), value));
    }
    // Reached only when a value was replaced or added; the early return above skips it, and the
    // scope's destructor still restores the busy flag.
    busy.changed();
}

void AudioFile::setFloatAttribute(const char* name, double value)
{
    BusyScope busy(*this);
    if (AudioAttribute* attribute = findAttribute(attributes_, name)) {
        if (attribute->getFloat() == value)
            return;
        attribute->setFloat(value);
    } else {
        attributes_.add(new AudioAttribute(CmStr(name), value));
    }
    busy.changed();
}

// A null object removes the attribute. Otherwise the caller's reference passes to the existing
// attribute or to a new one, so the caller must not release it afterwards.
void AudioFile::setObjectAttribute(const char* name, CmObject* object)
{
    BusyScope busy(*this);
    const int32_t index = indexOfAttribute(attributes_, name);
    if (!object) {
        if (index >= 0)
            attributes_.removeAt(index);
    } else if (index >= 0) {
        static_cast<AudioAttribute*>(attributes_.at(index))->setObject(object);
    } else {
        attributes_.add(new AudioAttribute(CmStr(name), object));
    }
    busy.changed();
}

bool AudioFile::removeAttribute(const char* name)
{
    BusyScope busy(*this);
    const int32_t index = indexOfAttribute(attributes_, name);
    // An absent name returns before changed(), so the header isn't marked dirty for nothing.
    if (index < 0)
        return false;
    attributes_.removeAt(index);
    busy.changed();
    return true;
}

void AudioFile::removeAllAttributes() { attributes_.removeAll(); }

namespace {
// The pair that external loop i occupies: the mirror copy of loop 0 sits at pair 1.
int32_t pairOf(const AudioFile& file, int32_t index)
{
    // With the flag set, index 0 stays 0 and index 1 becomes 2, so getLoop and setLoop never
    // address the mirror at pair 1 directly.
    return file.hasFileFlag(AudioFile::kFirstLoopMirrored) && index > 0 ? index + 1 : index;
}

// Room is checked for two values because a loop goes in as start and end. An empty list first gets
// space for at least ten values, which is five pairs.
void reserveLoops(std::vector<int64_t>& points)
{
    // Grows by ten values at a time.
    if (points.size() + 2 > points.capacity())
        points.reserve(points.capacity() + 10);
}
} // namespace

int32_t AudioFile::getLoopCount()
{
    ensureFormat();
    return int32_t(loopPoints_.size() / 2);
}

bool AudioFile::getLoop(int32_t index, int64_t& start, int64_t& end)
{
    ensureFormat();
    const int32_t pair = pairOf(*this, index);
    // The negative test comes before the cast, since a negative pair turned into size_t would be
    // huge. On false, start and end keep the caller's values.
    if (maxLoops_ < 1 || index < 0 || size_t(pair) >= loopPoints_.size() / 2)
        return false;
    start = loopPoints_[size_t(pair) * 2];
    end = loopPoints_[size_t(pair) * 2 + 1];
    return true;
}

bool AudioFile::setLoop(int32_t index, int64_t start, int64_t end)
{
    const int32_t pair = pairOf(*this, index);
    if (index < 0 || size_t(pair) >= loopPoints_.size() / 2)
        return false;
    // The mirror is written only if a second pair exists. With points 0, 500, 0, 500, setting loop
    // 0 to 100 and 900 gives 100, 900, 100, 900.
    const bool mirrored = hasFileFlag(kFirstLoopMirrored) && pair == 0 && loopPoints_.size() >= 4;
    bool changed = false;
    const int64_t values[2] = {start, end};
    for (size_t k = 0; k < 2; ++k) {
        int64_t& point = loopPoints_[size_t(pair) * 2 + k];
        if (point != values[k]) {
            point = values[k];
            changed = true;
        }
        if (mirrored && loopPoints_[2 + k] != values[k]) {
            loopPoints_[2 + k] = values[k];
            changed = true;
        }
    }
    // Setting a loop to the values it already has succeeds without marking the file dirty.
    if (changed)
        markDirty();
    return true;
}

bool AudioFile::addLoop(int64_t start, int64_t end)
{
    ensureFormat();
    // The limit is compared with the pairs stored before the addition: with a limit of 1, an empty
    // list accepts a loop and the next call is refused.
    if (int64_t(loopPoints_.size() / 2) >= maxLoops_)
        return false;
    // Must be noted before the pushes below, after which the list is no longer empty and the
    // mirror would never be added.
    const bool first = loopPoints_.empty();
    reserveLoops(loopPoints_);
    loopPoints_.push_back(start);
    loopPoints_.push_back(end);
    if (first && hasFileFlag(kFirstLoopMirrored)) {
        reserveLoops(loopPoints_);
        loopPoints_.push_back(start);
        loopPoints_.push_back(end);
    }
    markDirty();
    return true;
}

// Both values of a pair go together, which keeps starts at even positions and ends at odd ones.
// Later pairs move down by one, so indices held above the removed one no longer fit.
bool AudioFile::removeLoop(int32_t index)
{
    if (index < 0 || size_t(index) >= loopPoints_.size() / 2)
        return false;
    // The pair at internal index i, without the mirror shift.
    loopPoints_.erase(loopPoints_.begin() + ptrdiff_t(index) * 2, loopPoints_.begin() + ptrdiff_t(index) * 2 + 2);
    return true;
}

} // namespace lumetra
