/*
 * Gives the base definition its fixed answers, which do not look at the column, row or other
 * arguments, and lets a plain definition be cloned and its class registered.
 */
#include "ui/controls/UMatrixDef.h"

#include <typeinfo>

#include "foundation/object/FClass.h"

namespace lumetra {

bool UMatrixDef::drawCell(UDrawPort*, const URect&, int32_t, int32_t) { return true; }
bool UMatrixDef::editCell(const URect&, int32_t, int32_t, bool) { return false; }
bool UMatrixDef::canSelectCell(int32_t, int32_t) { return true; }
bool UMatrixDef::selectRow(int32_t) { return true; }
bool UMatrixDef::deselectRow(int32_t) { return true; }
// No selection is stored here, so under kDefinitionSelects a base definition reports each row as
// selected.
bool UMatrixDef::isRowSelected(int32_t) { return true; }
bool UMatrixDef::canAcceptDrop(UDragPack*, int32_t, int32_t) { return false; }
bool UMatrixDef::dropOnCell(UDragPack*, int32_t, int32_t) { return false; }
bool UMatrixDef::handleKey(const UKeyCode&) { return false; }
bool UMatrixDef::mouseOverCell(int32_t, int32_t) { return false; }
const char* UMatrixDef::getRowText(int32_t) { return nullptr; }

CmObject* UMatrixDef::clone() const
{
    if (typeid(*this) != typeid(UMatrixDef))
        return nullptr;
    auto* copy = new UMatrixDef();
    // The view still holds the original; the copy becomes its definition only through
    // setMatrixDef.
    copy->view_ = view_;
    return copy;
}

void registerMatrixDefClasses()
{
    registerClass<UMatrixDef>(CmObject::classRecord(), &createDefaultInstance<UMatrixDef>);
}

} // namespace lumetra
