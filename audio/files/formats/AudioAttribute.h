#pragma once
// AudioAttribute: one named value an audio file's header carries (an owned object, a
// 32-bit integer or a double). AudioRegionList: the named regions of a file's region
// resource. Both live in an AudioFile's attribute list.
#include "foundation/containers/CmArray.h"
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class AudioAttribute : public CmObject {
    LUMETRA_DECLARE_CLASS(AudioAttribute, CmObject)
public:
    enum Kind : int32_t { kObject = 0, kInt = 1, kFloat = 2 };

    // The class factory's attribute: an empty name and no object.
    AudioAttribute() = default;
    // Takes over the caller's reference to the object.
    AudioAttribute(const CmStr& name, CmObject* object);
    AudioAttribute(const CmStr& name, int32_t value);
    AudioAttribute(const CmStr& name, double value);
    // An object is cloned; none stays none.
    AudioAttribute(const AudioAttribute& other);
    AudioAttribute& operator=(const AudioAttribute&) = delete;
    ~AudioAttribute() override;
    CmObject* clone() const override { return new AudioAttribute(*this); }

    // The first attribute of the name in a file's list, and its index (-1 when none).
    static int32_t indexIn(const CmArray& list, const char* name);
    static AudioAttribute* findIn(const CmArray& list, const char* name);

    const CmStr& getName() const { return name_; }
    int32_t getKind() const { return kind_; }
    // None unless the kind is object.
    CmObject* getObject() const { return kind_ == kObject ? object_ : nullptr; }
    // Takes over the reference; a previous object is released.
    void setObject(CmObject* object);
    // 0 unless the kind is integer.
    int32_t getInt() const { return kind_ == kInt ? int_ : 0; }
    void setInt(int32_t value);
    // 0.0 unless the kind is double.
    double getFloat() const { return kind_ == kFloat ? float_ : 0.0; }
    void setFloat(double value);

    // Name, int32 kind, int16 0, then the object, the int32 or the double. Reading an
    // object attribute without an object fails.
    bool write(FArchive& archive) override;
    bool read(FArchive& archive) override;

private:
    void dropObject();

    CmStr name_;
    int32_t kind_ = kObject;
    CmObject* object_ = nullptr;
    int32_t int_ = 0;
    double float_ = 0.0;
};

struct AudioRegion {
    int32_t start = 0;
    int32_t length = 0;
    int32_t origin = 0;
    CmStr name;
};

class AudioRegionList : public CmObject {
    LUMETRA_DECLARE_CLASS(AudioRegionList, CmObject)
public:
    AudioRegionList() = default;
    AudioRegionList(const AudioRegionList&) = default;
    CmObject* clone() const override { return new AudioRegionList(*this); }

    int32_t getCount() const { return int32_t(regions_.size()); }
    const AudioRegion& at(int32_t index) const { return regions_[size_t(index)]; }
    void add(AudioRegion region);

private:
    std::vector<AudioRegion> regions_;
};

class AudioFile;

// Takes the origin time ("Origin Time Attribute") and the regions ("RegionList") of a
// region resource's bytes into the file's attributes; counts and offsets beyond the
// bytes are cut to them.
void readRegionResource(AudioFile& file, const std::vector<uint8_t>& bytes);

} // namespace lumetra
