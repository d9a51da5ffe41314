/*
 * Holds the 128 sounds of a drum map with their output list and row order, and edits, stores and
 * restores them. Sounds name outputs by index, so code that drops an entry also renumbers the
 * sounds behind it, and entry 0 stays the default output. Editing calls turn an index and a mode
 * into a pitch through pitchOf, change that sound and announce with hint 1. Both stored forms, the
 * archive stream and the attribute tree, first drop unused outputs and number the distinct
 * quantizes. Both readers collect into locals and hand them to takeRead, which restores the rules
 * the rest of the code counts on.
 */
#include "midi/setup/PDrumMap.h"

#include "ui/controls/UValue.h"

#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"
#include "persistence/attributes/FAttributes.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"
#include "midi/setup/PDrumMapDevice.h"

#include <algorithm>
#include <string>
#include <climits>
#include <cmath>
#include <cstdint>

namespace lumetra {

namespace {
// These two names make up entry 0 of each port list. takeRead puts them in place of whatever a
// file stored there.
constexpr const char* kDefaultDevice = "Default Device";
constexpr const char* kDefaultPort = "Default Port";
} // namespace

// --- PDrumMapEntry -----------------------------------------------------------------------

PDrumSoundQuantize& PDrumSoundQuantize::operator=(const PDrumSoundQuantize& other)
{
    // Without this test a self-assignment would only trade the object for an equal copy, leaving
    // pointers from get() behind on a released one.
    if (this != &other)
        set(*other.quantize_);
    return *this;
}

// Gives this sound a private copy, so a later change to the argument does not reach it.
void PDrumSoundQuantize::set(const MGridQuantize& quantize)
{
    // The copy is made before the release because the argument may be the very object held here.
    auto* copy = new MGridQuantize(quantize);
    quantize_->release();
    quantize_ = copy;
}

// The pitch is left out because the map restores it from the sound's position. The quantize goes
// out only as an index, which PDrumMap::shareQuantizes must have set just before.
bool PDrumMapEntry::saveAttributes(FAttributes& a)
{
    return a.setInt("INote", inote) && a.setInt("ONote", onote) && a.setInt("Channel", channel) &&
           a.setFloat("Length", length) && a.setInt("Mute", mute) && a.setInt("DisplayNote", displayNote) &&
           a.setInt("HeadSymbol", headSymbol) && a.setInt("Voice", voice) && a.setInt("PortIndex", portIndex) &&
           a.setString("Name", name, true) && a.setInt("QuantizeIndex", quantizeIndex);
}

// Checks all the numbers in wide locals before the first member is assigned, so a refused value
// leaves the sound as it was.
bool PDrumMapEntry::loadAttributes(FAttributes& a)
{
    // Files come from others: a value the sound cannot hold is refused, not cut.
    const auto ranged = [&a](const char* key, int64_t low, int64_t high, int64_t fallback, int64_t& out) {
        // The fallback goes in first and stays when the key is absent; a key that is present must
        // be readable and in range. A missing "Channel" gives 9, a stored 16 fails the load.
        out = fallback;
        return !a.contains(key) || (a.getInt64(key, out) && out >= low && out <= high);
    };
    // Read as 64-bit so that the range test sees the real number; the narrowing casts further down
    // then lose nothing.
    int64_t in = 0, out = 0, chan = 0, muted = 0, display = 0, head = 0, voiced = 0, port = 0, index = 0;
    if (!ranged("INote", 0, 255, 0, in) || !ranged("ONote", 0, 255, 0, out) || !ranged("Channel", -1, 15, 9, chan) ||
        !ranged("Mute", INT16_MIN, INT16_MAX, 0, muted) || !ranged("DisplayNote", -128, 127, 0, display) ||
        !ranged("HeadSymbol", -128, 127, 0, head) || !ranged("Voice", -128, 127, 0, voiced) ||
        !ranged("PortIndex", 0, INT32_MAX, 0, port) || !ranged("QuantizeIndex", 0, INT32_MAX, 0, index))
        return false;
    double stored = 200.0;
    // A NaN compares false with everything and would pass the test for negative lengths, hence the
    // separate isfinite.
    if (a.contains("Length") && (!a.getDouble("Length", stored) || !std::isfinite(stored) || stored < 0.0))
        return false;
    inote = uint8_t(in);
    onote = uint8_t(out);
    channel = int16_t(chan);
    mute = int16_t(muted);
    displayNote = int8_t(display);
    headSymbol = int8_t(head);
    voice = int8_t(voiced);
    portIndex = int32_t(port);
    quantizeIndex = int32_t(index);
    length = stored;
    name = a.getCString("Name") ? a.getCString("Name") : "";
    // Restored into a local, so the sound's quantize changes only when the member is there and
    // could be read. A missing one is no error: the map may supply it through the index.
    MGridQuantize own;
    if (a.restoreMember("Quantize", &own))
        quantize.set(own);
    return true;
}

// The order and widths here are the version 2 layout that read follows field by field. Changing
// either means raising kEntryVersion and keeping a branch for the older form.
bool PDrumMapEntry::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    return s && s->writeInt32(pitch) && s->writeUInt8(inote) && s->writeUInt8(onote) && s->writeInt16(channel) &&
           s->writeInt16(mute) && s->writeDouble(length) && s->writeInt8(displayNote) && s->writeInt8(headSymbol) &&
           s->writeInt8(voice) && s->writeInt32(quantizeIndex) && s->writeInt32(portIndex) &&
           archive.writeString(name);
}

