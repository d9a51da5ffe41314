#pragma once
// Attribute trees (FAttributes) belong to the persistence layer, above this one. The
// classes here that store themselves as attribute trees (times, dates, bit sets) reach a
// tree through this interface, which the persistence layer installs when it registers;
// until then every operation fails.

#include <cstdint>

namespace lumetra {

class FAttributes;

class FAttributeAccess {
public:
    virtual ~FAttributeAccess() = default;

    // The integer member of the name, created or replaced.
    virtual bool setInt(FAttributes& tree, const char* name, int64_t value) const = 0;
    // An integer member, or one that converts to an integer; out unchanged on failure.
    virtual bool getInt64(FAttributes& tree, const char* name, int64_t& out) const = 0;
    // A byte block member holding a copy of the bytes.
    virtual bool setBinary(FAttributes& tree, const char* name, const void* bytes, int32_t size) const = 0;
    // The size of a byte block member; 0 when missing or not a block.
    virtual int32_t getBinarySize(FAttributes& tree, const char* name) const = 0;
    // Copies size bytes of a byte block member; false when missing or shorter.
    virtual bool getBinary(FAttributes& tree, const char* name, void* target, int32_t size) const = 0;

    // An unsigned 32-bit value as an integer member; false without installed trees.
    static bool storeUInt32(FAttributes& tree, const char* name, uint32_t value)
    {
        const FAttributeAccess* access = get();
        return access && access->setInt(tree, name, int64_t(value));
    }
    // The low 32 bits of an integer member; false, out unchanged, when it is missing.
    static bool loadUInt32(FAttributes& tree, const char* name, uint32_t& out)
    {
        const FAttributeAccess* access = get();
        int64_t value;
        if (!access || !access->getInt64(tree, name, value))
            return false;
        out = uint32_t(value);
        return true;
    }

    // The installed trees, or null.
    static const FAttributeAccess* get() { return installed_; }
    static void install(const FAttributeAccess* access) { installed_ = access; }

private:
    static inline const FAttributeAccess* installed_ = nullptr;
};

} // namespace lumetra
