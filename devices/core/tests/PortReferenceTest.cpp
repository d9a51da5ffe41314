/*
 * Checks a tagged record that names a port in several ways, where the init call last made decides
 * the kind number and which fields are filled. One reference is taken through successive init
 * calls, so the tests also show what a later call clears. The copy tests cover ownership of the
 * bound object.
 */
#include <gtest/gtest.h>

#include "devices/core/PortReference.h"
#include "foundation/text/CmString.h"

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

TEST(PortReferenceTest, ConstructorsSetTheirKindAndFields)
{
    PortReference reference;
    EXPECT_EQ(reference.kind, PortReference::kNone);
    reference.initNamed("Synth");
    EXPECT_EQ(reference.kind, 0);
    EXPECT_STREQ(reference.deviceName.text(), "Synth");
    reference.initNamedIndex("Mixer", 7);
    EXPECT_EQ(reference.kind, 1);
    EXPECT_EQ(reference.index, 7);
    reference.initDevicePort("MIDI System", "Out 1");
    EXPECT_EQ(reference.kind, 3);
    // The 7 set by initNamedIndex is gone: a reused reference does not carry its old index into a
    // device and port pair.
    EXPECT_EQ(reference.index, 0);
    EXPECT_STREQ(reference.portName.text(), "Out 1");
    reference.initDefault();
    EXPECT_EQ(reference.kind, 2);
    EXPECT_TRUE(reference.deviceName.isEmpty());
    EXPECT_TRUE(reference.portName.isEmpty());
}

TEST(PortReferenceTest, ACopyOwnsItsOwnClone)
{
    CmString object("bound");
    auto* first = new PortReference;
    first->initWithObject(&object);
    ASSERT_NE(first->boundObject, nullptr);
    EXPECT_NE(first->boundObject, &object);
    PortReference copy;
    copy.initCopy(*first);
    ASSERT_NE(copy.boundObject, nullptr);
    EXPECT_NE(copy.boundObject, first->boundObject);
    // The source goes first, so the text read next must come from the copy's own clone and not
    // from a shared pointer.
    delete first;
    EXPECT_STREQ(static_cast<CmString*>(copy.boundObject)->text(), "bound");
    PortReference assigned;
    assigned = copy;
    const auto& self = assigned; // itself, named so that the compiler does not flag "x = x"
    assigned = self;
    EXPECT_STREQ(static_cast<CmString*>(assigned.boundObject)->text(), "bound");
    assigned.initNamed("x");
    EXPECT_EQ(assigned.boundObject, nullptr);
}

TEST(PortReferenceTest, SameDevicePortComparesBothNamesOnly)
{
    PortReference a, b;
    a.initNamed("Synth");
    b.initNamedIndex("Synth", 3);
    // Kinds 0 and 1 and the index 3 differ here, yet the two match because device name and port
    // name agree.
    EXPECT_TRUE(a.isSameDevicePort(b));
    b.initDevicePort("Synth", "In");
    EXPECT_FALSE(a.isSameDevicePort(b));
    a.initDevicePort("Synth", "In");
    EXPECT_TRUE(a.isSameDevicePort(b));
}

}} // namespace
} // namespace lumetra