// Follows three layouts. Version 0 has neither mute nor length, version 1 adds both, and version 2
// adds the quantize index in place of the quantize object that used to end the record.
bool PDrumMapEntry::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    const int32_t version = archive.getClassVersion();
    if (!s || version < 0 || version > PDrumMap::kEntryVersion)
        return false;
    int32_t storedPitch = 0;
    int16_t storedChannel = 0;
    if (!s->readInt32(storedPitch) || !s->readUInt8(inote) || !s->readUInt8(onote) || !s->readInt16(storedChannel))
        return false;
    // Version 0 stores neither value, so it gets these; later versions overwrite them at once.
    mute = 0;
    length = 120.0;
    if (version >= 1 && (!s->readInt16(mute) || !s->readDouble(length)))
        return false;
    if (!s->readInt8(displayNote) || !s->readInt8(headSymbol) || !s->readInt8(voice))
        return false;
    if (version >= 2 && !s->readInt32(quantizeIndex))
        return false;
    if (!s->readInt32(portIndex) || !archive.readString(name))
        return false;
    // The object must be consumed even though it is unused, otherwise the next sound would be read
    // from the middle of this one. Index 0 then points at the first quantize of the map's list.
    if (version < 2) {
        // The old forms carry a quantize object of their own: read and dropped.
        CmObject* quantize = archive.readObject("MGridQuantize", false);
        if (!quantize)
            return false;
        quantize->release();
        quantizeIndex = 0;
    }
    // A sound routes by these on the MIDI threads: values a file cannot mean are refused.
    if (storedPitch < 0 || storedPitch >= PDrumMap::kSoundCount || storedChannel < -1 || storedChannel > 15 ||
        portIndex < 0)
        return false;
    pitch = storedPitch;
    channel = storedChannel;
    return true;
}

// --- PDrumMap ----------------------------------------------------------------------------

PDrumMap::PDrumMap() : PDrumMap("") {}

// Sets up what the other methods rely on: each sound's pitch equals its array position, the port
// list starts with the default entry, and the order holds each pitch once. A null name becomes an
// empty one.
PDrumMap::PDrumMap(const char* name) : name_(name ? name : "")
{
    initSounds();
    ports_.push_back(defaultPortReference());
    for (int32_t pitch = 0; pitch < kSoundCount; ++pitch)
        order_.push_back(pitch);
}

// A copy routes for no device.
PDrumMap::PDrumMap(const PDrumMap& other)
    : FShared(other), sounds_(other.sounds_), name_(other.name_), ports_(other.ports_), order_(other.order_),
      songSlot_(other.songSlot_)
{
}

