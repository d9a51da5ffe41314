// The test effect ships no bank: its programs keep their "Init" contents.
#include "effects/framework/basis/CPluginBasis.h"

const char* strPresetData = "";
int32_t lPresetLength = 1;
