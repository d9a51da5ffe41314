/*
 * Routes hardware, device and stream calls to the backend that claims the object id, and keeps the
 * process-wide list of backends and hardware listeners. One mutex guards both lists, but it is
 * held only while they are copied or changed: backends and listeners are called on a copy, with
 * the mutex free. Until a list is installed, the virtual backend answers alone. List order
 * matters, since it sets the order of devices and which backend is asked first.
 */
#include "platform/audio/AudioHardware.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/audio/VirtualAudio.h"

namespace lumetra::audio {

namespace {

struct HardwareListenerEntry {
    PropertyID property;
    HardwareListener listener;
    void* clientData;
};

// The backend pointers are borrowed: nothing here deletes them. `installed` tells "no list was
// ever given" from "an empty list was given", which an empty vector alone could not.
struct Registry {
    std::mutex mutex;
    bool installed = false;
    std::vector<Backend*> backends;
    std::vector<HardwareListenerEntry> listeners;
};

Registry& registry() {
    static Registry* r = new Registry;  // never destroyed: device threads may outlive exit
    return *r;
}

// Returns a copy, so callers can loop over it and call into backends without holding the mutex. An
// installed empty list stays empty and does not fall back to the virtual backend.
std::vector<Backend*> backends() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (!r.installed) return {&VirtualAudio::instance()};
    return r.backends;
}

// The first backend that claims the id wins, so ids have to be distinct across backends. Id 0
// means no object and is refused before any backend is asked.
Backend* owner(ObjectID object) {
    if (object == 0) return nullptr;
    for (Backend* backend : backends())
        if (backend->ownsObject(object)) return backend;
    return nullptr;
}

std::vector<DeviceID> allDevices() {
    std::vector<DeviceID> list;
    for (Backend* backend : backends()) {
        std::vector<DeviceID> own = backend->devices();
        list.insert(list.end(), own.begin(), own.end());
    }
    return list;
}

} // namespace

// Replaces the whole list but keeps the registered listeners. Nobody is notified here; that is
// left to the caller.
void installBackends(std::vector<Backend*> list) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.backends = std::move(list);
    r.installed = true;
}

// The new backend takes over the old one's place, so the order holds: with A, B in the list,
// replacing B by C gives A, C. If `old` is null or not listed, the new one goes to the front,
// giving C, A, B, and is asked first from then on. A call already under way may still use the old
// pointer after this returns, so the old backend has to outlive it.
void replaceBackend(Backend* old, Backend* fresh) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto at = std::find(r.backends.begin(), r.backends.end(), old);
    if (old && at != r.backends.end())
        *at = fresh;
    else
        r.backends.insert(r.backends.begin(), fresh);
}

// Also drops all hardware listeners, and the virtual backend answers again.
void resetBackends() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.backends.clear();
    r.installed = false;
    r.listeners.clear();
}

Status hardwareGetPropertyInfo(PropertyID property, uint32_t* size, bool* writable) {
    if (writable) *writable = false;
    switch (property) {
    case kHardwareDevices:
        // A snapshot: devices may come or go before the list itself is read, so the reader has to
        // use the size that the read returns.
        if (size) *size = static_cast<uint32_t>(allDevices().size() * sizeof(DeviceID));
        return kNoError;
    case kHardwareDefaultOutput:
        if (size) *size = sizeof(DeviceID);
        return kNoError;
    default:
        return kUnknownProperty;
    }
}

Status hardwareGetProperty(PropertyID property, uint32_t* ioSize, void* data) {
    if (!ioSize || !data) return kBadPropertySize;
    switch (property) {
    case kHardwareDevices: {
        std::vector<DeviceID> list = allDevices();
        // Copies whole ids only and cuts the list to the buffer. With three devices and room for
        // two and a half ids, two are copied and *ioSize comes back as the size of two.
        uint32_t count = std::min<uint32_t>(*ioSize / sizeof(DeviceID), static_cast<uint32_t>(list.size()));
        std::memcpy(data, list.data(), count * sizeof(DeviceID));
        *ioSize = count * sizeof(DeviceID);
        return kNoError;
    }
    case kHardwareDefaultOutput: {
        if (*ioSize < sizeof(DeviceID)) return kBadPropertySize;
        DeviceID device = 0;
        // Takes the first backend with a nonzero default device, so an earlier backend without an
        // output lets a later one answer.
        for (Backend* backend : backends())
            if ((device = backend->defaultOutputDevice()) != 0) break;
        std::memcpy(data, &device, sizeof device);
        *ioSize = sizeof device;
        // With no default device, the id 0 and its size are still written, along with the error.
        return device ? kNoError : kBadDevice;
    }
    default:
        return kUnknownProperty;
    }
}