namespace {
// Every pitch shows in one row: repeats go, missing pitches follow in pitch order.
std::vector<int32_t> wholeOrder(const std::vector<int32_t>& order)
{
    // Marks the pitches already given a row. Rows of 5, 5, 200, 3 become 5, 3, 0, 1, 2, 4, 6 and
    // so on: the second 5 and the out-of-range 200 are skipped, and the result has 128 entries.
    std::array<bool, PDrumMap::kSoundCount> shown{};
    std::vector<int32_t> rows;
    for (int32_t pitch : order)
        if (pitch >= 0 && pitch < PDrumMap::kSoundCount && !shown[size_t(pitch)]) {
            shown[size_t(pitch)] = true;
            rows.push_back(pitch);
        }
    for (int32_t pitch = 0; pitch < PDrumMap::kSoundCount; ++pitch)
        if (!shown[size_t(pitch)])
            rows.push_back(pitch);
    return rows;
}

// One row of the kit table. The pitch is used directly as an index into the sounds, so it must lie
// in 0..127.
struct GMSound {
    int32_t pitch;
    const char* name;
    int8_t displayNote;
    int8_t voice;
    int8_t headSymbol;
};
// Pitches below 60 that have no row here, such as 31, 32 and 34, keep the "---" that makeGMMap
// gives all sounds first.
constexpr GMSound kGMKit[] = {
    {29, "Scratch Push", 0, 0, 0},     {30, "Scratch Pull", 0, 0, 0},     {33, "Metronome", 0, 0, 0},
    {35, "Acoustic Bass Drum", 65, 1, 0}, {36, "Bass Drum", 65, 1, 0},    {37, "Side Stick", 72, 1, 10},
    {38, "Acoustic Snare", 72, 1, 0},  {39, "Hand Clap", 0, 0, 0},        {40, "Electric Snare", 72, 1, 0},
    {41, "Low Floor Tom", 71, 1, 14},  {42, "Closed Hi-Hat", 76, 0, 3},   {43, "High Floor Tom", 74, 1, 14},
    {44, "Pedal Hi-Hat", 76, 0, 1},    {45, "Low Tom", 60, 1, 14},        {46, "Open Hi-Hat", 76, 0, 2},
    {47, "Low Middle Tom", 67, 1, 14}, {48, "High Middle Tom", 69, 1, 14}, {49, "Crash Cymbal 1", 79, 0, 2},
    {50, "High Tom", 72, 1, 14},       {51, "Ride Cymbal 1", 79, 0, 3},   {52, "Chinese Cymbal", 79, 0, 3},
    {53, "Ride Bell", 79, 0, 3},       {54, "Tambourine", 0, 0, 0},       {55, "Splash Cymbal", 79, 0, 2},
    {56, "Cowbell", 0, 0, 0},          {57, "Crash Cymbal 2", 79, 0, 2},  {58, "Vibraslap", 0, 0, 0},
    {59, "Ride Cymbal 2", 79, 0, 3},
};
// Pitches 60 to 83, in order; their score notation is all 0.
constexpr const char* kGMPercussion[] = {
    "High Bongo",      "Low Bongo",      "Mute High Bongo", "Open High Conga", "Low Conga",     "High Timbale",
    "Low Timbale",     "High Agogo",     "Low Agogo",       "Cabasa",          "Maracas",       "Short Whistle",
    "Long Whistle",    "Short Guiro",    "Long Guiro",      "Claves",          "High Wood Block", "Low Wood Block",
    "Mute Cuica",      "Open Cuica",     "Mute Triangle",   "Open Triangle",   "Shaker",        "Castanets",
};
// Entry i of the percussion names belongs to pitch 60 + i, so the 24 names reach pitch 83. An
// inserted name would shift all those after it.
constexpr int32_t kFirstPercussion = 60;
constexpr double kNewMapLength = 200.0;

// The rows: the kit 36 to 83, then 29, 30, 33, 35, then 0 to 28, then 31, 32, 34, then 84 up.
std::vector<int32_t> gmOrder()
{
    // The five runs add up to 48 + 4 + 29 + 3 + 44 = 128 rows. makeGMMap takes the result without
    // passing it through wholeOrder, so a changed run must still leave each pitch in exactly one
    // row.
    std::vector<int32_t> order;
    for (int32_t pitch = 36; pitch <= 83; ++pitch)
        order.push_back(pitch);
    for (int32_t pitch : {29, 30, 33, 35})
        order.push_back(pitch);
    for (int32_t pitch = 0; pitch <= 28; ++pitch)
        order.push_back(pitch);
    for (int32_t pitch : {31, 32, 34})
        order.push_back(pitch);
    for (int32_t pitch = 84; pitch < PDrumMap::kSoundCount; ++pitch)
        order.push_back(pitch);
    return order;
}
} // namespace

// Answers null when the settings section cannot be had. The map is borrowed, so a caller must not
// release it on account of this call.
PDrumMap* PDrumMap::getDefaultMap()
{
    FDefaults* section = FDefaultPool::getSection(kDefaultMapSection, kDefaultMapSectionVersion, true);
    if (!section)
        return nullptr;
    if (auto* map = dynamic_cast<PDrumMap*>(section->getObject(kDefaultMapKey, "PDrumMap")))
        return map;
    // The new map is fetched back through the section, so the first call and later ones answer by
    // the same lookup.
    section->setObject(kDefaultMapKey, makeGMMap());
    return dynamic_cast<PDrumMap*>(section->getObject(kDefaultMapKey, "PDrumMap"));
}

PDrumMap* PDrumMap::makeGMMap()
{
    auto* map = new PDrumMap("GM Map");
    // The constructor set each display note to the pitch; here it goes back to 0, so only sounds
    // in the kit table carry score notation. Input and output notes keep the pitch.
    for (PDrumMapEntry& sound : map->sounds_) {
        sound.name = "---";
        sound.displayNote = 0;
        sound.length = kNewMapLength;
    }
    for (const GMSound& kit : kGMKit) {
        PDrumMapEntry& sound = map->sounds_[size_t(kit.pitch)];
        sound.name = kit.name;
        sound.displayNote = kit.displayNote;
        sound.voice = kit.voice;
        sound.headSymbol = kit.headSymbol;
    }
    for (size_t i = 0; i < std::size(kGMPercussion); ++i)
        map->sounds_[size_t(kFirstPercussion) + i].name = kGMPercussion[i];
    // Assigned without an announcement, since no device can be attached to a map that has not been
    // handed out yet.
    map->order_ = gmOrder();
    return map;
}

// Counts attached devices, so a map that is merely stored or shown counts 0.
int32_t PDrumMap::countUsers(bool withoutSetup) const
{
    int32_t count = 0;
    for (const PDrumMapDevice* device : devices_)
        if (!withoutSetup || !device->isA("PDrumMapSetupDevice"))
            ++count;
    return count;
}

