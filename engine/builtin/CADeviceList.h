#pragma once
// The built-in driver's list of audio devices: one record per device of the hardware layer,
// in its order, with the name shown for it (numbered when several devices share a name,
// "Built-in Audio" for built-in ones, "Invalid Device" when unreadable) and the short name
// under which the engine selects it as a driver. The list goes stale when the hardware's
// device list changes, and is read again on the next use.

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/AudioHardware.h"

namespace lumetra {

struct CADeviceRecord {
    audio::DeviceID deviceID = 0;
    char shortName[32] = {};
    char name[128] = {};
    char maker[128] = {};
};

// Names shared by the list and the driver.
inline constexpr const char* kInvalidDeviceName = "Invalid Device";
inline constexpr const char* kBuiltInDeviceName = "Built-in Audio";
inline constexpr const char* kDefaultSelectedDeviceName = "Built-in audio controller";

// The short name of at most 31 characters: a longer name keeps its head and up to 22
// characters of its numeric tail (digits, '.', '(' and ')'), with "..." between them when
// the tail ends before the name's start of numbering.
void caShortName(const char* name, char shortName[32]);
// Numbers equal names in list order: the first of a group gets " (1)", the next " (2)", …
void caNumberNames(std::vector<CADeviceRecord>& records);

class CADeviceList {
public:
    static CADeviceList& instance();
    CADeviceList();
    ~CADeviceList();
    CADeviceList(const CADeviceList&) = delete;
    CADeviceList& operator=(const CADeviceList&) = delete;

    // Tests: stale and empty again, the selection back to its default.
    void reset();
    // A program starting: the devices an earlier program of the process found, and the one
    // it chose, are not this one's. Stale and empty, the selection back to its default.
    void startProgram();

    // Reads the list again when it is stale; false (and empty, still stale) on failure.
    bool refreshIfStale();
    bool refresh();
    bool stale() const;
    void markStale();

    // The driver list entries: the count (-2 when the refresh fails), a short name (0, or
    // -1 with an empty buffer outside the list; the buffer holds length + 1 bytes), and the
    // selection by index (0 or -1).
    int32_t driverCount();
    int32_t driverName(int32_t index, char* buffer, int32_t length);
    int32_t selectDriver(int32_t index);

    const char* selectedName() const { return selected_; }
    // The record whose short name is the selected one; false when none is.
    bool findSelected(CADeviceRecord* record);
    std::vector<CADeviceRecord> records();

    // Called (on the hardware's notification thread) when the device list changed.
    using ResetRequest = void (*)(void* context);
    void setResetRequest(ResetRequest request, void* context);

private:
    static audio::Status hardwareListener(audio::PropertyID property, void* clientData);

    mutable std::mutex mutex_;
    std::vector<CADeviceRecord> records_;
    bool stale_ = true;
    char selected_[32] = {};
    ResetRequest resetRequest_ = nullptr;
    void* resetContext_ = nullptr;
};

} // namespace lumetra
