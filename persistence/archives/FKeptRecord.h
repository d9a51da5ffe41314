#pragma once
// FKeptRecord: an object record of a class this program does not know (a module that is
// gone, a class of a newer build), kept as the binary archive read it so that saving the
// document again loses none of it. Its bytes name earlier records of the file they came
// from by position (class definitions, shared objects), at offsets only the class's own
// reader knows; so the record keeps them unchanged with the position it stood at and the
// class definitions that stood before it. A program that knows the class reads the object
// from them as it was written (FBinaryArchive does on reading a kept record); one that
// does not keeps the record as it is.

#include "foundation/object/FShared.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumetra {

class FKeptRecord : public FShared {
    LUMETRA_DECLARE_CLASS(FKeptRecord, FShared)
public:
    struct Definition {
        int32_t position = 0; // of its tag, in the file the record came from
        std::string name;
        int16_t version = 0;
    };

    // A stored record holds at most this many definitions before it.
    static constexpr int32_t kMaxDefinitions = 65536;

    FKeptRecord() = default;
    FKeptRecord(std::string className, int32_t origin, std::vector<Definition> definitions,
                std::vector<uint8_t> bytes);
    CmObject* clone() const override { return new FKeptRecord(*this); }

    // The class of the record's object.
    const std::string& getKeptClassName() const { return className_; }
    // The position of the record's first byte in the file it came from.
    int32_t getOrigin() const { return origin_; }
    // Ordered by position, all before the origin.
    const std::vector<Definition>& getDefinitions() const { return definitions_; }
    // The whole record: its class header, its size and its body.
    const std::vector<uint8_t>& getBytes() const { return bytes_; }

    // Class name, origin, definitions (position, name, version), then the bytes.
    bool write(FArchive& archive) override;
    // Refuses definitions out of order or not before the origin, and counts or a byte
    // length beyond what the stream holds.
    bool read(FArchive& archive) override;

private:
    std::string className_;
    int32_t origin_ = 0;
    std::vector<Definition> definitions_;
    std::vector<uint8_t> bytes_;
};

} // namespace lumetra
