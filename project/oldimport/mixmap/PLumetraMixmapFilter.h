#pragma once
// The older generation's mixer maps read from their chunks: "S600" lists the maps, "S400"
// their controls and labels, "M200" their names. A ".mix" file is nothing but these chunks;
// a song hands its unknown chunks here. Each stream builds one tree of PLumetraMixmap
// nodes, which becomes devices of the MIDI device manager at the end of the chunks.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "project/oldimport/PLumetraFileFilter.h"

namespace lumetra {

class FFileType;
class PLumetraMixmap;
class PMidiDeviceManager;

class PLumetraMixmapFilter : public PLumetraFileFilter {
    LUMETRA_DECLARE_CLASS(PLumetraMixmapFilter, PLumetraFileFilter)
public:
    // The area of a record that is read; longer records skip the rest.
    static constexpr int32_t kControlBytes = 60;
    static constexpr int32_t kNameBytes = 30;
    // The field at 58 when the record gives no control number.
    static constexpr int16_t kNoControlNumber = -258;
    static constexpr int32_t kControlBase = 4096;

    PLumetraMixmapFilter();
    // Shares the stream, progress and the tree being built.
    PLumetraMixmapFilter(const PLumetraMixmapFilter& other);
    ~PLumetraMixmapFilter() override;
    CmObject* clone() const override { return new PLumetraMixmapFilter(*this); }

    // "Lumetra Mixer Map", 'blMX', "mix".
    static const FFileType* fileType();

    // A new stream starts a tree named "Mixmap " and the file's base name; null forgets it.
    void setStream(FStream* stream) override;
    bool readChunk(uint32_t id, int32_t version, int16_t count, int32_t size) override;
    // The tree tidied into devices of the manager, which hears hint 1; true without a tree.
    bool endOfChunks() override;
    // The whole stream's chunks; the object is not used.
    bool importTo(CmObject* target);
    bool canImport() const override { return true; }
    bool import(CmObject* target) override { return importTo(target); }
    bool canRead() const override { return true; }
    bool read(CmObject* target) override { return importTo(target); }

    // The tree being built (not the caller's), null between streams.
    PLumetraMixmap* getMixmap() const { return root_; }
    // The manager the maps go to; by default the installed one.
    void setManager(PMidiDeviceManager* manager) { manager_ = manager; }
    // Controls and labels made since the stream began.
    int32_t getControlsMade() const { return controls_; }
    int32_t getLabelsMade() const { return labels_; }

private:
    bool readMaps(int32_t version, int16_t count, int32_t size);
    bool readNames(int16_t count, int32_t size);
    bool readControls(int16_t count, int32_t size);
    // Reads `area` bytes of a record of `size` into the buffer and skips the rest.
    bool readRecord(uint8_t* buffer, int32_t area, int32_t size);
    void makeControl(const uint8_t* record);
    void nameMaps();
    void forgetTree();
    PMidiDeviceManager* manager() const;

    PLumetraMixmap* root_ = nullptr; // counted, shared with clones
    FStream* treeStream_ = nullptr;
    PMidiDeviceManager* manager_ = nullptr;
    std::set<int32_t> maps_;             // map indices the chunks named
    std::map<int32_t, std::string> names_; // by record index
    std::string lastName_;
    int32_t controls_ = 0;
    int32_t labels_ = 0;
};

void registerMixmapFilterClasses();

} // namespace lumetra
