#include "ui/draw/DrawRegistration.h"

#include "persistence/PersistenceRegistration.h"

namespace lumetra {

// Each unit's registration function, in the order they must run: a class registers
// after its base.
void registerGeometryClasses();
void registerColorClasses();
void registerDrawAttributeClasses();
void registerPaletteClasses();
void registerColorSpaceClasses();
void registerColorSetClasses();
void registerDrawPortClasses();

RegistrationTable& drawRegistrationTable()
{
    static RegistrationTable table("draw", {&persistenceRegistrationTable()},
                                   {
                                       &registerGeometryClasses,
                                       &registerColorClasses,
                                       &registerDrawAttributeClasses,
                                       &registerPaletteClasses,
                                       &registerColorSpaceClasses,
                                       &registerColorSetClasses,
                                       &registerDrawPortClasses,
                                   });
    return table;
}

void registerDraw() { drawRegistrationTable().run(); }

} // namespace lumetra
