#pragma once
// Small persistent classes for the archive tests: a node with a value, a text and two
// shared members; a derived pair for class headers; objects that read less than they
// wrote, or fail.

#include "foundation/object/FArchive.h"
#include "foundation/object/FShared.h"
#include "foundation/text/CmStr.h"

#include <string>
#include <vector>

namespace lumetra::testing {

class TNode : public FShared {
    LUMETRA_DECLARE_CLASS(TNode, FShared)
public:
    TNode() = default;
    explicit TNode(int32_t v) : value(v) {}
    ~TNode() override;
    CmObject* clone() const override { return new TNode(value); }
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // Breaks cycles so that a graph can be released.
    void unlink();

    int32_t value = 0;
    CmStr name;
    CmObject* left = nullptr;  // one reference held
    CmObject* right = nullptr; // one reference held
};

class TBase : public FShared {
    LUMETRA_DECLARE_CLASS(TBase, FShared)
public:
    CmObject* clone() const override { return new TBase(*this); }
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    int32_t base = 0;
};

class TDerived : public TBase {
    LUMETRA_DECLARE_CLASS(TDerived, TBase)
public:
    CmObject* clone() const override { return new TDerived(*this); }
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    int32_t derived = 0;
    int32_t seenVersion = -1;
    int32_t seenBaseVersion = -1;
};

// Writes three values, reads one.
class TShortReader : public FShared {
    LUMETRA_DECLARE_CLASS(TShortReader, FShared)
public:
    CmObject* clone() const override { return new TShortReader(*this); }
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    int32_t first = 0;
};

// Reads its member, then reports failure.
class TFailing : public FShared {
    LUMETRA_DECLARE_CLASS(TFailing, FShared)
public:
    ~TFailing() override;
    CmObject* clone() const override { return new TFailing; }
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    CmObject* member = nullptr;
    static int32_t destroyed;
    static TFailing* lastRead; // the last object whose read ran (not a reference)
};

// A value and one member, read by a plain object record (remember true).
class TBox : public FShared {
    LUMETRA_DECLARE_CLASS(TBox, FShared)
public:
    ~TBox() override;
    CmObject* clone() const override { return new TBox; }
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    int32_t value = 0;
    CmObject* member = nullptr; // one reference held
};

// The bytes of a memory stream, with every occurrence of one text replaced by another
// of the same length (to make a class unknown to the reader).
std::vector<uint8_t> renamed(std::vector<uint8_t> bytes, const std::string& from, const std::string& to);

} // namespace lumetra::testing
