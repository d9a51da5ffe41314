#pragma once
// A kind of file: its four-character Mac type code, file-name extensions, MIME types and
// the description shown to the user. A process-wide registry holds the types the path
// code recognises by name, and content probes recognise files by their first bytes.

#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class FFileType : public CmObject {
    LUMETRA_DECLARE_CLASS(FFileType, CmObject)
public:
    // Recognises a registered type from a file's first bytes, or answers null.
    using Probe = const FFileType* (*)(const void* bytes, int32_t length);

    FFileType() = default;
    // The Mac type is the first four bytes of its text (a three-character code has a zero
    // fourth byte; null gives 0). Extensions and MIME types are lower-cased (A to Z only);
    // the description is kept as given. Null texts give empty fields.
    FFileType(const char* description, const char* macType, const char* extension,
              const char* altExtension = nullptr, const char* mimeType = nullptr,
              const char* altMimeType = nullptr);
    explicit FFileType(uint32_t macType);
    FFileType(const FFileType&) = default;
    FFileType& operator=(const FFileType&) = default;
    CmObject* clone() const override { return new FFileType(*this); }

    // Packs the first four bytes of a text, the first most significant.
    static uint32_t macTypeOf(const char* text);

    // An extension, an alternative extension or a MIME type, or a Mac type other than 0.
    bool isValid() override;
    // Same extension; else the same non-zero Mac type; else, when both have one, whether
    // the alternative extensions are equal. Each field meets only its own kind.
    bool matches(const FFileType& other) const;
    // False unless the object is a file type; then matches.
    bool isEqual(const CmObject* other) const override;

    uint32_t getMacType() const { return macType_; }
    void setMacType(uint32_t macType) { macType_ = macType; }
    const char* getExtension() const { return extension_.text(); }
    void setExtension(const char* extension);
    const char* getAltExtension() const { return altExtension_.text(); }
    void setAltExtension(const char* extension);
    const char* getMimeType() const { return mimeType_.text(); }
    const char* getAltMimeType() const { return altMimeType_.text(); }
    void setMimeTypes(const char* mimeType, const char* altMimeType);
    const char* getDescription() const { return description_.text(); }
    void setDescription(const char* description) { description_ = description; }

    // Archive form: int32 Mac type, then extension, alternative extension and description
    // as text records; the MIME types are not stored. False when the stream fails.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;
    // Integer attribute "MacType" (sign-extended), texts "DosType" (extension), "UnixType"
    // (alternative extension) and "Name" (description). Loading leaves a field whose
    // attribute is missing as it was and takes the texts as stored.
    bool saveAttributes(FAttributes& attributes) override;
    bool loadAttributes(FAttributes& attributes) override;

    // The registry. A registered type is a copy, which this answers: later changes to the
    // caller's object do not reach it.
    static const FFileType* registerType(const FFileType& type);
    // The first registered type that matches a type made from the key as Mac type text,
    // extension, alternative extension and MIME type; null when none.
    static const FFileType* findType(const char* key);
    static void registerProbe(Probe probe);
    // The first probe's non-null answer, in registration order; null when none knows the
    // bytes.
    static const FFileType* probe(const void* bytes, int32_t length);
    static int32_t getRegisteredCount();
    // Empties the type and probe lists (tests).
    static void resetRegistryForTesting();

private:
    uint32_t macType_ = 0;
    CmStr extension_;
    CmStr altExtension_;
    CmStr mimeType_;
    CmStr altMimeType_;
    CmStr description_;
};

} // namespace lumetra
