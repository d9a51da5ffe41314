// The main of every SDL2 twin: registers the linked libraries, runs the twin; a run whose tests
// were all skipped (no display) exits with 77, which ctest reports as a skip.
#include <gtest/gtest.h>

void lumetraRegisterLibraries();
void lumetraUseTestHome();

int main(int argc, char** argv)
{
    lumetraUseTestHome();
    ::testing::InitGoogleTest(&argc, argv);
    lumetraRegisterLibraries();
    const int rc = RUN_ALL_TESTS();
    if (rc == 0 && ::testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return 77;
    return rc;
}
