#pragma once
// The studio setup as the settings store keeps it: the list of the device classes the
// user added to the studio, each by its component name in "Device Class". Setups of an
// earlier format name their classes through PStudioSetupItem records, still read.

#include <cstdint>

#include "foundation/containers/CmLinkedList.h"
#include "foundation/object/CmObject.h"
#include "foundation/text/CmStr.h"

namespace lumetra {

class FClassFilter;
class PStudio;

class PStudioSetup : public CmObject {
    LUMETRA_DECLARE_CLASS(PStudioSetup, CmObject)
public:
    // An empty list that owns its elements.
    PStudioSetup();
    PStudioSetup(const PStudioSetup& other);
    CmObject* clone() const override { return new PStudioSetup(*this); }

    // Empties the list, then names the construction name of every listed device that is
    // neither fixed nor kept out of the setup, in list order.
    void fill(const PStudio& studio);

    int32_t getCount() const { return elements_.getCount(); }
    // The element (a CmString or a PStudioSetupItem), or null.
    CmObject* getElement(int32_t index) const { return elements_.at(index); }
    // The component name an element names; empty for another object.
    static CmStr getClassNameOf(const CmObject* element);
    // Appends a CmString with the name.
    void addClassName(const char* name);
    // Takes over the reference of a CmString or PStudioSetupItem; false (and released)
    // for anything else.
    bool addElement(CmObject* element);
    // Removes (and releases) the element.
    bool removeElement(CmObject* element) { return elements_.removeObject(element); }

    // The list's form: int16 ownership mode, int32 count, then each element as an object
    // record. Only CmString and PStudioSetupItem elements are read.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

    // The classes a stored setup may name.
    static const FClassFilter& archiveClasses();
    // Lets the settings store make setups from the file; registration calls it.
    static void allowInSettings();

private:
    CmLinkedList elements_; // mode 1
};

// A setup element of the earlier format: a name, the component name of the device class,
// and a value that is a text object or a 32-bit number.
class PStudioSetupItem : public CmObject {
    LUMETRA_DECLARE_CLASS(PStudioSetupItem, CmObject)
public:
    // Empty texts, holding an object, no object.
    PStudioSetupItem() = default;
    PStudioSetupItem(const PStudioSetupItem& other);
    PStudioSetupItem& operator=(const PStudioSetupItem&) = delete;
    // Releases the object it holds.
    ~PStudioSetupItem() override;
    CmObject* clone() const override { return new PStudioSetupItem(*this); }

    const CmStr& getName() const { return name_; }
    void setName(const char* name) { name_ = name; }
    const CmStr& getClassNameText() const { return className_; }
    void setClassNameText(const char* name) { className_ = name; }
    bool holdsObject() const { return holdsObject_; }
    CmObject* getObject() const { return object_; }
    int32_t getNumber() const { return number_; }
    // Takes over the reference; the item then holds an object.
    void setObject(CmObject* object);
    void setNumber(int32_t number);

    // Name and class name as strings, holds-object as int16, then the object record (a
    // CmString, or none) or an int32.
    bool read(FArchive& archive) override;
    bool write(FArchive& archive) override;

private:
    void dropObject();

    CmStr name_;
    CmStr className_;
    bool holdsObject_ = true;
    CmObject* object_ = nullptr; // owned
    int32_t number_ = 0;
};

// Narrows a reading archive's class filter to the classes of a filter of one's own for as
// long as it lives: a class is made only when both allow it.
class ScopedClassFilter {
public:
    ScopedClassFilter(FArchive& archive, const FClassFilter& own);
    ~ScopedClassFilter();
    ScopedClassFilter(const ScopedClassFilter&) = delete;
    ScopedClassFilter& operator=(const ScopedClassFilter&) = delete;

private:
    class Both;
    FArchive& archive_;
    const FClassFilter* outer_;
    Both* both_;
};

void registerStudioSetupClasses();

} // namespace lumetra
