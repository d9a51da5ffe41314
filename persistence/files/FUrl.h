#pragma once
// A URL held as a path: scheme and authority live in the folder text, the last component
// in the name. Everything but setName and getBaseName is FPath's.

#include "persistence/files/FPath.h"

namespace lumetra {

class FUrl : public FPath {
    LUMETRA_DECLARE_CLASS(FUrl, FPath)
public:
    FUrl() = default;
    explicit FUrl(const char* url) { setName(url); }
    FUrl(const FUrl&) = default;
    FUrl& operator=(const FUrl&) = default;
    CmObject* clone() const override { return new FUrl(*this); }

    // Parses a URL text: folder := everything up to and including the last "/" after the
    // authority, name := the rest. Text without "://" is a bare name.
    void setName(const char* text) override;
    bool getBaseName(CmStr&) const override { return false; }

    // The scheme before "://" ("http", "file", …); false when the URL has none.
    virtual bool getScheme(CmStr& out) const;
};

} // namespace lumetra
