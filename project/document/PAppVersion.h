#pragma once
// The version record every project file carries: the writing program's name, version
// text, build date and the file version, which tells a reader whether it can load the
// file.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class PAppVersion : public CmObject {
    LUMETRA_DECLARE_CLASS(PAppVersion, CmObject)
public:
    static constexpr const char* kApplicationName = "Lumetra Kiv";
    static constexpr const char* kVersionText = "Version 1.0.10";
    static constexpr const char* kBuildDate = "Feb 20 2006";
    // The newest file version this program reads and the one it writes.
    static constexpr int32_t kFileVersion = 101;
    static constexpr int32_t kMaxTextLength = 10000;

    // Empty texts, version 0.
    PAppVersion() = default;
    PAppVersion(const char* application, const char* version, const char* date, int32_t fileVersion);
    PAppVersion(const PAppVersion& other) = default;
    PAppVersion& operator=(const PAppVersion& other) = default;
    CmObject* clone() const override { return new PAppVersion(*this); }

    // This program's own record.
    static PAppVersion current();

    // Three texts (int32 length counting the zero, 0 for none, then the bytes with the
    // zero), then the int32 file version; a text longer than 10000 fails the read.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    const CmStr& getApplication() const { return application_; }
    const CmStr& getVersion() const { return version_; }
    const CmStr& getDate() const { return date_; }
    int32_t getFileVersion() const { return fileVersion_; }

private:
    CmStr application_;
    CmStr version_;
    CmStr date_;
    int32_t fileVersion_ = 0;
};

void registerAppVersionClasses();

} // namespace lumetra
