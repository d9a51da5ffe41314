#pragma once
// Page groups: the "modes" of a surface with eight dials and a text display. A group is a
// named list of pages, each page the name of a layer of the bank that owns the group;
// choosing a page selects that layer. A group also says what the display shows for it: the
// information row (group name, title, page number), which two of the four display rows the
// two display lines show, and how wide each of the 32 display cells is.
//
// Two families share the machinery: the maker's controller's (PKestrane...) on a display of
// 40 characters and the generic one (PRemote...) on 55. They differ only in the texts'
// formats and in how the effect groups spread a page over the dials.

#include "foundation/containers/CmArray.h"
#include "foundation/text/CmStr.h"

#include <cstdint>

namespace lumetra {

class PDeviceNode;
class PPageGroupBank;
class UIntValue;
class UValue;

// A width in characters per display cell, row by row (cells 0-7 are row 0); 0 hides a cell.
using PCellLayout = uint8_t[32];
extern const PCellLayout kUniformCellLayout;
extern const PCellLayout kPairedCellLayout;
extern const PCellLayout kOverviewCellLayout;

struct PPageGroupFamily {
    const char* infoFormat;       // base, fader set, selected channel, dynamics
    const char* effectFormat;     // page and last page
    const char* effectFormatLong; // the current page alone
    const char* channelEffectFormat;
    const char* channelEffectFormatLong;
    int32_t rowWidth;
};
extern const PPageGroupFamily kKestraneFamily;
extern const PPageGroupFamily kGenericFamily;

// What the groups of both families share: pages, the page value, rows and cells.
class PPageGroupCore : public CmObject {
public:
    static constexpr int32_t kSelectedChannelTag = 4000;
    static constexpr const char* kNoChannelText = "---";

    // The page value is retained; none makes the group its own of range 0..0.
    PPageGroupCore(const PPageGroupFamily& family, const char* name, const uint8_t* cellLayout, int32_t line0Row,
                   int32_t line1Row, UIntValue* pageValue);
    PPageGroupCore(const PPageGroupCore&) = delete;
    PPageGroupCore& operator=(const PPageGroupCore&) = delete;
    ~PPageGroupCore() override;
    // A group watches values and belongs to its bank alone: it is not copied.
    CmObject* clone() const override { return nullptr; }

    virtual bool addPage(const char* name);
    virtual bool setPage(int32_t index);
    virtual bool attach() { return true; }
    virtual bool detach() { return true; }
    virtual int32_t getPageCount();
    virtual CmStr getPageName();
    virtual void getInfoText(CmStr& out);
    virtual bool getUnavailableText(CmStr&) { return false; }
    virtual void getRowModes(int32_t& line0, int32_t& line1);
    virtual const uint8_t* getCellLayout();
    virtual int32_t allowsValueRow(int32_t) { return 1; }
    virtual UValue* getDialParameter(int32_t) { return nullptr; }
    virtual bool getDialName(int32_t, CmStr&) { return false; }
    virtual bool getDialText(int32_t, CmStr&, int32_t) { return false; }

    const CmStr& getName() const { return name_; }
    UIntValue* getPageValue() const { return pageIndex_; }
    int32_t getPage() const;
    const CmStr* getPageAt(int32_t index) const;
    const PPageGroupFamily& getFamily() const { return family_; }
    PPageGroupBank* getBank() const { return bank_; }
    void setBank(PPageGroupBank* bank) { bank_ = bank; }

protected:
    // The information row: the format with two texts, the page and the last page (both
    // counted from 1).
    void formatInfo(CmStr& out, const char* format, const char* first, const char* second) const;
    void setLastPage(int32_t last);
    // Depends on a value (none: nothing) and forgets it again.
    void watch(CmObject* object);
    template <class T>
    void unwatch(T*& object)
    {
        if (object)
            object->removeDependent(this);
        object = nullptr;
    }

    CmArray pages_{5, 5}; // owns one CmString per page: the layer's name
    CmStr name_;
    UIntValue* pageIndex_ = nullptr; // retained
    int32_t line0Row_ = 0;
    int32_t line1Row_ = 0;
    const uint8_t* cellLayout_ = nullptr; // not owned
    PPageGroupBank* bank_ = nullptr;      // the owner

private:
    const PPageGroupFamily& family_;
};

// Pages that switch what the strips' controls do; the title is the page name without the
// group's name in front.
template <class Base>
class TFaderSetPageGroup : public Base {
public:
    using Base::Base;
    void getInfoText(CmStr& out) override;
};

// Pages that edit the mixer's selected channel; they follow the selection.
template <class Base>
class TSelChanPageGroup : public Base {
public:
    static constexpr const char* kUnavailableText = "Not available";
    using Base::Base;
    ~TSelChanPageGroup() override { TSelChanPageGroup::detach(); }
    void update(CmObject* sender, int32_t hint) override;
    bool attach() override;
    bool detach() override;
    void getInfoText(CmStr& out) override;
    bool getUnavailableText(CmStr& out) override;
    // The selected channel's name, " (MIDI)" after a MIDI channel's, "---" without one.
    void getChannelText(CmStr& out) const;