// The pointer belongs to the sound. Replacing the sound, by setSound for instance, releases the
// object behind it, so it should not be kept across edits.
MMidiQuantize* PDrumMap::getSoundQuantize(int32_t pitch) const
{
    return pitch >= 0 && pitch < kSoundCount ? sounds_[size_t(pitch)].quantize.get() : nullptr;
}

// Compares each sound's quantize by value with those listed so far. If sounds 0, 1 and 3 are equal
// and 2 differs, the indices become 0, 0, 1, 0 and the list has two entries. The pointers are
// borrowed from the sounds and valid only until those change.
std::vector<MGridQuantize*> PDrumMap::shareQuantizes()
{
    std::vector<MGridQuantize*> distinct;
    for (PDrumMapEntry& sound : sounds_) {
        MGridQuantize* own = sound.quantize.get();
        const auto same = std::find_if(distinct.begin(), distinct.end(),
                                       [own](const MGridQuantize* listed) { return listed->isEqual(own); });
        // Taken before the push_back, which may invalidate the iterator. When nothing matched, the
        // distance is the list's size, exactly the place the new entry is about to get.
        sound.quantizeIndex = int32_t(same - distinct.begin());
        if (same == distinct.end())
            distinct.push_back(own);
    }
    return distinct;
}

// Walks from the back so that a removal renumbers only entries already looked at. With four
// entries and sounds on 0 and 3, entry 2 goes and 3 becomes 2, then entry 1 goes and 2 becomes 1.
// The walk stops at 1, which keeps the default entry.
void PDrumMap::compactOutputs()
{
    for (int32_t i = getPortCount() - 1; i >= 1; --i) {
        const bool used = std::any_of(sounds_.begin(), sounds_.end(),
                                      [i](const PDrumMapEntry& sound) { return sound.portIndex == i; });
        if (used)
            continue;
        ports_.erase(ports_.begin() + i);
        for (PDrumMapEntry& sound : sounds_)
            if (sound.portIndex > i)
                --sound.portIndex;
    }
}

// The common last step of read and loadAttributes. It repairs rather than refuses: gaps in the
// order are filled, and an output index past the list falls back to the default. It announces
// nothing; the callers do.
void PDrumMap::takeRead(const std::array<PDrumMapEntry, kSoundCount>& sounds, std::vector<int32_t> order,
                        std::vector<PortReference> ports)
{
    std::vector<int32_t> rows = wholeOrder(order);
    if (ports.empty())
        ports.emplace_back();
    // Entry 0 is always the default port; a sound may only name an entry that exists.
    ports[0] = defaultPortReference();
    sounds_ = sounds;
    for (int32_t pitch = 0; pitch < kSoundCount; ++pitch) {
        PDrumMapEntry& sound = sounds_[size_t(pitch)];
        // Position decides the pitch, whatever the record said, so sounds_[p].pitch == p holds
        // after any load.
        sound.pitch = pitch;
        if (sound.portIndex >= int32_t(ports.size()))
            sound.portIndex = 0;
    }
    order_ = std::move(rows);
    ports_ = std::move(ports);
}

// The order of steps matters: compactOutputs settles the port indices and shareQuantizes the
// quantize indices, and both numbers are written with the sounds.
bool PDrumMap::saveAttributes(FAttributes& attributes)
{
    compactOutputs();
    if (!attributes.setString("Name", name_, true))
        return false;
    for (MGridQuantize* quantize : shareQuantizes())
        if (!attributes.appendMember("Quantize", quantize))
            return false;
    for (PDrumMapEntry& sound : sounds_)
        if (!attributes.appendMember("Map", &sound))
            return false;
    for (int32_t pitch : order_)
        if (!attributes.appendInt("Order", pitch))
            return false;
    for (const PortReference& port : ports_) {
        auto* output = new FAttributes;
        output->setString("DeviceName", port.deviceName, true);
        output->setString("PortName", port.portName, true);
        if (!attributes.appendAttributes("OutputDevices", output))
            return false;
    }
    return true;
}

