#pragma once
// Stored records built by hand, byte by byte, the way the binary object archive frames
// them (big-endian): a class is defined once (its unwritten bases first, nearest first,
// each as tag -2, name, version; then tag -1, name, version), later named by its
// position with the top bit set; a record is the class, a 32-bit size and the body.

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "foundation/object/CmObject.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace lumetra::stored {

class Fixture {
public:
    std::vector<uint8_t> bytes;

    Fixture& i8(int8_t v)
    {
        bytes.push_back(uint8_t(v));
        return *this;
    }
    Fixture& i16(int16_t v)
    {
        bytes.push_back(uint8_t(uint16_t(v) >> 8));
        bytes.push_back(uint8_t(v));
        return *this;
    }
    Fixture& i32(int32_t v)
    {
        const uint32_t u = uint32_t(v);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(u >> shift));
        return *this;
    }
    Fixture& raw(std::initializer_list<uint8_t> values)
    {
        bytes.insert(bytes.end(), values.begin(), values.end());
        return *this;
    }
    // A text as the archive writes a name: its length with the terminator, then the bytes.
    Fixture& cstr(const char* text)
    {
        i32(int32_t(std::strlen(text) + 1));
        bytes.insert(bytes.end(), text, text + std::strlen(text) + 1);
        return *this;
    }
    // A CmStr in its binary form; an empty one is the length 0 alone.
    Fixture& text(const char* text) { return *text ? cstr(text) : i32(0); }

    // Opens a record of the class with its chain of bases (the class first, the root last);
    // close it with end().
    Fixture& begin(std::initializer_list<const char*> chain)
    {
        std::vector<const char*> names(chain);
        if (auto known = classes_.find(names[0]); known != classes_.end()) {
            i32(int32_t(uint32_t(known->second) | 0x80000000u));
        } else {
            for (size_t k = 1; k < names.size(); ++k) {
                if (classes_.count(names[k]))
                    break;
                classes_[names[k]] = int32_t(bytes.size());
                i32(-2).cstr(names[k]).i16(0);
            }
            classes_[names[0]] = int32_t(bytes.size());
            i32(-1).cstr(names[0]).i16(0);
        }
        open_.push_back(bytes.size());
        return i32(0);
    }
    Fixture& end()
    {
        const size_t at = open_.back();
        open_.pop_back();
        const uint32_t size = uint32_t(bytes.size() - at - 4);
        for (int k = 0; k < 4; ++k)
            bytes[at + size_t(k)] = uint8_t(size >> (24 - 8 * k));
        return *this;
    }
    size_t here() const { return bytes.size(); }
    // Where the size field of the record opened last is: what a back-reference stores.
    int32_t lastRecord() const { return int32_t(open_.back()); }

private:
    std::map<std::string, int32_t> classes_;
    std::vector<size_t> open_;
};

inline std::vector<uint8_t> written(CmObject* object)
{
    auto* stream = new FMemoryStream;
    bool ok = false;
    {
        FBinaryArchive archive(stream, true);
        ok = archive.writeSharedObject(object);
    }
    std::vector<uint8_t> out;
    if (ok)
        out.assign(stream->getBuffer(), stream->getBuffer() + stream->getSize());
    stream->release();
    return out;
}

// The object read from the bytes (the caller's reference), or null.
inline CmObject* readBack(const std::vector<uint8_t>& bytes, const char* className)
{
    std::vector<uint8_t> block = bytes;
    auto* stream = new FMemoryStream(block.data(), int64_t(block.size()));
    CmObject* object = nullptr;
    {
        FBinaryArchive archive(stream, false);
        object = archive.readSharedObject(className);
    }
    stream->release();
    return object;
}

// Holds the one reference a test made.
template <class T>
struct Ref {
    T* p;
    explicit Ref(T* object) : p(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        if (p)
            p->release();
    }
    T* operator->() const { return p; }
    T& operator*() const { return *p; }
    explicit operator bool() const { return p != nullptr; }
};

template <class Message>
std::vector<uint8_t> bytesOf(const Message& message)
{
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < message.getLength(); ++i)
        out.push_back(message.getByte(i));
    return out;
}

inline std::string hex(const std::vector<uint8_t>& bytes)
{
    std::string out;
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X ", unsigned(b));
        out += two;
    }
    return out;
}

} // namespace lumetra::stored
