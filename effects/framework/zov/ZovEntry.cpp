/*
 * Creates the effect for the host and hands out its record, after checking that the host's
 * callback answers a non-zero version.
 */
#include "effects/framework/zov/ZovEntry.h"

#include <cstdio>

#include "effects/framework/basis/CPluginBasis.h"

void zovStopAlert(const char* text)
{
    std::fprintf(stderr, "%s\n", text ? text : "");
    std::fflush(stderr);
}

// Nothing the effect throws leaves this function: a failure answers null and leaves no object.
extern "C" ZovEffectRecord* main_macho(audioMasterCallback audioMaster)
{
    if (!audioMaster || audioMaster(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // Declared outside the try so that the handler can still delete an object whose initialize
    // threw; if creation threw, it is null and delete does nothing.
    CPluginBasis* effect = nullptr;
    try {
        effect = createEffectInstance(audioMaster);
        if (!effect)
            return nullptr;
        if (!effect->initialize()) {
            delete effect;
            return nullptr;
        }
        return effect->getEffectRecord();
    } catch (...) {
        try {
            delete effect;
        } catch (...) {
        }
        return nullptr;
    }
}
