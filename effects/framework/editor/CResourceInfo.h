#pragma once
// The version and notice texts of the bundle's version resource, for the about box. The
// resource is Contents/Resources/version: the short version text on its first line and the long
// one on its second.

#include <cstddef>

class CResourceInfo {
public:
    CResourceInfo();
    virtual ~CResourceInfo() = default;

    void getFileVersion(char* text) const;   // at least 256 bytes
    void getCopyright(char* text) const;     // at least 129 bytes

    // The record's rules applied to a short and a long version text (each at most 255 bytes).
    void setFromVersionTexts(const char* shortText, size_t shortLength, const char* longText, size_t longLength);

protected:
    void getContentsFromVersResource();

    char version[256] = {};
    char notice[129] = {};
};
