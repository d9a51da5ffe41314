#pragma once
// An effect's parameter table: real-unit values with their ranges, steps, names and labels, the
// conversions to and from the host's normalised 0..1 values, and a modified mark per parameter.
// The editor (user-interface thread) and the algorithm (audio thread) share the values and marks,
// so those are relaxed atomics; everything else is fixed once the effect is initialised.

#include <atomic>
#include <cstdint>

struct stParameterInfo {
    int32_t index = -1;
    std::atomic<float> value{0.0f};
    float min = 0.0f;
    float max = 1.0f;
    float step = 0.1f;
    char name[64] = {};
    char label[64] = {};
    int32_t flag = -1;
    int32_t track = 1;
    int32_t size = 4;
    int32_t reserved1 = 0;
    float defaultValue = 0.0f;
    std::atomic<int32_t> modified{1};
    float scale = 1.0f;
    float numSteps = 100.0f;
    int32_t reserved2 = -1;

    stParameterInfo() = default;
    stParameterInfo(const stParameterInfo& other) { *this = other; }
    stParameterInfo& operator=(const stParameterInfo& other);
};

extern const stParameterInfo g_stParameterInfoDefault;

class COpcodesBasis {
public:
    explicit COpcodesBasis(int32_t count);
    virtual ~COpcodesBasis();

    COpcodesBasis(const COpcodesBasis&) = delete;
    COpcodesBasis& operator=(const COpcodesBasis&) = delete;

    virtual void setParamValue(int32_t i, float x);
    virtual float getParamValue(int32_t i);
    virtual float showParamValue(int32_t i);
    virtual void setParamValueZOV(int32_t i, float v);
    virtual float getParamValueZOV(int32_t i);
    virtual float showParamValueZOV(int32_t i);
    virtual void setParamArray(int32_t i, const void* source, int32_t length, long offset);
    virtual void getParamArray(int32_t i, void* destination, int32_t length, long offset);
    virtual void showParamArray(int32_t i, void* destination, int32_t length, long offset);
    virtual void setParamModified(int32_t i);
    virtual void resetParamModified(int32_t i);
    virtual void initParam(const stParameterInfo& record);
    virtual void initParam(int32_t index, float value, float min, float max, float step, const char* label,
                           const char* name, int32_t flag = -1, int32_t track = 1, int32_t size = 4);

    bool isParamModified(int32_t i) const;
    void resetModify();
    void modifyParams();
    bool isParamArray(int32_t i) const;
    int32_t getArraySize(int32_t i) const;
    float getNumSteps(int32_t i) const;
    float getParamDefault(int32_t i) const;
    float getParamMin(int32_t i) const;
    float getParamMax(int32_t i) const;
    float getParamStep(int32_t i) const;
    const char* getParamName(int32_t i) const;
    const char* getParamLabel(int32_t i) const;
    float transformToZOVval(int32_t i, float x) const;
    // Host values outside 0..1 are held at the nearer end and NaN reads as the default, so no
    // automation value or chunk word can drive the algorithm beyond its range.
    float transformFromZOVval(int32_t i, float v) const;
    // A plain value from a host, a file or typed text: held within min..max, NaN the default.
    float heldParamValue(int32_t i, float x) const;

    int32_t getCount() const { return count; }
    int32_t getModifiedCount() const { return modifiedCount.load(std::memory_order_relaxed); }
    const stParameterInfo* getInfo(int32_t i) const { return valid(i) ? &records[i] : nullptr; }

    // Editor/effect/algorithm handshake (see the effect's process call).
    std::atomic<bool> readBackPending{true};
    std::atomic<int16_t> loadDepth{0};

protected:
    bool valid(int32_t i) const { return i >= 0 && i < count; }
    // The bytes of an array parameter that [offset, offset + length) may touch; 0 when out of range.
    int32_t arrayRange(int32_t i, int32_t& length, long offset) const;

    uint8_t** arrays = nullptr;
    int32_t count = 0;
    std::atomic<int32_t> modifiedCount{0};
    int16_t spare = 0;
    stParameterInfo* records = nullptr;
};
