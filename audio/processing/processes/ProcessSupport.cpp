/*
 * Keeps component registration, settings access and level conversion in one place for the
 * processes.
 */
#include "audio/processing/processes/ProcessSupport.h"

#include "foundation/misc/FComponentManager.h"
#include "foundation/settings/FDefaultPool.h"
#include "foundation/settings/FDefaults.h"

#include <cmath>
#include <cstdio>

namespace lumetra::processes {

void registerProcessComponent(const char* name, CmObject* (*factory)(CmObject* context))
{
    // A name already registered keeps its first factory.
    if (!FComponentManager::findComponent(kCategory, name))
        FComponentManager::registerComponent(kCategory, name, kComponentFlags, factory, nullptr);
}

FDefaults* section(const char* name) { return FDefaultPool::getSection(name, 0, true); }

double gainOfDb(double dB) { return std::pow(10.0, dB / 20.0); }

// A gain of 0 or less gives minus infinity, so callers must clamp before converting to an integer.
double dbOfGain(double gain) { return gain > 0.0 ? 20.0 * std::log10(gain) : -INFINITY; }

void percentText(double level, char* text, int32_t size)
{
    std::snprintf(text, size_t(size), "(%.1f%%)", double(100.0f * float(level)));
}

} // namespace lumetra::processes
