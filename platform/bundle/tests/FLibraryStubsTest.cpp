// Entries named after a library's functions, which open the library at the first call: the
// compression library bzip2 and the maths library.
#include <gtest/gtest.h>

#include <bzlib.h>
#include <dlfcn.h>
#include <math.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/bundle/FLibraryStubs.h"

// Declared only, so that entries can name functions no library exports.
extern "C" int lumetraAbsentCall(int);
extern "C" int lumetraNoSuchBzipFunction(int);

#define TEST_BZIP_STUBS(X)                                                                     \
    X(test_bzip, BZ2_bzlibVersion, nullptr)                                                    \
    X(test_bzip, BZ2_bzBuffToBuffCompress, nullptr)                                            \
    X(test_bzip, BZ2_bzBuffToBuffDecompress, nullptr)
LUMETRA_LIBRARY_STUBS(test_bzip, "libbz2.so.1.0", "the bzip2 library", TEST_BZIP_STUBS)

// A function of vector registers, by its version.
#define TEST_MATHS_STUBS(X) X(test_maths, fmaf, "GLIBC_2.2.5")
LUMETRA_LIBRARY_STUBS(test_maths, "libm.so.6", "the maths library", TEST_MATHS_STUBS)

#define TEST_ABSENT_STUBS(X) X(test_absent, lumetraAbsentCall, nullptr)
LUMETRA_LIBRARY_STUBS(test_absent, "liblumetra-absent.so.1", "the absent library", TEST_ABSENT_STUBS)

#define TEST_LACKING_STUBS(X) X(test_lacking, lumetraNoSuchBzipFunction, nullptr)
LUMETRA_LIBRARY_STUBS(test_lacking, "libbz2.so.1.0", "the bzip2 library", TEST_LACKING_STUBS)

namespace lumetra {
namespace { namespace LUMETRA_UNIT {

// Compressed and back through the entries: seven arguments each, the last on the stack.
std::string roundTrip(const std::string& text)
{
    std::vector<char> packed(text.size() + text.size() / 100 + 600);
    unsigned int packedSize = unsigned(packed.size());
    std::string source = text;
    if (BZ2_bzBuffToBuffCompress(packed.data(), &packedSize, source.data(), unsigned(source.size()), 9, 0, 30) != BZ_OK)
        return "compress failed";
    std::string back(text.size(), '\0');
    unsigned int backSize = unsigned(back.size());
    if (BZ2_bzBuffToBuffDecompress(back.data(), &backSize, packed.data(), packedSize, 0, 0) != BZ_OK)
        return "decompress failed";
    back.resize(backSize);
    return back;
}

TEST(LibraryStubs, TheFirstCallsOpenTheLibraryOnceAndEveryCallReachesItsFunction)
{
    EXPECT_EQ(lumetra_stubs_test_bzip.handle, nullptr) << "opened before any call";
    // Eight threads make the first calls at once.
    std::atomic<bool> go{false};
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load())
                std::this_thread::yield();
            results[i] = roundTrip(std::string(5000 + 37 * i, char('a' + i)) + "end");
        });
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], std::string(5000 + 37 * i, char('a' + i)) + "end");

    void* library = ::dlopen("libbz2.so.1.0", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto version = reinterpret_cast<const char* (*)()>(::dlsym(library, "BZ2_bzlibVersion"));
    ASSERT_NE(version, nullptr);
    // Every function was found at the first call of any: the one not called yet goes straight
    // to the library, with no lookup left for its first call.
    EXPECT_EQ(reinterpret_cast<void*>(lumetra_stub_slot_test_bzip_BZ2_bzlibVersion), reinterpret_cast<void*>(version));
    EXPECT_EQ(std::string(BZ2_bzlibVersion()), version());
    ::dlclose(library);
    EXPECT_TRUE(lumetra_stubs_test_bzip.available());

    // Floats in vector registers pass untouched; the fused result differs from the rounded one.
    // Called through the entry's address, which the compiler cannot fold nor inline.
    float (*volatile fused)(float, float, float) = &fmaf;
    const float a = 1.0f + 0x1p-12f;
    EXPECT_EQ(fused(a, a, -1.0f), 0x1p-11f + 0x1p-24f);
    EXPECT_EQ(fused(2.0f, 3.0f, 0.5f), 6.5f);
    EXPECT_TRUE(lumetra_stubs_test_maths.available());
}

TEST(LibraryStubsDeathTest, AMissingLibraryOrFunctionEndsTheProgramNamingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_FALSE(lumetra_stubs_test_absent.available());
    EXPECT_DEATH(lumetraAbsentCall(1),
                 "lumetra: the absent library \\(liblumetra-absent.so.1\\) is not installed: lumetraAbsentCall cannot be called");
    EXPECT_FALSE(lumetra_stubs_test_lacking.available());
    EXPECT_DEATH(lumetraNoSuchBzipFunction(1),
                 "lumetra: the bzip2 library installed \\(libbz2.so.1.0\\) lacks lumetraNoSuchBzipFunction");
}

} } // namespace
} // namespace lumetra
