/*
 * Builds the table that registers the drawing layer's classes, and runs it on request. Each unit
 * defines its own registration function, declared here directly and listed by address in the
 * table, which also names the persistence table it builds on. A new unit needs both a declaration
 * and an entry: a function that is declared but not listed still compiles, yet the table never
 * receives it.
 */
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
void registerFontClasses();
// Defined in UBitmap.cpp, where it also installs the terminator that frees the alpha blending
// buffers.
void registerBitmapClasses();
void registerDIBitmapClasses();
void registerGraphicFileHandlerClasses();
void registerFilmStripClasses();
void registerResLoaderClasses();
void registerPhysicalDrawDeviceClasses();
void registerScreenClasses();
void registerOffscreenClasses();
void registerRubberBandClasses();
void registerSpriteClasses();
void registerSchemeClasses();
void registerUIEventClasses();

// The table is a local static, built on the first call, so another table can name this one as a
// prerequisite without depending on the order in which globals are constructed.
RegistrationTable& drawRegistrationTable()
{
    // The prerequisite's address is taken while the arguments are evaluated, so its accessor has
    // run before this table exists.
    static RegistrationTable table("draw", {&persistenceRegistrationTable()},
                                   {
                                       &registerGeometryClasses,
                                       &registerColorClasses,
                                       &registerDrawAttributeClasses,
                                       &registerPaletteClasses,
                                       &registerColorSpaceClasses,
                                       &registerColorSetClasses,
                                       &registerDrawPortClasses,
                                       &registerFontClasses,
                                       &registerBitmapClasses,
                                       &registerDIBitmapClasses,
                                       &registerGraphicFileHandlerClasses,
                                       &registerFilmStripClasses,
                                       &registerResLoaderClasses,
                                       &registerPhysicalDrawDeviceClasses,
                                       &registerScreenClasses,
                                       &registerOffscreenClasses,
                                       &registerRubberBandClasses,
                                       &registerSpriteClasses,
                                       &registerSchemeClasses,
                                       &registerUIEventClasses,
                                   });
    return table;
}

void registerDraw() { drawRegistrationTable().run(); }

} // namespace lumetra
