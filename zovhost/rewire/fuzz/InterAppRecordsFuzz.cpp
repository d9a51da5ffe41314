// What an exchange library answers and what a project stores for its devices are outside
// bytes: a device information record with any counts, a block's records with a count past
// their capacity, and the stored form of the device's channels. Counts are clipped, every
// record the device sends is handled, and the stored form reads or fails cleanly.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/messaging/FMessenger.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "platform/interapp/InterAppRecords.h"
#include "zovhost/rewire/ZOVReWireDevice.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    using namespace lumetra::interapp;
    if (size == 0 || size > 400000)
        return 0;
    std::vector<uint8_t> info(device_info::kSize, 0);
    std::memcpy(info.data(), data, std::min(size, info.size()));
    putI32(info.data(), 0, int32_t(device_info::kSize));
    auto* device = new ZOVReWireDevice(3, info.data());
    size_t at = std::min(size, info.size());

    // A block's records: the count the device claims, then as many records as there are bytes.
    int32_t claimed = 0;
    if (size - at >= 4) {
        claimed = getI32(data, at);
        at += 4;
    }
    const size_t recordBytes = std::min((size - at) / event_record::kSize, size_t(64)) * event_record::kSize;
    std::vector<uint8_t> records(std::max(recordBytes, size_t(device->getMaxEvents()) * event_record::kSize), 0);
    if (recordBytes > 0)
        std::memcpy(records.data(), data + at, recordBytes);
    at += recordBytes;
    device->takeDeviceRecords(claimed, records.data(), 512);
    device->processDeviceEvents();
    if (FMessenger* messenger = FMessenger::getMessenger())
        messenger->cancelPosted(device, nullptr);

    for (int32_t c = -1; c <= device->getAudioChannelCount(); ++c) {
        std::string name;
        device->getChannelName(c, name);
        device->isStereoPair(c);
    }

    // The stored form of the channels.
    std::vector<uint8_t> rest(data + at, data + size);
    FMemoryStream bytes(rest.data(), int64_t(rest.size()));
    bytes.byteOrder = 1;
    FBinaryArchive archive(&bytes, false);
    device->read(archive);
    device->release();
    return 0;
}
