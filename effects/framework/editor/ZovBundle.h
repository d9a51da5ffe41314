#pragma once
// The plug-in's own bundle, found from the shared object that holds this code:
// <root>/Contents/Linux-x86_64/<Name>.so. Each editor holds one reference while it lives.

#include <cstdint>
#include <string>

struct ZovBundleRef {
    std::string root;        // the bundle folder, e.g. /…/Overdrive.zov
    int32_t references = 1;
};

// Process-wide (per bundle) reference; null when the code does not run from a bundle.
extern ZovBundleRef* gBundleRef;

void InitMachOLibrary();
void ExitMachOLibrary();
// A bundle from the path of its executable: strips the file, the architecture folder and
// "Contents"; null when the path does not have that shape.
ZovBundleRef* CFXBundleCreateFromImageName(const char* imagePath);

// <root>/Contents/Resources/<name>; empty without a bundle.
std::string zovBundleResourcePath(const char* name);
