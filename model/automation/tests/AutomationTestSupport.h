/*
 * Gives automation tests two separate toolkits. The byte helpers store an object into a byte
 * vector, find a class's record in it by name and swap that record's version and body, so a test
 * can load a layout of its own making. AutomatedProject wires a root, one track, an automation
 * node and a FakeDevice; build() must come before its other methods and destroy() at the end,
 * since both also reset the shared project and player. What automation does to the device lands in
 * FakeDevice::calls in order of arrival, and describePoints() turns a lane's points into text to
 * compare.
 */
#pragma once
// What the automation tests share: archive round trips, an automation lane over a list of
// points, and a device that records what automation does to it.

#include "devices/core/PDeviceNode.h"
#include "foundation/object/FArchive.h"
#include "model/MAccessor.h"
#include "model/MContext.h"
#include "model/MModelServices.h"
#include "model/MProject.h"
#include "model/MRoot.h"
#include "model/automation/MAutoListNode.h"
#include "model/automation/MAutomationNode.h"
#include "model/automation/MAutomationPlayer.h"
#include "model/automation/MAutomationTrack.h"
#include "model/automation/MAutomationTrackEvent.h"
#include "model/automation/MParamEvent.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"
#include "ui/controls/UValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace lumetra::test {

using Bytes = std::vector<uint8_t>;

inline Bytes bytesOf(FMemoryStream* stream)
{
    return Bytes(stream->getBuffer(), stream->getBuffer() + stream->getSize());
}

inline FMemoryStream* streamOf(const Bytes& bytes)
{
    auto* stream = new FMemoryStream;
    stream->write(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the stream at its end, so a reader would find nothing without the rewind. The
    // caller holds the reference from new and must release it.
    stream->rewind();
    return stream;
}

inline Bytes store(CmObject* object)
{
    auto* stream = new FMemoryStream;
    {
        // The inner scope ends the archive before the stream is read and released, so the archive
        // never outlives the stream it works on.
        FBinaryArchive archive(stream, true);
        EXPECT_TRUE(archive.writeSharedObject(object));
    }
    Bytes bytes = bytesOf(stream);
    stream->release();
    return bytes;
}

// The object the bytes hold (the caller owns it), or none.
inline CmObject* load(const Bytes& bytes, const char* expected)
{
    FMemoryStream* stream = streamOf(bytes);
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        object = archive.readSharedObject(expected);
    }
    stream->release();
    return object;
}

inline void putU32(Bytes& bytes, size_t at, uint32_t value)
{
    // Highest byte first: 0x01020304 is stored as 01 02 03 04, the order getU32() reads back.
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
}

inline uint32_t getU32(const Bytes& bytes, size_t at)
{
    return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
}

// Where the stored version of a class's definition lies (its size field follows).
inline size_t versionOf(const Bytes& bytes, const char* name)
{
    const size_t length = std::strlen(name);
    // Searches for the name without its terminator and takes the first match, so the name must be
    // present and must not turn up earlier inside other data.
    auto at = std::search(bytes.begin(), bytes.end(), name, name + length);
    EXPECT_NE(at, bytes.end());
    size_t version = size_t(at - bytes.begin()) + length;
    // After a terminated name, version 3 reads 00 00 03, so the version starts one byte later.
    // After an unterminated name, version 0 is followed by the high byte of the size, which is 00
    // for a small record, and nothing is skipped.
    if (bytes[version] == 0 && bytes[version + 1] == 0 && bytes[version + 2] != 0)
        ++version; // a terminated name
    return version;
}

