// A device node's stored form is read from project files: any bytes must give a node or a
// clean failure, and a preset choice only for a node that has a bank.
#include <cstdlib>

#include "FuzzDevices.h"
#include "devices/core/PPresetBank.h"
#include "devices/ui/PPresetChoiceValue.h"
#include "foundation/object/FArchive.h"
#include "persistence/archives/FBinaryArchive.h"
#include "persistence/streams/FMemoryStream.h"

namespace {

class Bank : public lumetra::PPresetBank {
public:
    int32_t getBankKind() const override { return 0; }
    int32_t getPresetCount() const override { return 4; }
    const char* getPresetName(int32_t) const override { return ""; }
    int32_t findCurrentPreset(lumetra::PDeviceNode*) override { return -1; }
};

class BankNode : public lumetra::PDeviceNode {
public:
    explicit BankNode(lumetra::PPresetBank* bank) : PDeviceNode("Node", nullptr), bank_(bank) {}
    lumetra::PPresetBank* getPresetBank(int32_t) override { return bank_; }

private:
    lumetra::PPresetBank* bank_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace lumetra;
    static fuzz::FuzzStudio* world = new fuzz::FuzzStudio();
    (void)world;
    static const FClassAllowList allowed{"PAvailableNodePresets"};
    static Bank* bank = new Bank();
    for (bool withBank : {false, true}) {
        FMemoryStream stream(const_cast<uint8_t*>(data), static_cast<int64_t>(size));
        FBinaryArchive archive(&stream, false);
        archive.setClassFilter(&allowed);
        auto* node = withBank ? static_cast<PDeviceNode*>(new BankNode(bank)) : new PDeviceNode("Node", nullptr);
        const bool read = node->read(archive);
        if (read && !withBank && node->getPresetChoiceValue())
            std::abort();
        node->release();
    }
    return 0;
}
