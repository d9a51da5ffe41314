#pragma once
// Builds the older generation's mixer-map chunks byte by byte, big-endian: "S400" control
// and label records, "M200" names, "S600" maps, and whole ".mix" files.

#include <cstdint>
#include <string>
#include <vector>

#include "project/oldimport/tests/OldSongWriter.h"

namespace lumetra::oldtest {

// One "S400" record of 60 bytes.
struct ControlRecord {
    int32_t type = 3; // a horizontal slider
    int32_t shortNumber = 0;
    int32_t left = 10, top = 20, width = 100, height = 16;
    std::string name = "Volume";
    std::vector<uint8_t> message = {0xB0, 0x07, 0x00, 0xFF};
    int32_t valuePosition = 2;
    int32_t flags = 0;
    int32_t port = 0;
    int32_t channel = 0;
    int32_t map = 0;
    int32_t minimum = 0;
    int32_t maximum = 127;
    std::string lowText, highText;
    int32_t valueFlags = 0;
    int32_t number = -258;

    Bytes build() const
    {
        Bytes b;
        b.u8(type).u8(shortNumber).be16(left).be16(top).be16(width).be16(height).text(name, 12);
        for (size_t i = 0; i < 16; ++i)
            b.u8(i < message.size() ? message[i] : 0xFF);
        b.u8(valuePosition).u8(0).u8(flags).u8(0).u8(port).u8(channel).u8(map).u8(minimum).u8(maximum);
        b.text(lowText, 4).text(highText, 4).u8(valueFlags).u8(0).u8(0).be16(number);
        return b;
    }
};

inline ControlRecord labelRecord(const std::string& text, int32_t left, int32_t top, int32_t width, int32_t height)
{
    ControlRecord label;
    label.type = 6;
    label.name = text;
    label.left = left;
    label.top = top;
    label.width = width;
    label.height = height;
    label.flags = 0x40;
    label.minimum = 2; // the background
    return label;
}

inline Bytes controlChunk(const std::vector<ControlRecord>& records, int32_t version = 0)
{
    Bytes body;
    for (const ControlRecord& record : records)
        body.append(record.build());
    Bytes b;
    const std::string id = "S4" + std::string(1, char('0' + version / 10)) + std::string(1, char('0' + version % 10));
    return b.chunk(id.c_str(), int32_t(records.size()), 60, body);
}

inline Bytes nameChunk(const std::vector<std::string>& names)
{
    Bytes body;
    for (const std::string& name : names)
        body.zeros(12).text(name, 16).zeros(2);
    Bytes b;
    return b.chunk("M200", int32_t(names.size()), 30, body);
}

// "S600" of the given version and record size, one record per map index.
inline Bytes mapChunk(int32_t version, int32_t size, const std::vector<int32_t>& maps)
{
    Bytes body;
    for (int32_t index : maps)
        body.u8(index).zeros(size_t(size - 1));
    Bytes b;
    const std::string id = "S60" + std::to_string(version);
    return b.chunk(id.c_str(), int32_t(maps.size()), size, body);
}

// The chunks and the end marker.
inline Bytes mixerMapFile(const std::vector<Bytes>& chunks)
{
    Bytes b;
    for (const Bytes& chunk : chunks)
        b.append(chunk);
    return b.chunk("S000", 0, 0);
}

} // namespace lumetra::oldtest