    CmStr unavailableClass;            // a channel of exactly this class shows kUnavailableText
    UValue* channelValue = nullptr;    // the selected channel's value 4000, watched
    // The selection device's own 4000, watched too: a mixer clears and sets its channels'
    // flags before it moves its selection, so the channel's flag alone comes too early.
    UValue* selectionValue = nullptr;

private:
    bool attached_ = false;
};

// An effect's parameters spread over pages of `step` dials; page 0 is the overview. The
// parameters are a hosted plug-in's (device index 3, `firstTag` its identifier, found
// through the plug-in manager) or the tags firstTag..lastTag of a node of the bank's devices.
template <class Base>
class TEffectPageGroup : public Base {
public:
    static constexpr int32_t kPluginDevice = 3;
    static constexpr int32_t kEffectOnTag = 4098;
    static constexpr int32_t kFirstEffectParameterTag = 4201;
    static constexpr int32_t kMaxLayoutPages = 32;

    TEffectPageGroup(const char* name, const uint8_t* cellLayout, int32_t line0Row, int32_t line1Row,
                     UIntValue* pageValue, int32_t device, int32_t channel, int32_t firstTag, int32_t lastTag,
                     int32_t step, int32_t dialDivisor);
    ~TEffectPageGroup() override { TEffectPageGroup::detach(); }

    void update(CmObject* sender, int32_t hint) override;
    bool addPage(const char*) override { return false; }
    bool attach() override;
    bool detach() override;
    int32_t getPageCount() override;
    CmStr getPageName() override;
    void getInfoText(CmStr& out) override;
    void getRowModes(int32_t& line0, int32_t& line1) override;
    const uint8_t* getCellLayout() override;
    UValue* getDialParameter(int32_t dial) override;
    bool getDialName(int32_t dial, CmStr& out) override;
    bool getDialText(int32_t dial, CmStr& out, int32_t maxLength) override;
    virtual bool addLayoutPage(const char* name, const uint8_t* layout);

    // The value whose change re-attaches the group (the effect slot's).
    void setTarget(int32_t tag, int32_t device, int32_t channel);
    // The parameter tag dial `dial` stands for on the current page; -1 none.
    int32_t getDialTag(int32_t dial) const;
    // Pages of parameters (the overview not counted), from the effect or a tag search.
    int32_t countParameterPages();

    const uint8_t* pageLayouts[kMaxLayoutPages] = {};
    int32_t targetTag = -1;
    int32_t targetDevice = 0;
    int32_t targetChannel = -1;
    PDeviceNode* effect = nullptr;   // a plug-in found by identifier, watched
    UValue* effectValue = nullptr;   // its value 4098, watched
    UValue* targetValue = nullptr;   // watched
    UValue* channelSelectValue = nullptr; // the device's selection 4000, watched
    int32_t device = 0;
    int32_t channel = -1;
    int32_t firstTag = 0;
    int32_t lastTag = 0;
    int32_t step = 8;
    int32_t dialDivisor = 8;

protected:
    // The text of the value at `target` (at most `maxLength` characters), else "---".
    void getTargetText(CmStr& out, int32_t maxLength) const;
};

// An effect group for an insert slot of the selected channel.
template <class Base>
class TChannelEffectPageGroup : public Base {
public:
    using Base::Base;
    ~TChannelEffectPageGroup() override { TChannelEffectPageGroup::detach(); }
    void update(CmObject* sender, int32_t hint) override;
    bool attach() override;
    bool detach() override;
    void getInfoText(CmStr& out) override;

    UValue* channelWatch = nullptr; // the device's selection 4000, watched
};

// --- The maker's controller's family ------------------------------------------------------

class PKestranePageGroup : public PPageGroupCore {
    LUMETRA_DECLARE_CLASS(PKestranePageGroup, CmObject)
public:
    PKestranePageGroup(const char* name, const uint8_t* cellLayout, int32_t line0Row, int32_t line1Row,
                       UIntValue* pageValue = nullptr)
        : PPageGroupCore(kKestraneFamily, name, cellLayout, line0Row, line1Row, pageValue)
    {
    }
};

class PKestraneFaderSetPageGroup : public TFaderSetPageGroup<PKestranePageGroup> {
    LUMETRA_DECLARE_CLASS(PKestraneFaderSetPageGroup, PKestranePageGroup)
public:
    using TFaderSetPageGroup::TFaderSetPageGroup;
};

class PKestraneSelChanPageGroup : public TSelChanPageGroup<PKestranePageGroup> {
    LUMETRA_DECLARE_CLASS(PKestraneSelChanPageGroup, PKestranePageGroup)
public:
    using TSelChanPageGroup::TSelChanPageGroup;
};

// One dynamics type per group: dials 1-7 from the type's table, dial 0 the type selector.
struct PDynamicsLayout {
    const char* name;
    int32_t pageCount;
    int32_t device;
    struct Dial {
        const char* label;
        int32_t tag;
    } dials[7];
};
// The card's dynamics types in the order of its type parameter's values.
extern const PDynamicsLayout kDS2416DynamicsLayouts[6];

class PKestraneZOVDynamicsPageGroup : public PKestraneSelChanPageGroup {
    LUMETRA_DECLARE_CLASS(PKestraneZOVDynamicsPageGroup, PKestraneSelChanPageGroup)
public:
    static constexpr const char* kGroupTitle = "Dynamics";
    PKestraneZOVDynamicsPageGroup(const char* name, const uint8_t* cellLayout, int32_t line0Row, int32_t line1Row,
                                  UIntValue* pageValue, const PDynamicsLayout* layout);
    bool attach() override;
    int32_t getPageCount() override;
    CmStr getPageName() override;
    void getInfoText(CmStr& out) override;
    int32_t allowsValueRow(int32_t dial) override;
    UValue* getDialParameter(int32_t dial) override;
    bool getDialName(int32_t dial, CmStr& out) override;
    bool getDialText(int32_t dial, CmStr& out, int32_t maxLength) override;

