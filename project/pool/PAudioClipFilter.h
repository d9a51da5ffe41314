#pragma once
// The criteria of the pool's media finder. PAudioClipFilter keeps audio clips by name (the
// text anywhere in the clip's name, and each region whose name holds it becomes a result of
// its own), size in a chosen unit, bit depth and channel count; its criteria live in the
// "PAudioClipFilter" settings section between finder windows. PVideoClipFilter keeps video
// clips whose whole name matches what was typed. UChannelValue shows a channel count as
// "Mono", "Stereo" or a number and takes "m…"/"s…" as typed shortcuts.

#include "foundation/text/CmRegularExpression.h"
#include "framework/finder/CmObjectFilter.h"
#include "ui/controls/UValue.h"

#include <cstdint>
#include <vector>

namespace lumetra {

class FMessage;
class GAction;
class PAudioClip;
class PMediaFinder;
class PPool;
class UCheckBox;

class UChannelValue : public UIntValue {
    LUMETRA_DECLARE_CLASS(UChannelValue, UIntValue)
public:
    // The class registry's factory makes 1 to 10.
    UChannelValue(int32_t min = 1, int32_t max = 10);
    CmObject* clone() const override { return new UChannelValue(*this); }
    void getString(CmStr& text) const override;
    void setString(const char* text) override;

protected:
    UChannelValue(const UChannelValue&) = default;
};

class PAudioClipFilter : public CmObjectFilter {
    LUMETRA_DECLARE_CLASS(PAudioClipFilter, CmObjectFilter)
public:
    static constexpr const char* kSection = "PAudioClipFilter";
    static constexpr int32_t kSectionVersion = 0;
    enum Flag : int32_t { kName = 1, kSize = 2, kBitSize = 4, kChannels = 8 };
    enum Unit : int32_t { kSeconds = 0, kMinutes = 1, kFrames = 2, kBytes = 3 };
    enum Mode : int32_t { kSmaller = 0, kGreater = 1, kBetween = 2 };
    enum Tag : int32_t {
        kNameTag = 1000,
        kSizeTag = 1001,
        kBitSizeTag = 1002,
        kChannelsTag = 1003,
        kSizeModeTag = 1004,
        kSelectInPoolTag = 1005,
    };
    static constexpr int32_t kPanelStyleText = 49;
    static constexpr int32_t kSizeFieldStyle = 17;
    static constexpr int32_t kListMenuStyle = 8209;
    static constexpr int32_t kChannelsMenuStyle = 17;

    // Reads the criteria from the settings section (the owner is not retained).
    explicit PAudioClipFilter(PMediaFinder* owner = nullptr);
    PAudioClipFilter(const PAudioClipFilter& other);
    PAudioClipFilter& operator=(const PAudioClipFilter&) = delete;
    // Stores the criteria.
    ~PAudioClipFilter() override;
    CmObject* clone() const override { return new PAudioClipFilter(*this); }

    bool accept(CmObject* object) override;
    const char* getTitle() override;
    UView* createOptionsView() override;
    void applyOptions(UView* optionsView, bool finished) override;
    using CmObjectFilter::update;
    void update(CmObject* sender, int32_t hint) override;
    // 2000/2001 with a "Media" action inserting into the project: the owner's selected
    // results through the media insert function.
    bool handleMessage(FMessage* message) override;

    // The size of the clip in the unit: whole seconds rounded, whole minutes of those,
    // frames, or the first file's bytes (64-bit: files pass 2 GiB).
    static int64_t sizeOf(PAudioClip* clip, int32_t unit);
    // The pattern the name text searches with: the text between stars, without doubling a
    // star the text already has at either end; "*" for no text.
    static CmStr namePattern(const CmStr& text);

    void setOwner(PMediaFinder* owner) { owner_ = owner; }
    PMediaFinder* getOwner() const { return owner_; }
    int32_t getFlags() const { return flags_; }
    int32_t getBitDepth() const { return bitDepth_; }
    const CmRegularExpression& getMatcher() const { return pattern_; }
    UStringValue* getNameValue() const { return name_; }
    UIntValue* getSizeValue() const { return size_; }
    UIntValue* getSizeHighValue() const { return sizeHigh_; }
    UStringListValue* getSizeUnitsValue() const { return sizeUnits_; }
    UStringListValue* getSizeModeValue() const { return sizeMode_; }
    UStringListValue* getBitSizeValue() const { return bitSize_; }
    UChannelValue* getChannelsValue() const { return channels_; }
    // The panel's check boxes in flag order (null before a panel is made).
    UCheckBox* getCheckBox(int32_t index) const;

    // What inserts results into the project (the pool window's insert command): answers
    // 1 done or possible, -1 refused, 0 not here. None installed: 0.
    using InsertFunction = int32_t (*)(PPool* pool, GAction* action, const std::vector<CmObject*>& objects,
                                       bool query);
    static void setInsertFunction(InsertFunction insert);
    // Fills an empty section with the defaults (the start-up hook).
    static bool fillDefaultSection();

private:
    void makeValues();
    int32_t flagsFromValues() const;
    void enableValuesFor(int32_t flags);

    UStringValue* name_ = nullptr;
    UCheckBox* nameBox_ = nullptr; // the panel's, not counted
    CmRegularExpression pattern_;
    UIntValue* size_ = nullptr;
    UIntValue* sizeHigh_ = nullptr;
    UStringListValue* sizeUnits_ = nullptr;
    UStringListValue* sizeMode_ = nullptr;
    UCheckBox* sizeBox_ = nullptr;
    UStringListValue* bitSize_ = nullptr;
    UCheckBox* bitSizeBox_ = nullptr;
    int32_t bitDepth_ = 8;
    UChannelValue* channels_ = nullptr;
    UCheckBox* channelsBox_ = nullptr;
    int32_t flags_ = 0;
    PMediaFinder* owner_ = nullptr; // not counted
};

class PVideoClipFilter : public CmObjectFilter {
    LUMETRA_DECLARE_CLASS(PVideoClipFilter, CmObjectFilter)
public:
    enum Flag : int32_t { kName = 1, kSize = 2 };

    PVideoClipFilter();
    PVideoClipFilter(const PVideoClipFilter& other);
    PVideoClipFilter& operator=(const PVideoClipFilter&) = delete;
    ~PVideoClipFilter() override;
    CmObject* clone() const override { return new PVideoClipFilter(*this); }

    bool accept(CmObject* object) override;
    const char* getTitle() override;
    UView* createOptionsView() override;
    void applyOptions(UView* optionsView, bool finished) override;
    using CmObjectFilter::update;
    void update(CmObject* sender, int32_t hint) override;

    int32_t getFlags() const { return flags_; }
    UStringValue* getNameValue() const { return name_; }
    UIntValue* getSizeValue() const { return size_; }
    const CmRegularExpression& getMatcher() const { return pattern_; }

private:
    UStringValue* name_ = nullptr;
    UCheckBox* nameBox_ = nullptr; // the panel's, not counted
    CmRegularExpression pattern_;
    UIntValue* size_ = nullptr;
    UCheckBox* sizeBox_ = nullptr;
    int32_t flags_ = 0;
};

void registerAudioClipFilterClasses();

} // namespace lumetra
