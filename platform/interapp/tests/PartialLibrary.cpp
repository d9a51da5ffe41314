// An exchange library that lacks every entry but the first.
#include <cstdint>
extern "C" __attribute__((visibility("default"))) int32_t RWM2OpenImp(uint8_t*) { return 1; }
