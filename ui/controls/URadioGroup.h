#pragma once
// Three ways of keeping one radio button of a set on. Each is a dependent of the buttons'
// values and reacts only to a value rising above its minimum by setting every other button
// back to its minimum.
//
// URadioGroup: a plain view whose control children are the set (other children, such as
// labels, are not counted). It follows its buttons only while it lies in a shown window.
// Its own integer value holds the chosen index only once it has an owner (setOwner);
// without one the choice lives in the buttons alone.
//
// URadioGroupControl: a control over a list value that builds one radio button per text
// when it is made and keeps the list's index and the buttons in step. It does not answer
// to "UControl", so that enabling every control of a view reaches its buttons.
//
// URadioValueGroup: values without views, of which at most one is left non-zero.

#include <cstdint>
#include <vector>

#include "ui/controls/UControl.h"
#include "ui/controls/UValue.h"

namespace lumetra {

class UBitmapCollection;

class URadioGroup : public UView {
    LUMETRA_DECLARE_CLASS(URadioGroup, UView)
public:
    // Own value 0..1.
    URadioGroup();
    // No name; own value 0..0, raised by one for each child.
    explicit URadioGroup(const URect& frame);
    ~URadioGroup() override;

    UIntValue& getGroupValue() { return value_; }
    void setOwner(CmObject* owner, int32_t tag) { value_.setOwner(owner, tag); }
    bool keepsValue() const { return value_.getOwner() != nullptr; }
    void select(int32_t index);
    int32_t getSelected() const;
    void setGroupEnabled(bool enabled);
    // The index-th child that is a control, or null.
    UControl* getButton(int32_t index) const;

    using UView::update;
    void update(CmObject* sender, int32_t hint) override;
    bool addChild(UView* child) override;
    bool removeChild(UView* child) override;
    void onAttached(UView* parent) override;
    void onDetached(UView* parent) override;

private:
    std::vector<UControl*> buttons() const;
    void followButtons(bool follow);

    UIntValue value_;
    bool following_ = false;
};

class URadioGroupControl : public UControl {
public:
    static inline constinit FTypeNames typeNames{"URadioGroupControl", &UControl::typeNames};
    static const FClass* classRecord() { return typeNames.classInfo(); }
    const FClass* getClassInfo() const override { return typeNames.classInfo(); }
    const char* getClassName() const override { return typeNames.name; }
    bool isTypeOf(const char* name) const override { return typeNames.isTypeOf(name); }
    // "URadioGroupControl", "UView", "FShared" and "CmObject"; not "UControl".
    bool isA(const char* name) const override;

    static constexpr int32_t kSideBySide = 0x200;

    // A value of 0..1 and no buttons.
    URadioGroupControl();
    // One button per text of the value (a null value: an empty list of the control's own
    // and no button); with bitmaps each button is a switch showing the bitmap of its index.
    URadioGroupControl(const URect& frame, int16_t style, UValue* value, UBitmapCollection* bitmaps);
    ~URadioGroupControl() override;

    int32_t getStyle() const { return style_; }
    UControl* getButton(int32_t index) const;

    using UControl::update;
    // Replaces the control base's reaction entirely.
    void update(CmObject* sender, int32_t hint) override;

private:
    std::vector<UControl*> buttons() const;

    int32_t style_ = 0;
    UBitmapCollection* bitmaps_ = nullptr; // borrowed
};

class URadioValueGroup : public FShared {
    LUMETRA_DECLARE_CLASS(URadioValueGroup, FShared)
public:
    URadioValueGroup() = default;
    URadioValueGroup(const URadioValueGroup&) = delete;
    URadioValueGroup& operator=(const URadioValueGroup&) = delete;
    ~URadioValueGroup() override;
    CmObject* clone() const override { return nullptr; }

    // Retains the value and follows it; a value already in the group is not added twice.
    void append(UValue* value);
    int32_t getCount() const { return int32_t(values_.size()); }

    void update(CmObject* sender, int32_t hint) override;

private:
    std::vector<UValue*> values_;
};

void registerRadioGroupClasses();

} // namespace lumetra
