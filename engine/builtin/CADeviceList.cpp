/*
 * Keeps a cached list of the audio devices the hardware reports and remembers which one is
 * selected by its short name. A refresh queries each device, numbers duplicate names, shortens the
 * results to 31 characters and then publishes the finished records. A hardware notification only
 * marks the cache stale and passes on the reset request; the next count does the rereading.
 * Lookups by index or selection use the records as they stand, so ask for the count first. One
 * mutex guards the records, stale flag, selection and reset request.
 */
#include "engine/builtin/CADeviceList.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/audio/PropertyAccess.h"

namespace lumetra {

namespace {

void copyName(char* destination, size_t capacity, const char* source) {
    std::snprintf(destination, capacity, "%s", source);
}

// Accepts the characters of a trailing number such as "(2)" or "1.5"; a space ends the run.
bool isTailCharacter(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '(' || c == ')'; }

} // namespace

// Shortens from the middle so that a trailing number survives. A 40-character name ending in "
// (2)" has a tail of 3, so it keeps 25 leading characters, then "...", then "(2)": 31 in all, plus
// the terminator.
void caShortName(const char* name, char shortName[32]) {
    const size_t length = std::strlen(name);
    if (length <= 31) {
        copyName(shortName, 32, name);
        return;
    }
    size_t tail = 0;
    while (tail < 22 && isTailCharacter(name[length - 1 - tail])) ++tail;
    // A tail that reaches the cap of 22 gets no dots: 9 leading characters and the 22 fill the 31.
    const bool dots = tail < 22;
    const size_t head = 31 - tail - (dots ? 3 : 0);
    std::memcpy(shortName, name, head);
    if (dots) std::memcpy(shortName + head, "...", 3);
    std::memcpy(shortName + 31 - tail, name + length - tail, tail);
    shortName[31] = '\0';
}

// Numbers only names that occur more than once, in list order: A, B, A, A becomes A (1), B, A (2),
// A (3).
void caNumberNames(std::vector<CADeviceRecord>& records) {
    // Comparisons need the untouched names, because the loop rewrites records as it goes.
    std::vector<std::string> original;
    original.reserve(records.size());
    for (const CADeviceRecord& r : records) original.emplace_back(r.name);
    auto numbered = [](CADeviceRecord& r, const std::string& name, int32_t number) {
        std::snprintf(r.name, sizeof r.name, "%s (%d)", name.c_str(), number);
    };
    for (size_t i = 0; i < records.size(); ++i) {
        size_t first = i;
        int32_t earlier = 0;
        for (size_t j = 0; j < i; ++j)
            if (original[j] == original[i]) {
                if (earlier == 0) first = j;
                ++earlier;
            }
        if (earlier == 0) continue;
        // The first holder gets its "(1)" only when the second turns up, so a unique name stays
        // bare.
        if (earlier == 1) numbered(records[first], original[first], 1);
        numbered(records[i], original[i], earlier + 1);
    }
}

CADeviceList& CADeviceList::instance() {
    static CADeviceList* list = new CADeviceList;  // notification threads may outlive exit
    return *list;
}

CADeviceList::CADeviceList() {
    copyName(selected_, sizeof selected_, kDefaultSelectedDeviceName);
    audio::hardwareAddPropertyListener(audio::kPropertyWildcard, &CADeviceList::hardwareListener, this);
}

CADeviceList::~CADeviceList() {
    audio::hardwareRemovePropertyListener(audio::kPropertyWildcard, &CADeviceList::hardwareListener);
}

void CADeviceList::reset() {
    std::lock_guard lock(mutex_);
    records_.clear();
    stale_ = true;
    copyName(selected_, sizeof selected_, kDefaultSelectedDeviceName);
    resetRequest_ = nullptr;
    resetContext_ = nullptr;
    // The hardware's listeners may have been reset under us: install ours again.
    audio::hardwareRemovePropertyListener(audio::kPropertyWildcard, &CADeviceList::hardwareListener);
    audio::hardwareAddPropertyListener(audio::kPropertyWildcard, &CADeviceList::hardwareListener, this);
}

// Unlike reset(), this keeps the reset request and leaves the hardware listener installed.
void CADeviceList::startProgram() {
    std::lock_guard lock(mutex_);
    records_.clear();
    stale_ = true;
    copyName(selected_, sizeof selected_, kDefaultSelectedDeviceName);
}

audio::Status CADeviceList::hardwareListener(audio::PropertyID property, void* clientData) {
    if (property != audio::kHardwareDevices) return audio::kNoError;
    auto* list = static_cast<CADeviceList*>(clientData);
    ResetRequest request = nullptr;
    void* context = nullptr;
    {
        std::lock_guard lock(list->mutex_);
        list->stale_ = true;
        request = list->resetRequest_;
        context = list->resetContext_;
    }
    // Called after the lock is released, so the request can call back into the list without
    // waiting on a mutex this thread holds.
    if (request) request(context);
    return audio::kNoError;
}

void CADeviceList::setResetRequest(ResetRequest request, void* context) {
    std::lock_guard lock(mutex_);
    resetRequest_ = request;
    resetContext_ = context;
}

bool CADeviceList::stale() const {
    std::lock_guard lock(mutex_);
    return stale_;
}

void CADeviceList::markStale() {
    std::lock_guard lock(mutex_);
    stale_ = true;
}

bool CADeviceList::refreshIfStale() {
    if (!stale()) return true;
    return refresh();
}

// Empties the list and marks it stale before asking the hardware, so any failure leaves no old
// records behind and the next refreshIfStale() tries again. The mutex is not held during the
// device queries; other callers see an empty list meanwhile.
bool CADeviceList::refresh() {
    std::vector<CADeviceRecord> records;
    {
        std::lock_guard lock(mutex_);
        records_.clear();
        stale_ = true;
    }
    uint32_t size = 0;
    bool writable = false;
    if (audio::hardwareGetPropertyInfo(audio::kHardwareDevices, &size, &writable) != audio::kNoError) return false;
    const uint32_t count = size / sizeof(audio::DeviceID);
    if (count < 1) return false;
    std::vector<audio::DeviceID> ids(count);
    uint32_t ioSize = count * sizeof(audio::DeviceID);
    if (audio::hardwareGetProperty(audio::kHardwareDevices, &ioSize, ids.data()) != audio::kNoError) return false;
    // The second call reports the size it actually filled, which can be smaller if a device went
    // away between the two calls.
    ids.resize(ioSize / sizeof(audio::DeviceID));
    if (ids.empty()) return false;

    for (audio::DeviceID id : ids) {
        CADeviceRecord r;
        r.deviceID = id;
        // Both reads must succeed: a device whose maker can't be read also loses its name to the
        // placeholder.
        const bool named =
            audio::readDeviceProperty(id, 0, false, audio::kDeviceName, r.name, sizeof r.name) == audio::kNoError &&
            audio::readDeviceProperty(id, 0, false, audio::kDeviceMaker, r.maker, sizeof r.maker) ==
                audio::kNoError;
        r.name[sizeof r.name - 1] = '\0';
        r.maker[sizeof r.maker - 1] = '\0';
        if (!named) copyName(r.name, sizeof r.name, kInvalidDeviceName);
        uint32_t transport = 0;
        // Runs after the placeholder is set, so a built-in device gets its fixed name even when
        // its own name was unreadable.
        if (audio::readDeviceValue(id, false, audio::kDeviceTransportType, &transport) == audio::kNoError &&
            transport == audio::kTransportBuiltIn)
            copyName(r.name, sizeof r.name, kBuiltInDeviceName);
        records.push_back(r);
    }
    // Numbering must follow the name substitutions, so that several devices sharing a placeholder
    // are told apart, and precede shortening, which preserves the number at the end.
    caNumberNames(records);
    for (CADeviceRecord& r : records) caShortName(r.name, r.shortName);

    std::lock_guard lock(mutex_);
    records_ = std::move(records);
    stale_ = false;
    return true;
}

// Returns -2 when the refresh fails, which includes finding no devices.
int32_t CADeviceList::driverCount() {
    if (!refreshIfStale()) return -2;
    std::lock_guard lock(mutex_);
    return static_cast<int32_t>(records_.size());
}

// `length` excludes the terminator, so the buffer must hold length + 1 bytes. A bad index still
// leaves an empty string in it.
int32_t CADeviceList::driverName(int32_t index, char* buffer, int32_t length) {
    if (!buffer || length < 0) return -1;
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(records_.size())) {
        buffer[0] = '\0';
        return -1;
    }
    std::snprintf(buffer, static_cast<size_t>(length) + 1, "%s", records_[static_cast<size_t>(index)].shortName);
    return 0;
}

int32_t CADeviceList::selectDriver(int32_t index) {
    std::lock_guard lock(mutex_);
    if (index < 0 || index >= static_cast<int32_t>(records_.size())) return -1;
    // Stores the name rather than the index, so the selection still matches if a refresh reorders
    // the devices.
    copyName(selected_, sizeof selected_, records_[static_cast<size_t>(index)].shortName);
    return 0;
}

// Returns false when the selected name is not in the current records, as after a failed refresh.
// `record` may be null to test for presence only.
bool CADeviceList::findSelected(CADeviceRecord* record) {
    std::lock_guard lock(mutex_);
    for (const CADeviceRecord& r : records_)
        if (std::strncmp(r.shortName, selected_, 32) == 0) {
            if (record) *record = r;
            return true;
        }
    return false;
}

std::vector<CADeviceRecord> CADeviceList::records() {
    std::lock_guard lock(mutex_);
    return records_;
}

} // namespace lumetra