// The map keeps its old contents until the name is set near the end; each refusal before that
// returns with only locals filled.
bool PDrumMap::loadAttributes(FAttributes& attributes)
{
    // The calls below each take the next element of a list, so the walk has to start from the
    // beginning even if the attributes were read before.
    attributes.rewindAll();
    std::vector<MGridQuantize> quantizes;
    for (;;) {
        MGridQuantize quantize;
        if (!attributes.restoreNextMember("Quantize", &quantize))
            break;
        // Tested before the push, so 128 quantizes are accepted and a 129th fails the load.
        if (quantizes.size() >= size_t(kMaxStoredQuantizes))
            return false;
        quantizes.push_back(quantize);
    }
    std::array<PDrumMapEntry, kSoundCount> sounds;
    int32_t count = 0;
    // The sound is reset after each round because its loadAttributes leaves the quantize alone
    // when none is stored; without the reset it would inherit that of the sound before.
    for (PDrumMapEntry sound; attributes.restoreNextMember("Map", &sound); sound = PDrumMapEntry()) {
        if (count >= kSoundCount)
            return false;
        // With a shared list, an index beyond it is refused. Without one, the sounds keep the
        // quantize they restored themselves, or the default.
        if (!quantizes.empty()) {
            if (size_t(sound.quantizeIndex) >= quantizes.size())
                return false;
            sound.quantize.set(quantizes[size_t(sound.quantizeIndex)]);
        }
        sounds[size_t(count++)] = sound;
    }
    // A map is 128 sounds: fewer is a damaged file, not a map to fill up.
    if (count != kSoundCount)
        return false;
    std::vector<int32_t> order;
    // Repeated or missing pitches pass here and are sorted out by takeRead; only a number outside
    // 0..127 or a row too many is refused.
    for (int64_t pitch = 0; attributes.getNextInt("Order", pitch);) {
        if (pitch < 0 || pitch >= kSoundCount || order.size() >= size_t(kSoundCount))
            return false;
        order.push_back(int32_t(pitch));
    }
    std::vector<PortReference> ports;
    while (FAttributes* output = attributes.getNextAttributes("OutputDevices")) {
        const char* device = output->getCString("DeviceName");
        const char* port = output->getCString("PortName");
        ports.emplace_back();
        // Names that are absent read as empty ones, so a damaged entry still takes its place and
        // the indices of later outputs stay right.
        ports.back().initDevicePort(device ? device : "", port ? port : "");
        output->release();
        if (ports.size() > size_t(kMaxStoredOutputs))
            return false;
    }
    if (const char* name = attributes.getCString("Name"))
        name_ = name;
    takeRead(sounds, std::move(order), std::move(ports));
    changed(1);
    return true;
}

void PDrumMap::copySounds(const PDrumMap* other)
{
    if (!other || other == this)
        return;
    sounds_ = other->sounds_;
    changed(1);
}

void PDrumMap::copyOrder(const PDrumMap* other)
{
    if (!other || other == this)
        return;
    order_ = other->order_;
    changed(1);
}

// Accepts any list, even an empty one, which gives plain pitch order.
void PDrumMap::setDisplayOrder(const std::vector<int32_t>& rows)
{
    order_ = wholeOrder(rows);
    changed(1);
}

void PDrumMap::nameSounds()
{
    for (PDrumMapEntry& sound : sounds_) {
        // Names count from one: pitch 0 is "Sound 1" and pitch 127 is "Sound 128".
        sound.name = ("Sound " + std::to_string(sound.pitch + 1)).c_str();
        sound.length = kNewMapLength;
    }
    changed(1);
}

// The insertion happens in the list already shortened by one, so the pitch lands exactly on row
// `to` in either direction: with rows 36, 37, 38, 39, moving 0 to 2 gives 37, 38, 36, 39.
void PDrumMap::moveRow(int32_t from, int32_t to)
{
    if (from == to || from < 0 || to < 0 || from >= kSoundCount || to >= kSoundCount ||
        size_t(std::max(from, to)) >= order_.size())
        return;
    const int32_t pitch = order_[size_t(from)];
    order_.erase(order_.begin() + from);
    order_.insert(order_.begin() + to, pitch);
    changed(1);
}

// The index is limited to 0..127 in all modes. Row mode has to be resolved here, because
// getSoundForNote knows only the input note mode and takes any other index as a pitch.
int32_t PDrumMap::pitchOf(int32_t index, int32_t mode) const
{
    if (index < 0 || index >= kSoundCount)
        return -1;
    if (mode == kModeRow)
        return getPitchAtRow(index);
    const PDrumMapEntry* sound = getSoundForNote(index, mode);
    return sound ? sound->pitch : -1;
}

// Changes only the mute words; the value behind isSoloed is left to whoever sets it.
void PDrumMap::soloSound(int32_t index, int32_t mode)
{
    const int32_t soloed = pitchOf(index, mode);
    if (soloed < 0)
        return;
    constexpr int16_t kKept = 2;
    for (PDrumMapEntry& sound : sounds_) {
        // Copies the mute bit to the kept bit first, then sets the new mute. Starting from 1
        // (muted), the soloed sound ends as 2 and another one as 3; starting from 0 they end as 0
        // and 1. Other bits are untouched.
        sound.mute = int16_t((sound.mute & ~kKept) | ((sound.mute & PDrumMapEntry::kMuted) ? kKept : 0));
        sound.mute = int16_t(sound.pitch == soloed ? sound.mute & ~PDrumMapEntry::kMuted
                                                   : sound.mute | PDrumMapEntry::kMuted);
    }
    changed(1);
}

void PDrumMap::unsoloSounds()
{
    // Moves the kept bit back into the mute bit: 2 and 3 both become 3, while 1 and 0 become 0.
    // The kept bit itself stays set until the next solo rewrites it.
    for (PDrumMapEntry& sound : sounds_)
        sound.mute = int16_t((sound.mute & ~PDrumMapEntry::kMuted) | ((sound.mute & 2) ? PDrumMapEntry::kMuted : 0));
    changed(1);
}