// The record of the class, written at `version`, whose body is `body`.
inline Bytes withBody(Bytes bytes, const char* className, int16_t version, const Bytes& body)
{
    const size_t at = versionOf(bytes, className);
    bytes[at] = uint8_t(uint16_t(version) >> 8);
    bytes[at + 1] = uint8_t(version);
    const size_t sizeAt = at + 2;
    const uint32_t oldSize = getU32(bytes, sizeAt);
    // Keeps everything up to and including the size field. With an old size of 12 and a new body
    // of 4 bytes, the 4 bytes follow, then the old data from 12 bytes further on, and the size
    // field becomes 4. No other size in the data is adjusted.
    Bytes out(bytes.begin(), bytes.begin() + std::ptrdiff_t(sizeAt + 4));
    out.insert(out.end(), body.begin(), body.end());
    out.insert(out.end(), bytes.begin() + std::ptrdiff_t(sizeAt + 4 + oldSize), bytes.end());
    putU32(out, sizeAt, uint32_t(body.size()));
    return out;
}

inline Bytes recordBody(const Bytes& bytes, const char* className)
{
    // The version takes two bytes and the size four, so the body begins six bytes after the
    // version.
    const size_t sizeAt = versionOf(bytes, className) + 2;
    const uint32_t size = getU32(bytes, sizeAt);
    return Bytes(bytes.begin() + std::ptrdiff_t(sizeAt + 4), bytes.begin() + std::ptrdiff_t(sizeAt + 4 + size));
}