Status hardwareAddPropertyListener(PropertyID property, HardwareListener listener, void* clientData) {
    if (!listener) return kIllegalOperation;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Duplicates are kept: a listener added twice is called twice and has to be removed twice.
    r.listeners.push_back({property, listener, clientData});
    return kNoError;
}

Status hardwareRemovePropertyListener(PropertyID property, HardwareListener listener) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // clientData is not compared, so of two entries with the same property and listener, the one
    // added first goes.
    auto it = std::find_if(r.listeners.begin(), r.listeners.end(), [&](const HardwareListenerEntry& e) {
        return e.property == property && e.listener == listener;
    });
    if (it == r.listeners.end()) return kIllegalOperation;
    r.listeners.erase(it);
    return kNoError;
}

// Works on a copy, so a listener removed during the loop can still be called once more; its
// clientData has to stay valid until then. Wildcard entries receive the property that changed, not
// the wildcard.
void notifyHardwareListeners(PropertyID property) {
    std::vector<HardwareListenerEntry> copy;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        copy = r.listeners;
    }
    // Called without the lock, so that a listener may read properties or remove itself.
    for (const HardwareListenerEntry& e : copy)
        if (e.property == property || e.property == kPropertyWildcard) e.listener(property, e.clientData);
}

// Declares a local and returns on both paths, so it has to be the whole body of a function.
// `missing` is the status for an id that no backend claims.
#define LUMETRA_ROUTE(object, missing, call)        \
    Backend* backend = owner(object);               \
    if (!backend) return missing;                   \
    return backend->call

Status deviceGetPropertyInfo(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                             uint32_t* size, bool* writable) {
    LUMETRA_ROUTE(device, kBadDevice, deviceGetPropertyInfo(device, channel, isInput, property, size, writable));
}
Status deviceGetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t* ioSize,
                         void* data) {
    LUMETRA_ROUTE(device, kBadDevice, deviceGetProperty(device, channel, isInput, property, ioSize, data));
}
Status deviceSetProperty(DeviceID device, uint32_t channel, bool isInput, PropertyID property, uint32_t size,
                         const void* data) {
    LUMETRA_ROUTE(device, kBadDevice, deviceSetProperty(device, channel, isInput, property, size, data));
}
Status deviceAddPropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                 DeviceListener listener, void* clientData) {
    LUMETRA_ROUTE(device, kBadDevice,
                  deviceAddPropertyListener(device, channel, isInput, property, listener, clientData));
}
Status deviceRemovePropertyListener(DeviceID device, uint32_t channel, bool isInput, PropertyID property,
                                    DeviceListener listener) {
    LUMETRA_ROUTE(device, kBadDevice, deviceRemovePropertyListener(device, channel, isInput, property, listener));
}
// Stream ids go through the same lookup as device ids. Only the error differs, and checking what
// kind of object the id names is left to the backend.
Status streamGetPropertyInfo(StreamID stream, uint32_t channel, PropertyID property, uint32_t* size,
                             bool* writable) {
    LUMETRA_ROUTE(stream, kBadStream, streamGetPropertyInfo(stream, channel, property, size, writable));
}
Status streamGetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t* ioSize, void* data) {
    LUMETRA_ROUTE(stream, kBadStream, streamGetProperty(stream, channel, property, ioSize, data));
}
Status streamSetProperty(StreamID stream, uint32_t channel, PropertyID property, uint32_t size, const void* data) {
    LUMETRA_ROUTE(stream, kBadStream, streamSetProperty(stream, channel, property, size, data));
}
Status streamAddPropertyListener(StreamID stream, uint32_t channel, PropertyID property, StreamListener listener,
                                 void* clientData) {
    LUMETRA_ROUTE(stream, kBadStream, streamAddPropertyListener(stream, channel, property, listener, clientData));
}
Status streamRemovePropertyListener(StreamID stream, uint32_t channel, PropertyID property,
                                    StreamListener listener) {
    LUMETRA_ROUTE(stream, kBadStream, streamRemovePropertyListener(stream, channel, property, listener));
}
Status deviceAddIOProc(DeviceID device, IOProc proc, void* clientData) {
    LUMETRA_ROUTE(device, kBadDevice, deviceAddIOProc(device, proc, clientData));
}
Status deviceRemoveIOProc(DeviceID device, IOProc proc) {
    LUMETRA_ROUTE(device, kBadDevice, deviceRemoveIOProc(device, proc));
}
// The owner is looked up afresh on each call, so a stop goes to whichever backend claims the id at
// that moment, not to one remembered from the start.
Status deviceStart(DeviceID device, IOProc proc) { LUMETRA_ROUTE(device, kBadDevice, deviceStart(device, proc)); }
Status deviceStop(DeviceID device, IOProc proc) { LUMETRA_ROUTE(device, kBadDevice, deviceStop(device, proc)); }

#undef LUMETRA_ROUTE

} // namespace lumetra::audio
