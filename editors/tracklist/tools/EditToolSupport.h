#pragma once
// What the erase, mute and split tools share: their modifier-key variants in the global
// pool, the keys held now, and the rectangle a drag passed over between two passes.

#include <cstdint>

#include "ui/draw/UGeometry.h"

namespace lumetra {

class CmContainer;
class CmObject;
class GAction;
class GViewer;

namespace edittools {

uint32_t currentModifiers();
// Files the entry with its default keys unless the group already has it (a loaded or
// edited assignment stays).
void addModifierDefault(const char* group, const char* entry, int32_t bits);
// Some keys are held and they are exactly the entry's.
bool isVariantActive(const char* group, const char* entry);
// The point held inside the rectangle, edges included.
UPoint clipTo(const UPoint& point, const URect& area);
// The pixels from one point to the other, both included: a rectangle's right and bottom
// lie outside it, so a drag along a row still covers the row's pixels.
URect spanOf(const UPoint& a, const UPoint& b);
// The one pixel at the point.
inline URect pixelAt(const UPoint& p) { return URect(p.x, p.y, p.x + 1, p.y + 1); }
// An "Edit" action of that name with the object as "Object", offered to the view and
// released; the view's answer.
int32_t sendObjectAction(GViewer* view, const char* name, CmObject* object);

} // namespace edittools
} // namespace lumetra
