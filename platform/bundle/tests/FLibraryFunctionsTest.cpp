// A table of functions filled from system libraries: the compression library, which every
// machine here has, and the C library.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/bundle/FLibraryFunctions.h"

// Declared only, so that a table can name a function no library exports.
extern "C" int lumetraNoSuchFunction(int);

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

#define TEST_ZLIB_FUNCTIONS(X) X(crc32) X(zlibVersion)
struct Zlib {
    TEST_ZLIB_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(TEST_ZLIB_FUNCTIONS)
};

#define TEST_PARTLY_FUNCTIONS(X) X(crc32) X(lumetraNoSuchFunction) X(strlen)
struct Partly {
    TEST_PARTLY_FUNCTIONS(LUMETRA_LIBRARY_SLOT)
    LUMETRA_LIBRARY_VISIT(TEST_PARTLY_FUNCTIONS)
};

uint32_t crcOf(const Zlib& table, const char* text)
{
    return uint32_t(table.crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))));
}

TEST(LibraryFunctions, ATableOfAnInstalledLibraryIsWholeAndItsFunctionsWork)
{
    std::string error = "untouched";
    const Zlib* table = FLibraryFunctions::open<Zlib>({"libz.so.1"}, "the compression library", &error);
    ASSERT_NE(table, nullptr);
    const std::unique_ptr<const Zlib> held(table); // a user keeps it for the process
    EXPECT_EQ(error, "untouched");
    EXPECT_EQ(crcOf(*table, "123456789"), 0xCBF43926u); // the check value of CRC-32
    EXPECT_EQ(std::string(table->zlibVersion()).substr(0, 2), std::string(ZLIB_VERSION).substr(0, 2));

    // Each function from the first library that exports it; a second library only adds.
    FLibraryFunctions two({"libz.so.1", "libc.so.6"});
    Zlib filled;
    EXPECT_TRUE(two.fill(filled));
    EXPECT_TRUE(two.whole());
    EXPECT_EQ(two.error("the compression library"), "");
    EXPECT_EQ(filled.crc32, table->crc32);
}

TEST(LibraryFunctions, AMissingFunctionIsNamedAndLeavesNoTable)
{
    FLibraryFunctions library({"libz.so.1"});
    Partly partly;
    EXPECT_FALSE(library.fill(partly));
    EXPECT_NE(partly.crc32, nullptr);
    EXPECT_NE(partly.strlen, nullptr); // found through the library's own dependencies
    EXPECT_EQ(partly.lumetraNoSuchFunction, nullptr);
    EXPECT_TRUE(library.missingLibraries().empty());
    EXPECT_EQ(library.missingFunctions(), std::vector<std::string>{"lumetraNoSuchFunction"});
    EXPECT_EQ(library.error("the compression library"),
              "the compression library installed lacks lumetraNoSuchFunction");

    std::string error;
    EXPECT_EQ(FLibraryFunctions::open<Partly>({"libz.so.1", "libc.so.6"}, "the libraries", &error), nullptr);
    EXPECT_EQ(error, "the libraries installed lack lumetraNoSuchFunction");
    // A symbol that is there after one that is not: the missing list names only the absent.
    FLibraryFunctions lookups({"libz.so.1"});
    EXPECT_EQ(lookups.find("lumetraNoSuchFunction"), nullptr);
    EXPECT_NE(lookups.find("crc32"), nullptr);
    EXPECT_EQ(lookups.missingFunctions(), std::vector<std::string>{"lumetraNoSuchFunction"});
}

TEST(LibraryFunctions, AMissingLibraryIsNamedBeforeItsFunctions)
{
    struct Case {
        std::initializer_list<const char*> libraries;
        const char* error;
    };
    for (const Case& c : {Case{{"liblumetra-absent.so.1"}, "the compression library (liblumetra-absent.so.1) is not installed"},
                          Case{{"libz.so.1", "liblumetra-absent.so.1"},
                               "the compression library (liblumetra-absent.so.1) is not installed"},
                          Case{{"liblumetra-absent.so.1", "libz/so.1"},
                               "the compression library (liblumetra-absent.so.1, libz/so.1) are not installed"}}) {
        std::string error;
        EXPECT_EQ(FLibraryFunctions::open<Zlib>(c.libraries, "the compression library", &error), nullptr);
        EXPECT_EQ(error, c.error);
        FLibraryFunctions library(c.libraries);
        Zlib table;
        EXPECT_FALSE(library.fill(table));
        EXPECT_FALSE(library.whole());
    }
    // No place given for the reason: still no table.
    EXPECT_EQ(FLibraryFunctions::open<Zlib>({"liblumetra-absent.so.1"}), nullptr);
}

} } // namespace
} // namespace lumetra
