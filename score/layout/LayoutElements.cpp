/*
 * Sends each layout element to the visitor method for its concrete type, and registers both
 * classes under El with factories that build default instances.
 */
#include "score/layout/LayoutElements.h"

#include "foundation/object/FClass.h"
#include "score/model/ElVisitor.h"

namespace lumetra {

bool LoStartEl::accept(ElVisitor& visitor) { return visitor.visitLoStartEl(this); }

bool LoBarOff::accept(ElVisitor& visitor) { return visitor.visitLoBarOff(this); }

void registerLayoutElementClasses()
{
    registerClass<LoStartEl>(El::classRecord(), &createDefaultInstance<LoStartEl>, 0);
    registerClass<LoBarOff>(El::classRecord(), &createDefaultInstance<LoBarOff>, 0);
}

} // namespace lumetra
