#pragma once
// The bundle's single export and what each effect supplies to it.

#include "include/zov2/zov2.h"

class CPluginBasis;

// Defined once per bundle: makes the effect object with the host callback, or answers null
// (for instance when there is not enough memory).
CPluginBasis* createEffectInstance(audioMasterCallback audioMaster);

// The stop alert of a plug-in without a window of its own: the text goes to stderr.
void zovStopAlert(const char* text);

extern "C" __attribute__((visibility("default"))) ZovEffectRecord* main_macho(audioMasterCallback audioMaster);
