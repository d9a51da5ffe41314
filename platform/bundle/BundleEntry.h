#pragma once
/* What a bundle's executable sees of the host: the handle its "bundleEntry" function
 * receives, with the calls that tell it where its folders are. Plain C, so that a module
 * compiles against this header alone.
 *
 *   void bundleEntry(LumetraBundleRef* bundle);   called once after loading
 *   void bundleExit(void);                        called before unloading
 */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct LumetraBundleRef LumetraBundleRef;

/* Copies a folder's absolute path (UTF-8, ending with "/", zero-terminated) into a
 * buffer of `size` bytes. Answers the length without the terminator, or -1 when the
 * buffer is too small (it then receives the empty text) or missing. */
typedef int32_t (*LumetraBundlePathFunction)(const LumetraBundleRef* bundle, char* buffer, int32_t size);

struct LumetraBundleRef {
    uint32_t version; /* 1 */
    LumetraBundlePathFunction copyContentsPath;  /* <Name>.bundle/Contents/ */
    LumetraBundlePathFunction copyResourcesPath; /* <Name>.bundle/Contents/Resources/ */
};

typedef void (*LumetraBundleEntryFunction)(LumetraBundleRef* bundle);
typedef void (*LumetraBundleExitFunction)(void);

#ifdef __cplusplus
}
#endif