    const PDynamicsLayout* layout = nullptr; // not owned
};

class PKestraneDS2416DynamicsPageGroup : public PKestraneZOVDynamicsPageGroup {
    LUMETRA_DECLARE_CLASS(PKestraneDS2416DynamicsPageGroup, PKestraneZOVDynamicsPageGroup)
public:
    static constexpr int32_t kTypeTag = 50;
    using PKestraneZOVDynamicsPageGroup::PKestraneZOVDynamicsPageGroup;
    ~PKestraneDS2416DynamicsPageGroup() override { PKestraneDS2416DynamicsPageGroup::detach(); }
    void update(CmObject* sender, int32_t hint) override;
    bool attach() override;
    bool detach() override;
    UValue* getDialParameter(int32_t dial) override;
    bool getDialName(int32_t dial, CmStr& out) override;
    bool getDialText(int32_t dial, CmStr& out, int32_t maxLength) override;

    UValue* typeValue = nullptr; // the selected channel's dynamics type, watched
};

class PKestraneEffectPageGroup : public TEffectPageGroup<PKestranePageGroup> {
    LUMETRA_DECLARE_CLASS(PKestraneEffectPageGroup, PKestranePageGroup)
public:
    // The maker's controller spreads a page over all eight dials.
    PKestraneEffectPageGroup(const char* name, const uint8_t* cellLayout, int32_t line0Row, int32_t line1Row,
                             UIntValue* pageValue, int32_t device, int32_t channel, int32_t firstTag,
                             int32_t lastTag, int32_t step)
        : TEffectPageGroup(name, cellLayout, line0Row, line1Row, pageValue, device, channel, firstTag, lastTag,
                           step, 8)
    {
    }
};

class PKestraneChannelEffectPageGroup : public TChannelEffectPageGroup<PKestraneEffectPageGroup> {
    LUMETRA_DECLARE_CLASS(PKestraneChannelEffectPageGroup, PKestraneEffectPageGroup)
public:
    using TChannelEffectPageGroup::TChannelEffectPageGroup;
};

// --- The generic family -----------------------------------------------------------------

class PRemotePageGroup : public PPageGroupCore {
    LUMETRA_DECLARE_CLASS(PRemotePageGroup, CmObject)
public:
    PRemotePageGroup(const char* name, const uint8_t* cellLayout, int32_t line0Row, int32_t line1Row,
                     UIntValue* pageValue = nullptr)
        : PPageGroupCore(kGenericFamily, name, cellLayout, line0Row, line1Row, pageValue)
    {
    }
};

class PRemoteFaderSetPageGroup : public TFaderSetPageGroup<PRemotePageGroup> {
    LUMETRA_DECLARE_CLASS(PRemoteFaderSetPageGroup, PRemotePageGroup)
public:
    using TFaderSetPageGroup::TFaderSetPageGroup;
};

class PRemoteSelChanPageGroup : public TSelChanPageGroup<PRemotePageGroup> {
    LUMETRA_DECLARE_CLASS(PRemoteSelChanPageGroup, PRemotePageGroup)
public:
    using TSelChanPageGroup::TSelChanPageGroup;
};

class PRemoteEffectPageGroup : public TEffectPageGroup<PRemotePageGroup> {
    LUMETRA_DECLARE_CLASS(PRemoteEffectPageGroup, PRemotePageGroup)
public:
    // `dialDivisor` dials share the step: (dial × step) / dialDivisor.
    using TEffectPageGroup::TEffectPageGroup;
};

class PRemoteChannelEffectPageGroup : public TChannelEffectPageGroup<PRemoteEffectPageGroup> {
    LUMETRA_DECLARE_CLASS(PRemoteChannelEffectPageGroup, PRemoteEffectPageGroup)
public:
    using TChannelEffectPageGroup::TChannelEffectPageGroup;
};

void registerPageGroupClasses();

} // namespace lumetra
