#pragma once
// The plain-text form of dragged audio: the audio regions behind clips, regions, selected
// audio events and transfers, as an XML document that other applications read. Receivers
// parse it, so tags, indentation (tabs), line ends (LF) and the trailing bytes are fixed.
//
// Ids are small numbers given per document to the objects behind the regions in the order
// first met (the same file or clip audio always gets the same id), so no address leaks.

#include <cstdint>
#include <vector>

#include "foundation/misc/UFileFilter.h"

namespace lumetra {

class FStream;
class PAudioClip;

// One export's state: the regions written so far and the ids handed out.
class RegionXMLDocument {
public:
    int32_t getRegionCount() const { return regions_; }
    // The object's id in this document: 1 for the first object met, then 2, ...
    int32_t idOf(const void* object);
    // Called by the region writer; answers the new count.
    int32_t countRegion() { return ++regions_; }

private:
    int32_t regions_ = 0;
    std::vector<const void*> objects_;
};

// Writes one region of the clip's audio, [start, start + length) in clip frames, and the
// document head before the first region. False, with nothing written, when the clip's
// files are not all present, it has no audio, or nothing of it lies in the range.
bool writeRegionXML(FStream& stream, PAudioClip* clip, int64_t start, int64_t length, RegionXMLDocument& document);
// "</zov-xml>" and the four bytes of the value 2560 in the stream's byte order.
void writeRegionXMLEnd(FStream& stream);

// The base of the four filters: bound to the "Text File" type and a class; writes only.
// The filters' class records name the file filter as their base: this one only shares code.
class PRegionXMLFilter : public UFileFilter {
    LUMETRA_DECLARE_CLASS(PRegionXMLFilter, UFileFilter)
public:
    PRegionXMLFilter() = default;
    explicit PRegionXMLFilter(const char* targetClass);
    CmObject* clone() const override { return new PRegionXMLFilter(*this); }
    bool canWrite() const override { return true; }
    // Writes the document of the object; true when at least one region went out, false
    // (nothing written) otherwise.
    bool write(CmObject* target) override;

protected:
    // Writes the object's regions into the document; the base writes none.
    virtual void writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document);
};

// A "PAudioClip": the whole clip as one region.
class PClipToXMLFilter : public PRegionXMLFilter {
    LUMETRA_DECLARE_CLASS(PClipToXMLFilter, UFileFilter)
public:
    PClipToXMLFilter() : PRegionXMLFilter("PAudioClip") {}
    CmObject* clone() const override { return new PClipToXMLFilter(*this); }

protected:
    void writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document) override;
};

// A "PRegionClip": its range of its clip.
class PRegionToXMLFilter : public PRegionXMLFilter {
    LUMETRA_DECLARE_CLASS(PRegionToXMLFilter, UFileFilter)
public:
    PRegionToXMLFilter() : PRegionXMLFilter("PRegionClip") {}
    CmObject* clone() const override { return new PRegionToXMLFilter(*this); }

protected:
    void writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document) override;
};

// Any selection: a region per selected clip, region, audio event and audio part event
// (its part's first event); events are cut to a non-empty range selection.
class PSelectionToXMLFilter : public PRegionXMLFilter {
    LUMETRA_DECLARE_CLASS(PSelectionToXMLFilter, UFileFilter)
public:
    PSelectionToXMLFilter() : PRegionXMLFilter("GSelection") {}
    CmObject* clone() const override { return new PSelectionToXMLFilter(*this); }
    // Selections of every kind, not only the class named.
    bool accepts(CmObject* object) const override;

protected:
    void writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document) override;
};

// An "MTransferMatrix": its loose clips and regions, then the audio events of its tracks.
class PTransferToXMLFilter : public PRegionXMLFilter {
    LUMETRA_DECLARE_CLASS(PTransferToXMLFilter, UFileFilter)
public:
    PTransferToXMLFilter() : PRegionXMLFilter("MTransferMatrix") {}
    CmObject* clone() const override { return new PTransferToXMLFilter(*this); }

protected:
    void writeRegions(CmObject* target, FStream& stream, RegionXMLDocument& document) override;
};

// Registers the classes and the start-up hook that adds the four filters to the
// converter's export list: selection, region, transfer, clip.
void registerRegionXMLFilterClasses();

} // namespace lumetra
