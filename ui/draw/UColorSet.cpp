/*
 * Keeps a list of packed colours with their names, a second such list of defaults, and announces
 * changes to dependents. Each list is a pair of vectors in which position i of both belongs to one
 * entry, so every insertion or removal touches both. An edit raises a change flag and calls
 * notifyIfChanged, which announces at once or, during a suspension, lets the flags gather.
 * Clearing and restoring defaults suspend announcements, run the single-entry edits and then put
 * the earlier state back, so many edits are heard as one.
 */
#include "ui/draw/UColorSet.h"

#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "ui/draw/DrawArchive.h"

namespace lumetra {

namespace {

// Each stored entry takes at least its name's length word and its colour, so the lists
// grow only with entries that really arrive, never with a count alone.
bool readEntries(FArchive& archive, std::vector<CmStr>& names, std::vector<uint32_t>& colors)
{
    // The caller checks the stream for null first. On failure the vectors may hold the entries
    // read so far, which is why read passes locals.
    FByteStream* stream = archive.getStream();
    uint32_t count = 0;
    if (!stream->readUInt32(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        CmStr name;
        uint32_t color = 0;
        if (!archive.readString(name) || !stream->readUInt32(color))
            return false;
        names.push_back(std::move(name));
        colors.push_back(color);
    }
    return true;
}

bool writeEntries(FArchive& archive, const std::vector<CmStr>& names, const std::vector<uint32_t>& colors)
{
    FByteStream* stream = archive.getStream();
    if (!stream->writeUInt32(uint32_t(colors.size())))
        return false;
    for (size_t i = 0; i < colors.size(); ++i)
        if (!archive.writeString(names[i]) || !stream->writeUInt32(colors[i]))
            return false;
    return true;
}

} // namespace

UColorSet::UColorSet(const char* name) : name_(name) {}

// The copied flags include a suspension in force and any changes gathered but not yet announced,
// not just the fixed-size setting.
UColorSet::UColorSet(const UColorSet& other)
    : FShared(other), colors_(other.colors_), defaultColors_(other.defaultColors_), names_(other.names_),
      defaultNames_(other.defaultNames_), name_(other.name_), flags_(other.flags_)
{
}

void UColorSet::setName(const char* name)
{
    name_ = name;
    flags_ |= kNameChanged;
    notifyIfChanged();
}

void UColorSet::setFixedSize(bool fixed)
{
    if (fixed)
        flags_ |= kFixedSize;
    else
        flags_ &= ~kFixedSize;
}

// An accepted index inserts before that entry and moves the later ones up: index 1 in a list of
// three pushes entries 1 and 2 to 2 and 3. Any other index appends, which is what the callers here
// use -1 for. To overwrite a colour use setColorAt.
void UColorSet::setColor(const char* name, const UColor& color, int32_t index)
{
    if (isIndex(index)) {
        colors_.insert(colors_.begin() + index, color.getRGB());
        names_.insert(names_.begin() + index, CmStr(name));
    } else {
        colors_.push_back(color.getRGB());
        names_.emplace_back(name);
    }
    flags_ |= kEntriesChanged;
    notifyIfChanged();
}

void UColorSet::setColorAt(int32_t index, const UColor& color)
{
    if (!isIndex(index))
        return;
    colors_[size_t(index)] = color.getRGB();
    flags_ |= kColorsChanged;
    notifyIfChanged();
}

void UColorSet::setNameAt(int32_t index, const char* name)
{
    if (!isIndex(index))
        return;
    names_[size_t(index)] = name;
    // Renaming an entry is announced under the same flag as recolouring it; kNameChanged is for
    // the name of the set itself.
    flags_ |= kColorsChanged;
    notifyIfChanged();
}

void UColorSet::removeAt(int32_t index)
{
    if (!isIndex(index))
        return;
    colors_.erase(colors_.begin() + index);
    names_.erase(names_.begin() + index);
    flags_ |= kEntriesChanged;
    notifyIfChanged();
}

void UColorSet::removeAll()
{
    // The earlier state is saved because suspension is a single flag, not a count. Inside
    // restoreDefaults it is already set, and clearing it here would announce a half-restored list.
    const bool wasSuspended = areNotificationsSuspended();
    setNotificationsSuspended(true);
    while (getCount() > 0)
        removeAt(0);
    setNotificationsSuspended(wasSuspended);
}

const UColor& UColorSet::getColor(int32_t index) const
{
    if (isIndex(index))
        result_.setRGB(colors_[size_t(index)]);
    // The reference is to one member that the next valid call overwrites, so copy the colour
    // before asking for another. An index out of range returns whatever that member last held.
    return result_;
}

const CmStr& UColorSet::getColorName(int32_t index) const
{
    static const CmStr outOfRange("Index out of range!");
    return isIndex(index) ? names_[size_t(index)] : outOfRange;
}

void UColorSet::saveAsDefaults()
{
    defaultColors_ = colors_;
    defaultNames_ = names_;
}

void UColorSet::restoreDefaults()
{
    const bool wasSuspended = areNotificationsSuspended();
    setNotificationsSuspended(true);
    // A differing count means rebuilding the list, which raises kEntriesChanged. With equal counts
    // the entries are overwritten in place and only kColorsChanged is raised.
    if (defaultColors_.size() != colors_.size()) {
        removeAll();
        for (size_t i = 0; i < defaultColors_.size(); ++i)
            setColor(defaultNames_[i].block(), UColor(defaultColors_[i]), -1);
    } else {
        for (int32_t i = 0; i < getCount(); ++i) {
            setColorAt(i, UColor(defaultColors_[size_t(i)]));
            setNameAt(i, defaultNames_[size_t(i)].block());
        }
        flags_ &= ~kEntriesChanged;
    }
    setNotificationsSuspended(wasSuspended);
}

void UColorSet::setNotificationsSuspended(bool suspended)
{
    // Ending a suspension announces what was gathered. Passing false when none is in force does
    // nothing.
    if (suspended) {
        flags_ |= kNotificationsSuspended;
    } else if (areNotificationsSuspended()) {
        flags_ &= ~kNotificationsSuspended;
        notifyIfChanged();
    }
}

void UColorSet::notifyIfChanged()
{
    if (areNotificationsSuspended())
        return;
    const int16_t gathered = int16_t(flags_ & kChangeFlags);
    // Cleared first, so that a dependent that changes the set again is heard again.
    flags_ &= ~kChangeFlags;
    if (!gathered)
        return;
    // Kept aside for the dependents, which may not see them in the cleared flags.
    const int16_t outer = announced_;
    announced_ = gathered;
    changed(kChangedHint);
    // A dependent may edit the set during changed, which runs this method again with its own
    // flags. Restoring the outer value lets dependents that are told later still see the change
    // they are being told about.
    announced_ = outer;
}

bool UColorSet::read(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    if (!stream)
        return false;
    CmStr name;
    std::vector<CmStr> names, defaultNames;
    std::vector<uint32_t> colors, defaultColors;
    bool fixed = false;
    // Everything is parsed into locals before the set is touched, so a failed read leaves it as it
    // was.
    if (!archive.readString(name) || !readEntries(archive, names, colors) ||
        !readEntries(archive, defaultNames, defaultColors) || !stream->readBool(fixed) || !archiveIsClear(archive))
        return false;

    name_ = name;
    // These edits announce as they go unless the caller has suspended notifications. The name was
    // assigned directly and raises no kNameChanged.
    removeAll();
    for (size_t i = 0; i < colors.size(); ++i)
        setColor(names[i].block(), UColor(colors[i]), -1);
    defaultNames_ = std::move(defaultNames);
    defaultColors_ = std::move(defaultColors);
    setFixedSize(fixed);
    return true;
}

// The order is name, current entries, default entries, fixed-size flag; read expects exactly this.
bool UColorSet::write(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && archive.writeString(name_) && writeEntries(archive, names_, colors_) &&
           writeEntries(archive, defaultNames_, defaultColors_) && stream->writeBool(flags_ & kFixedSize) &&
           archiveIsClear(archive);
}

void registerColorSetClasses()
{
    registerClass<UColorSet>(FShared::classRecord(), &createDefaultInstance<UColorSet>);
}

} // namespace lumetra
