/*
 * Gives a mixer channel its level, selection switch and two ports, answers for the two values by
 * tag, and stores and restores the level. A channel made without a device has no ports, so code
 * that asks for them must allow for null.
 */
#include "devices/core/PChannel.h"

#include "devices/core/PPort.h"
#include "foundation/object/FArchive.h"
#include "foundation/object/FByteStream.h"
#include "foundation/object/FClass.h"

#include <string>

namespace lumetra {

PChannel::PChannel() : PDeviceNode("Noname", nullptr)
{
    selection_.setOwner(this, kSelectionTag);
    level_.setOwner(this, kLevelTag);
    level_.setValue(kDefaultLevel);
}

PChannel::PChannel(const char* name, PDevice* device) : PDeviceNode(name, nullptr), device_(device)
{
    selection_.setOwner(this, kSelectionTag);
    level_.setOwner(this, kLevelTag);
    level_.setValue(kDefaultLevel);
    const std::string base = name ? name : "";
    // A channel called "Kick" gets the ports "Kick In" and "Kick Out".
    input_ = new PMultiInput(device, (base + " In").c_str());
    output_ = new PMultiOutput(device, (base + " Out").c_str());
}

PChannel::~PChannel()
{
    for (PPort* port : {input_, output_})
        if (port) {
            // Connections are undone while the channel still holds its reference; after release
            // the port may be gone.
            port->disconnectAll();
            port->release();
        }
}

UValue* PChannel::queryParameterKind5(int32_t tag)
{
    if (tag == kSelectionTag)
        return &selection_;
    if (tag == kLevelTag)
        return &level_;
    return PDeviceNode::queryParameterKind5(tag);
}

bool PChannel::writeSettings(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    return stream && stream->writeInt16(kSettingsVersion) && stream->writeInt32(level_.getValue());
}

bool PChannel::readSettings(FArchive& archive)
{
    FByteStream* stream = archive.getStream();
    int16_t version = 0;
    int32_t level = 0;
    // The tests run left to right, so the level is compared only once it has been read. Reading
    // into a local keeps level_ untouched on failure: with the range 0 to 127, a stored 127 is
    // taken and 128 is refused.
    if (!stream || !stream->readInt16(version) || version != kSettingsVersion || !stream->readInt32(level) ||
        level < level_.getMin() || level > level_.getMax())
        return false;
    level_.setValue(level);
    return true;
}

void PChannel::resetSettings() { level_.setValue(kDefaultLevel); }

const FClassFilter& PChannel::settingsClasses()
{
    // The channel's settings are plain values: no stored object is made from them.
    static const FClassAllowList* none = new FClassAllowList{};
    return *none;
}

void registerChannelClasses()
{
    registerClass<PChannel>(PDeviceNode::classRecord(), &createDefaultInstance<PChannel>);
}

} // namespace lumetra
