#include "persistence/host/FHostAttributeList.h"

namespace lumetra {

// A missing name is no name at all: nothing is stored under it and nothing found.

bool FHostAttributeList::setInt(const char* name, int64_t value) { return name && values_.setInt64(name, value); }

int64_t FHostAttributeList::getIntValue(const char* name) { return name ? values_.getInt64Value(name) : 0; }

bool FHostAttributeList::getInt(const char* name, int64_t* out)
{
    int64_t value;
    if (!name || !out || !values_.getInt64(name, value))
        return false;
    *out = value;
    return true;
}

bool FHostAttributeList::setFloat(const char* name, double value) { return name && values_.setDouble(name, value); }

double FHostAttributeList::getFloatValue(const char* name)
{
    double value = 0.0;
    return name && values_.getDouble(name, value) ? value : 0.0;
}

bool FHostAttributeList::getFloat(const char* name, double* out)
{
    double value;
    if (!name || !out || !values_.getDouble(name, value))
        return false;
    *out = value;
    return true;
}

bool FHostAttributeList::setString(const char* name, const char* text)
{
    // The cell keeps its own copy: the component may free its text right away.
    return name && values_.setString(name, text ? text : "", false);
}

const char* FHostAttributeList::getString(const char* name) { return name ? values_.getString(name) : nullptr; }

bool FHostAttributeList::contains(const char* name) { return name && values_.find(name) != nullptr; }

bool FHostAttributeList::remove(const char* name) { return name && values_.remove(name); }

bool FHostAttributeList::isEmpty() { return values_.isEmpty(); }

int32_t FHostAttributeList::copyTo(FAttributeListInterface* target)
{
    values_.ensureList();
    if (!target)
        return values_.getCount();
    // The count is read each round: a target that is this very list may grow it.
    for (int32_t index = 0; index < values_.getCount(); ++index) {
        const FStringIDAttribute* cell = values_.at(index);
        if (!cell)
            continue;
        const char* name = cell->getName().text();
        switch (cell->getKind() & FAttributeValue::kKindValueMask) {
        case FAttributeValue::kKindInt64: target->setInt(name, cell->getInt()); break;
        case FAttributeValue::kKindDouble: target->setFloat(name, cell->getDouble()); break;
        case FAttributeValue::kKindString: target->setString(name, cell->getString()); break;
        default: break; // objects and empty cells stay with the host
        }
    }
    return values_.getCount();
}

} // namespace lumetra
