#pragma once
// A name-keyed attribute list for components through FAttributeListInterface.

#include "persistence/attributes/FAttributeList.h"
#include "persistence/host/FHostObject.h"

namespace lumetra {

class FHostAttributeList : public FHostObject<FHostAttributeList, FAttributeListInterface> {
public:
    FHostAttributeList() = default;

    FStringIDAttributeList& getList() { return values_; }

    bool setInt(const char* name, int64_t value) override;
    int64_t getIntValue(const char* name) override;
    bool getInt(const char* name, int64_t* out) override;
    bool setFloat(const char* name, double value) override;
    double getFloatValue(const char* name) override;
    bool getFloat(const char* name, double* out) override;
    bool setString(const char* name, const char* text) override;
    const char* getString(const char* name) override;
    bool contains(const char* name) override;
    bool remove(const char* name) override;
    bool isEmpty() override;
    int32_t copyTo(FAttributeListInterface* target) override;

private:
    FStringIDAttributeList values_;
};

} // namespace lumetra