// Swaps notes instead of overwriting. If sound 36 takes note 38 from sound 38, sound 38 gets 36,
// so neither is left sharing a note. Setting the note a sound already has announces nothing.
void PDrumMap::setSoundINote(int32_t index, int32_t note, int32_t mode)
{
    const int32_t pitch = pitchOf(index, mode);
    if (pitch < 0 || note < 0 || note > 255)
        return;
    PDrumMapEntry& target = sounds_[size_t(pitch)];
    const uint8_t old = target.inote;
    if (old == note)
        return;
    for (PDrumMapEntry& sound : sounds_)
        if (sound.inote == note)
            sound.inote = old;
    target.inote = uint8_t(note);
    changed(1);
}

int32_t PDrumMap::getPitchAtRow(int32_t row) const
{
    return row >= 0 && row < kSoundCount && size_t(row) < order_.size() ? order_[size_t(row)] : 0;
}

// The devices are told while the map's members still exist, so they can call back into it, for
// example to detach.
PDrumMap::~PDrumMap()
{
    // A device's mapDeleted detaches it, which changes the list under the walk.
    const std::vector<PDrumMapDevice*> devices = devices_;
    for (PDrumMapDevice* device : devices)
        device->mapDeleted();
    if (solo_)
        solo_->release();
}

// The map holds the reference and releases it in its destructor, so callers must not release it
// for this call.
UValue* PDrumMap::getSoloValue()
{
    if (!solo_)
        solo_ = new UIntValue(0, 1);
    return solo_;
}

// Does not create the value: a map whose solo value was never asked for is simply not soloed.
bool PDrumMap::isSoloed() const { return solo_ && solo_->getValue() != 0; }

void PDrumMap::initSounds()
{
    for (int32_t pitch = 0; pitch < kSoundCount; ++pitch) {
        PDrumMapEntry& sound = sounds_[size_t(pitch)];
        sound.pitch = pitch;
        sound.inote = uint8_t(pitch);
        sound.onote = uint8_t(pitch);
        sound.displayNote = int8_t(pitch);
    }
}

PortReference PDrumMap::defaultPortReference()
{
    PortReference reference;
    reference.initDevicePort(kDefaultDevice, kDefaultPort);
    return reference;
}

// A null name leaves the old one, and no change is announced.
void PDrumMap::setName(const char* name)
{
    if (name)
        name_ = name;
}

// Pitch and mute flag share one number: a muted sound 38 answers 0x10000 + 38 = 65574. Callers
// must test for -1 before looking at the flag, since -1 has that bit set too.
int32_t PDrumMap::getSound(int32_t pitch) const
{
    const PDrumMapEntry* sound = getSoundForNote(pitch, kModePitch);
    if (!sound)
        return -1;
    return sound->pitch | (sound->isMuted() ? kSoundMuted : 0);
}

// The answer points into the map's own array, so later edits show through it. A row index must go
// through pitchOf first.
const PDrumMapEntry* PDrumMap::getSoundForNote(int32_t pitch, int32_t mode) const
{
    if (pitch < 0 || pitch >= kSoundCount)
        return nullptr;
    if (mode == kModeInputNote) {
        pitch = findPitchForInputNote(pitch);
        if (pitch == kNoPitch)
            return nullptr;
    }
    return &sounds_[size_t(pitch)];
}

// An entry copied from another pitch may be passed in, because its pitch is overwritten with the
// target's. A refused entry changes and announces nothing.
bool PDrumMap::setSound(int32_t pitch, const PDrumMapEntry& entry)
{
    if (pitch < 0 || pitch >= kSoundCount || entry.channel < -1 || entry.channel > 15 || entry.portIndex < 0)
        return false;
    sounds_[size_t(pitch)] = entry;
    sounds_[size_t(pitch)].pitch = pitch;
    changed(1);
    return true;
}

// Searches downwards, so when several sounds share an input note the highest pitch wins. The
// answer for none, 255, lies outside the sound array and must be tested before indexing.
int32_t PDrumMap::findPitchForInputNote(int32_t note) const
{
    for (int32_t pitch = kSoundCount - 1; pitch >= 0; --pitch)
        if (sounds_[size_t(pitch)].inote == note)
            return pitch;
    return kNoPitch;
}

// Index 0, negative numbers and numbers past the end all give the default entry, which is why the
// list must never be empty.
PortReference PDrumMap::getPortReference(int32_t index) const
{
    return ports_[size_t(index >= 1 && index < getPortCount() ? index : 0)];
}

PortReference PDrumMap::getPortEntry(int32_t index) const
{
    if (index < 0 || index >= getPortCount())
        return PortReference();
    return ports_[size_t(index)];
}