inline void appendBig(Bytes& bytes, uint64_t value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// Negative values go out in two's complement: -2 becomes FF FE.
inline void appendInt16(Bytes& bytes, int16_t value) { appendBig(bytes, uint16_t(value), 2); }
inline void appendInt32(Bytes& bytes, int32_t value) { appendBig(bytes, uint32_t(value), 4); }
// Stores the bit pattern, not a converted number: 1.0f becomes 3F 80 00 00.
inline void appendFloat(Bytes& bytes, float value) { appendBig(bytes, std::bit_cast<uint32_t>(value), 4); }
inline void appendDouble(Bytes& bytes, double value) { appendBig(bytes, std::bit_cast<uint64_t>(value), 8); }

// Adds points (start, value) to a list node through a write accessor.
inline void addPoints(MDataNode* node, std::initializer_list<std::pair<double, float>> points)
{
    // Each call opens and releases its own accessor, so a caller that has one open on the same
    // list should release it first.
    MAccessor* writer = node->createAccessor(MAccessor::kWrite);
    for (const auto& [start, value] : points)
        writer->insert(new MParamEvent(start, value, false));
    writer->release();
}

// The cast is unchecked: the node may hold nothing but MParamEvent objects, and the index must be
// below its event count.
inline MParamEvent* pointAt(MDataNode* node, int32_t index) { return static_cast<MParamEvent*>(node->getEvent(index)); }

// Points as "(start, value) ..." with three decimals.
template <class Points>
std::string describePoints(const Points& points)
{
    std::ostringstream out;
    out.setf(std::ios::fixed);
    out.precision(3);
    // tellp() is 0 until the first point is out, so spaces stand only between points and an empty
    // list gives an empty string. Rounding hides small gaps: 10.00011 prints as 10.000.
    for (const MParamEvent* point : points)
        out << (out.tellp() > 0 ? " " : "") << "(" << point->getStart() << ", " << point->getValue() << ")";
    return out.str();
}

inline std::string describePoints(MDataNode* node)
{
    std::vector<MParamEvent*> points;
    for (int32_t i = 0; i < node->getEventCount(); ++i)
        points.push_back(pointAt(node, i));
    return describePoints(points);
}

// One call a device received from automation.
struct DeviceCall {
    std::string what; // "play" (the engine side) or "show" (the control's value)
    int32_t tag;
    double time;
    double value;
    // Compares times and values exactly, without tolerance.
    bool operator==(const DeviceCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const DeviceCall& call)
{
    return out << call.what << "(" << call.tag << ", " << call.time << ", " << call.value << ")";
}

// A device with two parameters: 1 (a number) and 2 (on/off).
class FakeDevice : public PDeviceNode {
public:
    FakeDevice() : PDeviceNode("Fake", nullptr)
    {
        number.setOwner(this, 1);
        onOff.setOwner(this, 2);
        onOff.setType(UValue::kTypeOnOff);
    }
    // The values are members and die after this body has run, so their link to the device is cut
    // while both still exist.
    ~FakeDevice() override
    {
        number.setOwner(nullptr, 1);
        onOff.setOwner(nullptr, 2);
    }
    UValue* queryParameterKind5(int32_t tag) override
    {
        if (tag == 1)
            return &number;
        if (tag == 2)
            return &onOff;
        return nullptr;
    }
    int32_t getParameterCount() override { return 2; }
    // Maps an index to its tag: index 0 is tag 1, index 1 is tag 2, the two tags
    // queryParameterKind5() answers.
    int32_t getParameterValue(int32_t index) override { return index + 1; }
    int32_t getDefaultAutomationTag() override { return defaultTag; }
    void playAutomation(int32_t tag, double time, double normalized) override
    {
        // Rounded to float so that a test can compare with a float literal; 0.1 as a double would
        // differ from 0.1f.
        calls.push_back({"play", tag, time, float(normalized)});
    }
    void setParameterNormalized(int32_t tag, double normalized) override
    {
        // This call carries no time, so 0.0 stands in its place. The base class is called as well,
        // so that the control's value really changes.
        calls.push_back({"show", tag, 0.0, float(normalized)});
        PDeviceNode::setParameterNormalized(tag, normalized);
    }
    void automationLaneCreated(int32_t tag) override { lanesCreated.push_back(tag); }
    void automationChased() override { ++chased; }
    // Only what the engine side got.
    std::vector<DeviceCall> played() const
    {
        std::vector<DeviceCall> out;
        for (const DeviceCall& call : calls)
            if (call.what == "play")
                out.push_back(call);
        return out;
    }

    UFloatValue number;
    UValue onOff;
    int32_t defaultTag = -1;
    std::vector<DeviceCall> calls;
    std::vector<int32_t> lanesCreated;
    int chased = 0;
};

// The event controller's idle receivers, as a list the test reads.
class FakeIdle : public MIdleHook {
public:
    void addIdleReceiver(CmObject* receiver) override { receivers.push_back(receiver); }
    void removeIdleReceiver(CmObject* receiver) override
    {
        // Drops every entry for this receiver, and does nothing for one that was not added. The
        // list holds plain pointers and owns nothing.
        receivers.erase(std::remove(receivers.begin(), receivers.end(), receiver), receivers.end());
    }
    std::vector<CmObject*> receivers;
};

// A project with one track whose automation node automates a fake device; the project
// is the play context.
struct AutomatedProject {
    void build()
    {
        // The shared project and player are cleared first, so nothing an earlier test left behind
        // reaches the new root.
        MProject::resetForTesting();
        MAutomationPlayer::resetForTesting();
        device = new FakeDevice;
        root = new MRoot(nullptr, "Song");
        root->setLength(600.0);
        auto* connection = new MTrack;
        connection->setDevice(device);
        auto* content = new MListNode("Track");
        trackEvent = new MTrackEvent(content, connection);
        // The track event was built from both objects, so the references from new are given up
        // here; the node's goes the same way once it is set as the automation.
        content->release();
        connection->release();
        node = new MAutomationNode(root, PortReference());
        trackEvent->setAutomation(node);
        node->release();
        root->getNode()->addEvent(trackEvent);
        auto* context = new MContext(root);
        MProject::instance().setPlayContext(context, root);
        context->release();
    }
    void destroy()
    {
        // A test may have deactivated the track itself, so this is done only while it is still
        // connected, and before the project goes.
        if (trackEvent->getTrack()->isConnected())
            trackEvent->deactivate();
        MProject::resetForTesting();
        root->release();
        device->release();
        MAutomationPlayer::resetForTesting();
    }
    MAutomationTrack* track() const { return node->getTrack(); }
    MAutomation& automation() const { return track()->getAutomation(); }

    // device and root are released in destroy(). trackEvent and node are borrowed from the project
    // and must not be used after it.
    FakeDevice* device = nullptr;
    MRoot* root = nullptr;
    MTrackEvent* trackEvent = nullptr;
    MAutomationNode* node = nullptr;
};

} // namespace lumetra::test
