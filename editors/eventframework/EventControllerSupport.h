#pragma once
// What the info line's event controllers share: the name test, the frame every control is
// made on, the control styles, and the owning of value objects.

#include <cstdint>
#include <cstring>

#include "foundation/object/CmObject.h"
#include "ui/draw/UGeometry.h"

namespace lumetra::eventcontrols {

inline bool named(const char* name, const char* what) { return name && std::strcmp(name, what) == 0; }

// The info line places each control; it is made on this frame.
inline const URect kControlFrame(0, 0, 20, 20);

inline constexpr uint32_t kPlainStyle = 0x12;
inline constexpr uint32_t kBoxStyle = 0x5012;
inline constexpr uint32_t kMenuStyle = 0x42;
inline constexpr uint32_t kTransposeStyle = 0x1042;
inline constexpr uint32_t kVolumeStyle = 0x1010;

// The controller's own reference goes; the value no longer speaks to it.
template <class Value>
void drop(Value*& value)
{
    if (!value)
        return;
    value->setOwner(nullptr, 0);
    value->release();
    value = nullptr;
}

template <class Value>
Value* owned(Value* value, CmObject* owner, int32_t tag)
{
    value->setOwner(owner, tag);
    return value;
}

} // namespace lumetra::eventcontrols