// An answer of 0 from addMapPort means the device has no output for the port, and the list then
// stays as it is. With no devices attached the port is appended at once.
bool PDrumMap::addPort(const PortReference& reference)
{
    // Walks a copy, so a device that attaches or detaches during the call does not disturb the
    // loop.
    const std::vector<PDrumMapDevice*> devices = devices_;
    bool all = true;
    for (PDrumMapDevice* device : devices)
        if (device->addMapPort(reference) == 0)
            all = false;
    if (all)
        ports_.push_back(reference);
    return all;
}

bool PDrumMap::removePort(int32_t position)
{
    // The default entry leads the list for good.
    if (position < 1 || position >= getPortCount())
        return false;
    // Copied before the erase, as the devices still need to be told which port went.
    const PortReference reference = ports_[size_t(position)];
    ports_.erase(ports_.begin() + position);
    // The sounds keep their ports: those behind the entry move down with it, and its own
    // go to the default output rather than to whichever port takes its place.
    for (PDrumMapEntry& sound : sounds_) {
        // Removing entry 2 sends sounds on 2 to output 0 and sounds on 3 to 2. This is done before
        // the devices are called, so they find the new numbers in place.
        if (sound.portIndex == position)
            sound.portIndex = 0;
        else if (sound.portIndex > position)
            --sound.portIndex;
    }
    const std::vector<PDrumMapDevice*> devices = devices_;
    // The number passed leaves out the default entry: map entry 1 arrives as 0.
    for (PDrumMapDevice* device : devices)
        device->removeMapPort(position - 1, reference);
    changed(1);
    return true;
}

// Works in two steps: find or add the new output, then drop the old one if this sound was its last
// user.
void PDrumMap::setSoundOutput(int32_t index, const PortReference* output, int32_t mode)
{
    const int32_t pitch = pitchOf(index, mode);
    if (pitch < 0 || pitch >= kSoundCount)
        return;
    const int32_t old = sounds_[size_t(pitch)].portIndex;
    int32_t chosen = 0;
    if (output) {
        chosen = -1;
        // The search starts at 1, so a reference equal to the default entry is not matched with
        // it; the default is chosen by passing null.
        for (int32_t i = 1; i < getPortCount() && chosen < 0; ++i)
            if (ports_[size_t(i)].isSameDevicePort(*output))
                chosen = i;
        if (chosen < 0) {
            if (!addPort(*output))
                return;
            chosen = getPortCount() - 1;
        }
    }
    sounds_[size_t(pitch)].portIndex = chosen;
    // Must come after the new index is stored, or this sound would still count as a user of the
    // old entry. If a sound goes from 1 to 3 and 1 is now unused, removePort turns its 3 into 2.
    if (old > 0 && old != chosen &&
        std::none_of(sounds_.begin(), sounds_.end(), [old](const PDrumMapEntry& sound) { return sound.portIndex == old; })) {
        const PortReference gone = ports_[size_t(old)];
        for (PDrumMapEntry& sound : sounds_)
            if (sound.keptReference.isSameDevicePort(gone))
                sound.keptReference.initDevicePort("", "");
        removePort(old); // renumbers the sounds behind it and announces
        return;
    }
    changed(1);
}

// Entry 0 cannot be renamed, and a null argument leaves that half of the name as it is.
void PDrumMap::renamePortEntry(int32_t index, const char* deviceName, const char* portName)
{
    if (index < 1 || index >= getPortCount())
        return;
    if (deviceName)
        ports_[size_t(index)].deviceName = deviceName;
    if (portName)
        ports_[size_t(index)].portName = portName;
}

// On a loss, the sounds on the port fall back to the default and remember its reference. On a
// return, only sounds still on the default that remember this port go back to it, under the index
// given now; a sound routed elsewhere in between stays there.
void PDrumMap::portConnectionChanged(bool unconnected, const PortReference& reference, int32_t portIndex)
{
    for (PDrumMapEntry& sound : sounds_) {
        if (unconnected) {
            if (sound.portIndex == portIndex) {
                sound.portIndex = 0;
                sound.keptReference = reference;
            }
        } else if (sound.portIndex == 0 && sound.keptReference.isSameDevicePort(reference)) {
            sound.portIndex = portIndex;
            sound.keptReference.initDevicePort("", "");
        }
    }
    changed(1);
}

// A second attach of the same device has no effect. The pointer is not counted, so a device must
// detach before it goes away.
void PDrumMap::attachDevice(PDrumMapDevice* device)
{
    if (device && std::find(devices_.begin(), devices_.end(), device) == devices_.end())
        devices_.push_back(device);
}

void PDrumMap::detachDevice(PDrumMapDevice* device)
{
    if (device)
        std::erase(devices_, device);
}

