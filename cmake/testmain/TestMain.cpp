// The main of every test program: the program's generated list registers the libraries it links
// before the first test runs.
#include <gtest/gtest.h>

void lumetraRegisterLibraries();
void lumetraUseTestHome();

namespace {
class RegistrationEnvironment : public ::testing::Environment {
public:
    void SetUp() override { lumetraRegisterLibraries(); }
};
} // namespace

int main(int argc, char** argv)
{
    lumetraUseTestHome();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new RegistrationEnvironment);
    return RUN_ALL_TESTS();
}