// The sequence is name, quantizes, sounds, order, outputs, with a count before each list, and read
// depends on it. Compacting and sharing come first because the sounds carry the resulting indices.
bool PDrumMap::write(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    compactOutputs();
    const std::vector<MGridQuantize*> quantizes = shareQuantizes();
    if (!s || !archive.writeString(name_) || !s->writeInt32(int32_t(quantizes.size())))
        return false;
    for (MGridQuantize* quantize : quantizes)
        if (!archive.writeObject(quantize, false))
            return false;
    if (!s->writeInt32(kSoundCount))
        return false;
    for (PDrumMapEntry& sound : sounds_)
        if (!archive.writeObject(&sound, false))
            return false;
    if (!s->writeInt32(int32_t(order_.size())))
        return false;
    for (int32_t row : order_)
        if (!s->writeInt32(row))
            return false;
    if (!s->writeInt32(getPortCount()))
        return false;
    for (const PortReference& port : ports_)
        if (!archive.writeString(port.deviceName) || !archive.writeString(port.portName))
            return false;
    return archive.getError() == kArchiveNoError;
}

namespace {
// A count the rest of the stream cannot hold at `least` bytes an element is damage.
bool fits(FByteStream& stream, int32_t count, int64_t least, int32_t limit)
{
    // The fixed limit holds for all streams; the test against the remaining length needs one that
    // can seek.
    if (count < 0 || count > limit)
        return false;
    auto* seekable = dynamic_cast<FStream*>(&stream);
    if (!seekable)
        return true;
    // Measures by going to the end and back, so the read position is unchanged afterwards. With
    // 100 elements of at least 4 bytes, 400 must remain. The product is 64-bit so that it cannot
    // overflow.
    const int64_t here = seekable->tell();
    const int64_t end = seekable->seek(0, kSeekFromEnd);
    seekable->seek(here, kSeekFromStart);
    return here < 0 || end < here || int64_t(count) * least <= end - here;
}
} // namespace

// Refuses at the first bad count, object or string. The members are assigned only after the last
// output is read, so a failed read leaves the map as it was.
bool PDrumMap::read(FArchive& archive)
{
    FByteStream* s = archive.getStream();
    const int32_t version = archive.getClassVersion();
    if (!s || version < 0 || version > kClassVersion)
        return false;
    if (version == 0)
        return false; // the old object list names classes nothing here can read
    CmStr name;
    int32_t quantizes = 0;
    // The count is checked before it drives a loop or an allocation, so a damaged number cannot
    // ask for a huge list.
    if (!archive.readString(name) || !s->readInt32(quantizes) || !fits(*s, quantizes, 4, kMaxStoredQuantizes))
        return false;
    std::vector<MGridQuantize> list;
    for (int32_t i = 0; i < quantizes; ++i) {
        CmObject* object = archive.readObject("MGridQuantize", false);
        auto* quantize = dynamic_cast<MGridQuantize*>(object);
        if (quantize)
            list.push_back(*quantize);
        // Releases whatever object came back, even one of the wrong class; the list holds its own
        // copy.
        if (object)
            object->release();
        if (!quantize)
            return false;
    }
    int32_t count = 0;
    if (!s->readInt32(count) || count != kSoundCount)
        return false;
    std::array<PDrumMapEntry, kSoundCount> sounds;
    for (int32_t i = 0; i < count; ++i) {
        CmObject* object = archive.readObject("PDrumMapEntry", false);
        auto* sound = dynamic_cast<PDrumMapEntry*>(object);
        if (!sound) {
            if (object)
                object->release();
            return false;
        }
        // Copied out before the release, because the object read may end with it.
        sounds[size_t(i)] = *sound;
        // An index naming no stored quantize leaves the sound the default one.
        if (size_t(sound->quantizeIndex) < list.size())
            sounds[size_t(i)].quantize.set(list[size_t(sound->quantizeIndex)]);
        object->release();
    }
    int32_t rows = 0;
    if (!s->readInt32(rows) || !fits(*s, rows, 4, kSoundCount))
        return false;
    // The rows are sized from the stored count, which may be below 128; takeRead adds the pitches
    // that are missing.
    std::vector<int32_t> order(size_t(rows), 0);
    for (int32_t& row : order)
        if (!s->readInt32(row) || row < 0 || row >= kSoundCount)
            return false;
    int32_t outputs = 0;
    // At least one output is required, since entry 0 is written for each map. The 8 is the least
    // taken for an output's two strings.
    if (!s->readInt32(outputs) || outputs < 1 || !fits(*s, outputs, 8, kMaxStoredOutputs))
        return false;
    std::vector<PortReference> ports{size_t(outputs)};
    for (PortReference& port : ports) {
        CmStr deviceName;
        CmStr portName;
        if (!archive.readString(deviceName) || !archive.readString(portName))
            return false;
        port.initDevicePort(deviceName.text(), portName.text());
    }
    name_ = name;
    takeRead(sounds, std::move(order), std::move(ports));
    changed(1);
    return true;
}

// The versions given here are the same constants the read methods use as their upper bound, so a
// new layout needs a raised constant along with its branch in read.
void registerDrumMapClasses()
{
    registerClass<PDrumMapEntry>(CmObject::classRecord(), &createDefaultInstance<PDrumMapEntry>,
                                 PDrumMap::kEntryVersion);
    registerClass<PDrumMap>(FShared::classRecord(), &createDefaultInstance<PDrumMap>, PDrumMap::kClassVersion);
}

} // namespace lumetra
