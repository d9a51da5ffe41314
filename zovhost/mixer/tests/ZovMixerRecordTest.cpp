// The mixer device's stored record: its fields in order (read back by a reader of the
// test's own), the older versions, the bounds of an effect record and of the bus
// configuration, the load messages of missing or surplus effects, the mixer sets, and copy
// and paste of a channel.

#include <gtest/gtest.h>

#include "persistence/archives/FBinaryArchive.h"
#include "platform/dialogs/FileDialogs.h"
#include "persistence/streams/FMemoryStream.h"
#include "zovhost/busses/AHostBusses.h"
#include "zovhost/instruments/ZovSynthRack.h"
#include "mixer/ui/PMixerSet.h"
#include "zovhost/mixer/tests/ZovMixerTestSupport.h"
#include "zovhost/plugins/ANEffect.h"

#include <bit>
#include <filesystem>
#include <cstring>

namespace lumetra::testing {
namespace { namespace LUMETRA_UNIT {

using D = ZOVMixerDevice;
using Bytes = std::vector<uint8_t>;

// Big-endian fields as the record stores them.
struct Writer {
    // The fields are only ever appended, so the order of the calls is the order of the fields in
    // the record.
    Bytes bytes;
    // Only the low 16 bits are kept, high byte first: 1 becomes 00 01 and -1 becomes FF FF.
    void i16(int32_t v)
    {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    }
    // Takes 64 bits so that sizes and unsigned words pass without a cast, then stores the low 32:
    // 0x54320007 gives 54 32 00 07 and -1 gives four FF bytes.
    void i32(int64_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(uint32_t(v) >> shift));
    }
    void f64(double v)
    {
        // The bit pattern is stored, not a rounded text, so a value comes back exactly; 1.0
        // becomes 3F F0 and six zero bytes.
        const uint64_t bits = std::bit_cast<uint64_t>(v);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes.push_back(uint8_t(bits >> shift));
    }
    void text(const std::string& t)
    {
        // The length word counts the closing zero. "Lead" is stored as 5, four letters and a zero,
        // and an empty text still takes five bytes.
        i32(int64_t(t.size()) + 1);
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
    }
    void raw(const Bytes& b) { bytes.insert(bytes.end(), b.begin(), b.end()); }
};

// Keeps a reference, so the byte vector must outlive the reader. Each call moves the position past
// the field it read, which lets a test end by comparing the position with the size.
struct Reader {
    const Bytes& bytes;
    size_t at = 0;
    int32_t i16()
    {
        // The cast to 16 bits brings the sign back: FF FF is read as -1, not 65535.
        const int16_t v = int16_t(bytes.at(at) << 8 | bytes.at(at + 1));
        at += 2;
        return v;
    }
    int32_t i32()
    {
        // Collected unsigned, so the shifts never touch a sign bit; the conversion on return turns
        // four FF bytes into -1. Tests that expect a word with the top bit set cast the result
        // back to unsigned.
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | bytes.at(at++);
        return int32_t(v);
    }
    double f64()
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | bytes.at(at++);
        return std::bit_cast<double>(v);
    }
    std::string text()
    {
        // The stored length includes the closing zero, so the string takes one character less
        // while the position moves by the full length. The max keeps a length of 0 from turning
        // into a huge unsigned count.
        const int32_t length = i32();
        std::string t(reinterpret_cast<const char*>(&bytes.at(at)), size_t(std::max(length - 1, 0)));
        at += size_t(length);
        return t;
    }
    // Precondition: the position plus n does not pass the end of the bytes. Callers mostly pass a
    // length word that the record itself has just supplied.
    Bytes raw(size_t n)
    {
        Bytes b(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + n));
        at += n;
        return b;
    }
};

// Gives each test three built-in plug-ins and a fresh mixer device. Tests lay out bytes with
// Writer and pass them to read(), or take the device's own bytes from record() and walk them with
// Reader.
class ZovMixerRecordTest : public PlugInTest {
protected:
    void SetUp() override
    {
        // The base fixture comes up first here and goes down last in TearDown, so the mixer lives
        // wholly inside it.
        PlugInTest::SetUp();
        ChannelGainTable::resetForTesting();
        builtIn("Plain", fixture::kPlain);
        builtIn("Mono", fixture::kMono);
        builtIn("Synth", fixture::kSynth);
        build("");
        // The driver's channel counts are set before the busses are created. The first test needs
        // at least two outputs, because it changes the volume of output 1.
        log.driverInputs = 2;
        log.driverOutputs = 4;
        AHostBusses::createInstance();
        holder = std::make_unique<MixerHolder>();
        deck.setMixer(holder->mixer);
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: the mixer first, then the busses. The gain
        // table is reset on both sides, so no test inherits or leaves a changed one.
        holder.reset();
        AHostBusses::destroyInstance();
        ChannelGainTable::resetForTesting();
        PlugInTest::TearDown();
    }
    D& mixer() { return *holder->mixer; }
    Bytes record()
    {
        FMemoryStream stream;
        {
            // The archive has its own scope and is gone before the buffer is copied, so whatever
            // it does on destruction is already in the stream.
            FBinaryArchive archive(&stream, true);
            EXPECT_TRUE(mixer().write(archive));
        }
        return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
    // Returns the device's own result unasserted, because several tests expect a refusal. The
    // stream gets a copy, so the caller's bytes stay unchanged for a later comparison.
    bool read(const Bytes& bytes)
    {
        Bytes copy = bytes;
        FMemoryStream stream(copy.data(), int64_t(copy.size()));
        FBinaryArchive archive(&stream, false);
        return mixer().read(archive);
    }
    std::string reference(ANEffect* effect)
    {
        std::string text;
        EXPECT_TRUE(manager().getReference(effect, text, nullptr));
        return text;
    }
    Bytes bank(ANEffect* effect)
    {
        FMemoryStream stream;
        // Set by hand because the bank goes to the bare stream, with no archive in between. The
        // result is compared byte for byte with the bank inside a record.
        stream.byteOrder = 1;
        EXPECT_GE(manager().writeBank(stream, effect), 0);
        return Bytes(stream.getBuffer(), stream.getBuffer() + stream.getSize());
    }
    // An effect record as the test writes it.
    static void effectRecord(Writer& w, int32_t slot, const std::string& reference, int32_t program, int32_t on,
                             const Bytes& bank)
    {
        // The order is slot, reference, program, user word, on flag, bank size, bank. The user
        // word is always 0 here. An empty reference with an empty bank makes 4 + 5 + 2 + 2 + 2 + 4
        // = 19 bytes.
        w.i32(slot);
        w.text(reference);
        w.i16(program);
        w.i16(0);
        w.i16(on);
        w.i32(int64_t(bank.size()));
        w.raw(bank);
    }
    // A record of version 0x54320001 with only send effect records: no levels, no master
    // fields but the count, an empty rack and an empty configuration.
    static Bytes sendsOnly(const std::vector<Bytes>& records)
    {
        Writer w;
        w.i32(0x54320001);
        // The count is taken from the list, so it always agrees with the records that follow.
        w.i32(int64_t(records.size()));
        for (const Bytes& r : records)
            w.raw(r);
        w.i32(0); // master count
        w.i32(0); // rack, older layout
        w.i32(0); // configuration
        // One flag ends this version, as in the 0x54320002 record further down; the 0x54320005
        // records of these tests carry two flags and the 0x54320007 ones four.
        w.i16(0);
        return w.bytes;
    }

    LogEngine log;
    // Held by pointer so that SetUp can make the mixer after the busses and TearDown can drop it
    // before them.
    std::unique_ptr<MixerHolder> holder;
    FakeDeck deck;
};

TEST_F(ZovMixerRecordTest, EveryFieldIsWhereTheRecordPutsItAndReadsBackToTheSameBytes)
{
    D& m = mixer();
    // The first argument picks the section: 0 for send effects, 1 for master effects, 4 for the
    // instrument rack. The third is the slot, counted from 0, and the last the plug-in's index; -1
    // there empties the slot. A result of 1 means success.
    ASSERT_EQ(m.installEffect(0, -1, 1, indexOf("Plain")), 1);
    ASSERT_EQ(m.installEffect(1, -1, 0, indexOf("Plain")), 1);
    ASSERT_EQ(m.installEffect(4, 0, 1, indexOf("Synth")), 1);
    ANEffect* send = manager().getSendEffect(1);
    ANEffect* master = manager().getMasterEffect(0);
    ANEffect* synth = manager().getInstrument(1);
    ASSERT_TRUE(send && master && synth);
    // The values set from here on are mostly distinct (77, 1000, 32767, 20000, 12345), so a field
    // read from the wrong place shows up as a wrong number.
    send->setProgram(1);
    send->setParameter(2, 0.25f);
    send->userWord = 77;
    m.setEffectActive(0, -1, 1, false);
    // Slot 0 gets 1000, slot 3 gets 32767 and the two between stay at unity, which is 25856 in the
    // stored list below.
    for (int32_t i = 0; i < D::kSendSlots; ++i)
        m.sendLevels_[size_t(i)].changeValue(i == 0 ? 1000 : i == 3 ? 32767 : D::kUnity);
    m.masterMono_.changeValue(1);
    m.masterGain_.changeValue(20000);
    m.busLinks_[0].changeValue(0);
    m.outputVolumes_[1].changeValue(12345);
    m.insertEnables_[0].changeValue(1);
    // Checked before the solo, the bypass and the saved enable are set. The record is later
    // expected to hold this effect's on field as 1 beside those three.
    ASSERT_TRUE(master->isActive());
    m.insertSolos_[0].setValue(1);
    m.insertsBypass_.setValue(1);
    m.savedInsertEnables_[0] = 1;

    const Bytes bytes = record();
    Reader r{bytes};
    EXPECT_EQ(uint32_t(r.i32()), 0x54320007u);
    // Send effects: one record, then four levels.
    EXPECT_EQ(r.i32(), 1);
    // This 1 is the slot number inside the record, while the 1 before it is the number of records.
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.text(), reference(send));
    EXPECT_EQ(r.i16(), 1);
    EXPECT_EQ(r.i16(), 77);
    EXPECT_EQ(r.i16(), 0);
    // The bank is written again now and must equal the stored one, since nothing has touched the
    // effect after record() ran.
    const Bytes sendBank = bank(send);
    EXPECT_EQ(r.i32(), int32_t(sendBank.size()));
    EXPECT_EQ(r.raw(sendBank.size()), sendBank);
    EXPECT_EQ(r.i32(), 4);
    for (int32_t level : {1000, 25856, 25856, 32767})
        EXPECT_EQ(r.i32(), level);
    // Master effects: saved enable, solo, record; then the bypass.
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i16(), 1);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.text(), reference(master));
    r.i16();
    r.i16();
    EXPECT_EQ(r.i16(), 1);
    // The length word is read before raw starts, so the bank itself decides how far the reader
    // moves.
    r.raw(size_t(r.i32()));
    EXPECT_EQ(r.i32(), 1);
    // The instrument rack: marker, tag, version, count, then per entry the record, its
    // display name and an empty channel block.
    EXPECT_EQ(r.i32(), -1);
    EXPECT_EQ(uint32_t(r.i32()), 0xFEDCFEDCu);
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), 1);
    // Slot 1, where the synth was installed; the two ones before it are the block's version and
    // the number of entries.
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.text(), reference(synth));
    r.i16();
    r.i16();
    r.i16();
    r.raw(size_t(r.i32()));
    EXPECT_EQ(r.text(), "Synth");
    EXPECT_EQ(r.i32(), 0);
    // Master mono and gain, the outputs, the bus configuration and the four flags.
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), 20000);
    EXPECT_DOUBLE_EQ(r.f64(), m.masterGain_.getScale());
    EXPECT_DOUBLE_EQ(r.f64(), m.masterGain_.getRatio());
    // There is one link for each pair of outputs and then one volume for each output: four outputs
    // give two links and four volumes. Link 0 and volume 1 were changed above, so they are checked
    // against fixed numbers.
    const int32_t outputs = r.i32();
    ASSERT_EQ(outputs, AHostBusses::get()->getOutputCount());
    ASSERT_GE(outputs, 2);
    EXPECT_EQ(r.i32(), 0);
    for (int32_t i = 1; i < outputs / 2; ++i)
        EXPECT_EQ(r.i32(), m.busLinks_[size_t(i)].getValue()) << i;
    EXPECT_EQ(r.i32(), 25856);
    EXPECT_EQ(r.i32(), 12345);
    for (int32_t i = 2; i < outputs; ++i)
        EXPECT_EQ(r.i32(), m.outputVolumes_[size_t(i)].getValue()) << i;
    const int32_t image = r.i32();
    EXPECT_EQ(image, AHostBusses::get()->getStoredSize());
    // The bus image is passed over unread; only its length is compared with what the busses
    // report.
    r.raw(size_t(image));
    for (int flag = 0; flag < 2; ++flag)
        EXPECT_EQ(r.i16(), 0) << flag;
    // Flag 3: the mixer sets, whose record reads as two sets and fills all but the last flag.
    EXPECT_EQ(r.i16(), 1);
    {
        // Taken from the reader's position up to the last two bytes, which are the fourth flag.
        // The position check below then proves that the sets consume exactly this stretch.
        Bytes setsRecord(bytes.begin() + int64_t(r.at), bytes.end() - 2);
        FMemoryStream stream(setsRecord.data(), int64_t(setsRecord.size()));
        FBinaryArchive archive(&stream, false);
        auto* sets = new ZovMixerSets();
        EXPECT_TRUE(sets->read(archive));
        EXPECT_EQ(stream.tell(), int64_t(setsRecord.size()));
        EXPECT_EQ(sets->getCount(), 2);
        sets->release();
        // The sets were read through their own archive, so the test's reader has not moved and
        // must be put onto the last flag.
        r.at = bytes.size() - 2;
    }
    EXPECT_EQ(r.i16(), 0);
    EXPECT_EQ(r.at, bytes.size());

    // Into a mixer reset to its defaults, and out again unchanged.
    m.resetAll();
    // Proves the slot is empty before the read, so the effect found afterwards can only come from
    // the bytes.
    ASSERT_EQ(manager().getSendEffect(1), nullptr);
    ASSERT_TRUE(read(bytes));
    EXPECT_FALSE(m.isLoading());
    ANEffect* again = manager().getSendEffect(1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getProgram(), 1);
    EXPECT_FLOAT_EQ(again->getParameter(2), 0.25f);
    EXPECT_EQ(again->userWord, 77);
    EXPECT_FALSE(again->isActive());
    EXPECT_EQ(m.sendLevels_[0].getValue(), 1000);
    EXPECT_EQ(m.insertSolos_[0].getValue(), 1);
    EXPECT_EQ(m.insertsBypass_.getValue(), 1);
    EXPECT_EQ(m.insertEnables_[0].getValue(), 1);
    EXPECT_EQ(m.masterMono_.getValue(), 1);
    EXPECT_EQ(m.outputVolumes_[1].getValue(), 12345);
    EXPECT_EQ(m.busLinks_[0].getValue(), 0);
    EXPECT_NE(manager().getInstrument(1), nullptr);
    // Writing again must give the same bytes, which also covers the fields that no single check
    // above looks at.
    EXPECT_EQ(record(), bytes);
    EXPECT_TRUE(m.getMessages().empty());
}

TEST_F(ZovMixerRecordTest, OlderVersionsLackTheirLaterFields)
{
    D& m = mixer();
    // Installed only to obtain a valid reference and bank for the records written by hand. Index
    // -1 then empties the slot again.
    ASSERT_EQ(m.installEffect(0, -1, 0, indexOf("Plain")), 1);
    const std::string plain = reference(manager().getSendEffect(0));
    const Bytes plainBank = bank(manager().getSendEffect(0));
    m.installEffect(0, -1, 0, -1);
    Writer one;
    effectRecord(one, 2, plain, 0, 1, plainBank);

    // 0x54320005: levels, no saved enables, solos or bypass, no rack data after the
    // outputs' links; a master record stands alone.
    {
        Writer w;
        w.i32(0x54320005);
        w.i32(1);
        w.raw(one.bytes);
        w.i32(4);
        // Rising levels from 1000 to 1003. The check of the last one would fail if the read were
        // shifted by a single word.
        for (int i = 0; i < 4; ++i)
            w.i32(1000 + i);
        w.i32(1);
        effectRecord(w, 1, plain, 0, 1, plainBank);
        w.i32(0); // rack, older layout: no entries
        // Master mono off, followed by the gain, its scale and its ratio.
        w.i32(0);
        w.i32(20000);
        w.f64(0.5);
        w.f64(1.0);
        // Two outputs, hence one link and two volumes.
        w.i32(2);
        w.i32(1);
        w.i32(30000);
        w.i32(30000);
        w.i32(0); // configuration
        w.i16(0);
        w.i16(0);
        // Set beforehand to show that a version without a solo field clears the solo instead of
        // leaving the old one.
        m.insertSolos_[1].setValue(1);
        ASSERT_TRUE(read(w.bytes));
        EXPECT_NE(manager().getSendEffect(2), nullptr);
        EXPECT_NE(manager().getMasterEffect(1), nullptr);
        EXPECT_EQ(m.insertSolos_[1].getValue(), 0);
        EXPECT_EQ(m.sendLevels_[3].getValue(), 1003);
        EXPECT_EQ(m.outputVolumes_[0].getValue(), 30000);
        EXPECT_EQ(m.masterGain_.getValue(), 20000);
    }
    // 0x54320002: no send levels, so they stay at unity.
    {
        Writer w;
        w.i32(0x54320002);
        w.i32(0);
        w.i32(0);
        w.i32(0); // rack
        w.i32(0);
        w.i32(25856);
        w.f64(0.0);
        w.f64(1.0);
        w.i32(0);
        w.i32(0);
        w.i16(0);
        // Moved off unity first, so the check shows that the read itself restores the level when
        // the version stores none.
        m.sendLevels_[1].changeValue(5);
        ASSERT_TRUE(read(w.bytes));
        EXPECT_EQ(m.sendLevels_[1].getValue(), D::kUnity);
        // The read before this one filled slot 2. It is empty now because a read replaces the send
        // effects and does not merge them.
        EXPECT_EQ(manager().getSendEffect(2), nullptr);
    }
    // The oldest: the first word counts the send records; no rack, outputs or later flags.
    {
        Writer w;
        w.i32(1);
        w.raw(one.bytes);
        // What is left after the send record is the master count, the configuration size and one
        // flag.
        w.i32(0);
        w.i32(0);
        w.i16(0);
        ASSERT_TRUE(read(w.bytes));
        EXPECT_NE(manager().getSendEffect(2), nullptr);
    }
}

TEST_F(ZovMixerRecordTest, EffectRecordsAndTheConfigurationAreBoundedAtTheirLimits)
{
    // The announced size and the number of bytes given are separate arguments, so a record can
    // claim more than it holds.
    const auto sendRecord = [](int32_t slot, int64_t size, size_t given) {
        Writer w;
        w.i32(slot);
        w.text("");
        w.i16(0);
        w.i16(0);
        w.i16(0);
        w.i32(size);
        w.raw(Bytes(given, 0));
        return w.bytes;
    };
    struct Case {
        int32_t slot;
        int64_t size;
        size_t given;
        bool ok;
    };
    // Slot 32 is the highest one accepted, and -1 passes too. In the fifth case nine bytes are
    // announced and eight given: taking the ninth from the 14 zero bytes that sendsOnly adds
    // leaves the fields after it one byte short.
    const Case cases[] = {
        {32, 0, 0, true}, {33, 0, 0, false}, {-1, 0, 0, true},
        {0, 8, 8, true},  {0, 9, 8, false},  {0, 0x10000000, 0, false},
    };
    // All cases run on the same device, so a good record read after a refused one shows that the
    // refusal left the device usable.
    for (const Case& c : cases)
        EXPECT_EQ(read(sendsOnly({sendRecord(c.slot, c.size, c.given)})), c.ok)
            << c.slot << " " << c.size;

    // The configuration image: 100000 bytes are the most a record may hold.
    for (const auto& [size, ok] : {std::pair{99999, true}, {100000, true}, {100001, false}}) {
        Writer w;
        w.i32(0x54320002);
        w.i32(0); // sends
        w.i32(0); // masters
        w.i32(0); // rack
        w.i32(0); // mono
        w.i32(25856);
        w.f64(0.0);
        w.f64(1.0);
        w.i32(0); // outputs
        w.i32(size);
        // The image is always given in full, so 100001 fails because of the limit and not because
        // bytes are lacking.
        w.raw(Bytes(size_t(size), 0));
        w.i16(0);
        EXPECT_EQ(read(w.bytes), ok) << size;
    }
    // The last read above failed, and the loading state must be over even then.
    EXPECT_FALSE(mixer().isLoading());
}

TEST_F(ZovMixerRecordTest, MissingAndSurplusEffectsAreReportedAndTheRestIsRead)
{
    D& m = mixer();
    ASSERT_EQ(m.installEffect(0, -1, 0, indexOf("Plain")), 1);
    const std::string plain = reference(manager().getSendEffect(0));
    const Bytes plainBank = bank(manager().getSendEffect(0));
    m.installEffect(0, -1, 0, -1);
    // Ten characters, then 24 spaces, so the name starts at character 34. No such plug-in is
    // installed, so this text is the only source for the name in the message below.
    const std::string gone = std::string("11DEADBEEF") + std::string(24, ' ') + "Gone Verb";

    Writer w;
    w.i32(0x54320007);
    w.i32(2);
    effectRecord(w, 2, gone, 0, 1, {});
    effectRecord(w, 5, plain, 0, 1, plainBank);
    w.i32(4);
    for (int i = 0; i < 4; ++i)
        w.i32(25856);
    w.i32(3);
    // Slots 0 and 1 are the two that exist; the record for slot 2 is the surplus one.
    for (int32_t slot : {0, 1, 2}) {
        // In this version the saved enable and the solo stand before each master record.
        w.i16(1);
        w.i32(0);
        effectRecord(w, slot, plain, 0, 1, plainBank);
    }
    // The bypass, followed by a rack block in the newer layout with no entries: marker, tag,
    // version 1, count 0.
    w.i32(0);
    w.i32(-1);
    w.i32(int32_t(0xFEDCFEDC));
    w.i32(1);
    w.i32(0);
    w.i32(1);
    w.i32(25856);
    w.f64(0.0);
    w.f64(1.0);
    w.i32(0);
    w.i32(0);
    for (int flag = 0; flag < 4; ++flag)
        w.i16(0);
    // A missing or surplus effect does not fail the read; it only leaves messages.
    ASSERT_TRUE(read(w.bytes));
    EXPECT_EQ(manager().getSendEffect(2), nullptr);
    EXPECT_NE(manager().getMasterEffect(0), nullptr);
    EXPECT_NE(manager().getMasterEffect(1), nullptr);
    EXPECT_EQ(m.masterMono_.getValue(), 1) << "the fields after the third master record are read";
    // A missing plug-in gives one line with its slot counted from 1, so slot 2 reads as 3. A
    // surplus effect gives a heading for its section and then an indented line with its name.
    EXPECT_EQ(m.getMessages(),
              (std::vector<std::string>{"The plug-in \"Gone Verb\" could not be found for Send Effect 3!",
                                        "Can not load more than 4 Send Effects!",
                                        "\tThe plug-in \"Plain\" could not be loaded as Send Effect!",
                                        "Can not load more than 2 Master Effects!",
                                        "\tThe plug-in \"Plain\" could not be loaded as Master Effect!"}));

    // While an old project is imported, a master record of slot 4 is slot 1.
    m.clearMessages();
    // The messages were cleared just before, since the import is expected to end without any.
    m.setImporting(true);
    Writer old;
    old.i32(0x54320005);
    old.i32(0);
    old.i32(4);
    for (int i = 0; i < 4; ++i)
        old.i32(25856);
    old.i32(1);
    effectRecord(old, 4, plain, 0, 1, plainBank);
    old.i32(0);
    old.i32(0);
    old.i32(25856);
    old.f64(0.0);
    old.f64(1.0);
    old.i32(0);
    old.i32(0);
    old.i16(0);
    old.i16(0);
    ASSERT_TRUE(read(old.bytes));
    // The previous read filled both master slots, so slot 0 is empty only because this read
    // cleared it and put the effect of slot 4 into slot 1.
    EXPECT_EQ(manager().getMasterEffect(0), nullptr);
    EXPECT_NE(manager().getMasterEffect(1), nullptr);
    EXPECT_TRUE(m.getMessages().empty());
}

// A slot whose plug-in is not installed keeps its stored record (and an instrument its display
// name and channels): the next save writes them back as they were, until the slot gets a new
// choice.
TEST_F(ZovMixerRecordTest, ASlotWhosePlugInIsMissingKeepsItsStoredState)
{
    D& m = mixer();
    const std::string gone = std::string("11DEADBEEF") + std::string(24, ' ') + "Gone Verb";
    // Arbitrary bytes: nobody interprets them while the plug-in is missing, and they must come
    // back unchanged. The three records differ in program or on flag, so a mix-up of the held
    // records shows.
    const Bytes state = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Writer w;
    w.i32(0x54320007);
    w.i32(1);
    effectRecord(w, 3, gone, 2, 1, state);
    w.i32(4);
    for (int i = 0; i < 4; ++i)
        w.i32(25856);
    w.i32(1);
    w.i16(1);
    w.i32(0);
    effectRecord(w, 0, gone, 1, 0, state);
    w.i32(0);
    w.i32(-1);
    w.i32(int32_t(0xFEDCFEDC));
    w.i32(1);
    w.i32(1);
    effectRecord(w, 0, gone, 3, 1, state);
    w.text("My Synth");
    w.i32(1);      // one stored channel
    w.i32(0);      // of output 0
    w.i32(3);      // three bytes
    w.raw({7, 7, 7});
    Bytes rest;
    {
        // Everything from the master mono onward is built apart, so that its length can be taken
        // off below to find where the comparable part ends.
        Writer tail;
        tail.i32(1);
        tail.i32(25856);
        tail.f64(0.0);
        tail.f64(1.0);
        tail.i32(0);
        tail.i32(0);
        for (int flag = 0; flag < 4; ++flag)
            tail.i16(0);
        rest = tail.bytes;
    }
    w.raw(rest);
    ASSERT_TRUE(read(w.bytes));
    EXPECT_EQ(manager().getSendEffect(3), nullptr);
    // The arguments are the section and the slot, with the same section numbers as in
    // installEffect.
    ASSERT_NE(m.getHeldRecord(0, 3), nullptr);
    ASSERT_NE(m.getHeldRecord(1, 0), nullptr);
    ASSERT_NE(m.getHeldRecord(4, 0), nullptr);
    const Bytes written = record();
    // Up to the outputs, whose count and bus image come from this machine, the bytes are the
    // stored ones.
    const size_t storedHead = w.bytes.size() - rest.size();
    // Guards the loop below, which indexes both vectors. The loop stops at the first difference,
    // since after a shift nearly every later byte would differ as well.
    ASSERT_GE(written.size(), storedHead);
    for (size_t i = 0; i < storedHead; ++i)
        ASSERT_EQ(int(written[i]), int(w.bytes[i])) << "byte " << i << " of " << storedHead;

    // A new choice for the slot forgets the stored state.
    ASSERT_EQ(m.installEffect(0, -1, 3, indexOf("Plain")), 1);
    EXPECT_EQ(m.getHeldRecord(0, 3), nullptr);
    // Emptying the slot with -1 counts as a new choice too and drops the held record. The
    // instrument's record stays, because only the slot that was chosen forgets its state.
    m.installEffect(1, -1, 0, -1);
    EXPECT_EQ(m.getHeldRecord(1, 0), nullptr);
    EXPECT_NE(m.getHeldRecord(4, 0), nullptr);
}

// The rack's block alone: surplus entries are reported and their channels passed over, the
// older layout has no names, and a channel block holds at most 128 channels.
TEST_F(ZovMixerRecordTest, TheRackBlockReportsSurplusInstrumentsAndBoundsItsChannels)
{
    D& m = mixer();
    ASSERT_EQ(m.installEffect(4, 0, 0, indexOf("Synth")), 1);
    const std::string synth = reference(manager().getInstrument(0));
    const Bytes synthBank = bank(manager().getInstrument(0));
    m.installEffect(4, 0, 0, -1);
    // Runs the rack's read alone and returns the stream position with the result, which tells
    // whether the block was consumed to its last byte.
    const auto readRack = [&](const Bytes& bytes) {
        Bytes copy = bytes;
        FMemoryStream stream(copy.data(), int64_t(copy.size()));
        FBinaryArchive archive(&stream, false);
        const bool ok = ZovSynthRack::read(m, archive);
        return std::make_pair(ok, stream.tell());
    };
    // A channel is its output number, a byte count and the bytes; only channel 0 carries any. Two
    // channels take 4 + 8 + 3 + 8 = 23 bytes.
    const auto channels = [](Writer& w, int32_t n) {
        w.i32(n);
        for (int32_t i = 0; i < n; ++i) {
            w.i32(i);
            w.i32(i == 0 ? 3 : 0);
            if (i == 0)
                w.raw({1, 2, 3});
        }
    };

    Writer three;
    three.i32(-1);
    three.i32(int32_t(0xFEDCFEDC));
    three.i32(1);
    three.i32(3);
    for (int32_t slot : {0, 1, 2}) {
        effectRecord(three, slot, synth, 0, 1, synthBank);
        three.text("Named " + std::to_string(slot));
        // Only the surplus entry has channels, so the position check fails if those 23 bytes are
        // not passed over.
        channels(three, slot == 2 ? 2 : 0);
    }
    m.clearMessages();
    const auto [read3, at3] = readRack(three.bytes);
    EXPECT_TRUE(read3);
    EXPECT_EQ(at3, int64_t(three.bytes.size())) << "the third entry's channels are passed over";
    EXPECT_NE(manager().getInstrument(0), nullptr);
    EXPECT_NE(manager().getInstrument(1), nullptr);
    EXPECT_EQ(m.getMessages(), (std::vector<std::string>{"There are more Instruments than available slots!",
                                                         "\tThe plug-in \"Synth\" could not be loaded!"}));

    // The older layout: the count first, no names.
    Writer older;
    older.i32(2);
    for (int32_t slot : {1, 0}) {
        effectRecord(older, slot, synth, 0, 1, synthBank);
        channels(older, 0);
    }
    const auto [readOld, atOld] = readRack(older.bytes);
    EXPECT_TRUE(readOld);
    EXPECT_EQ(atOld, int64_t(older.bytes.size()));
    EXPECT_NE(manager().getInstrument(1), nullptr);

    // 128 channels are read; 129 fail, as does a negative first word without the tag.
    for (const int32_t n : {128, 129}) {
        Writer w;
        w.i32(1);
        effectRecord(w, 0, synth, 0, 1, synthBank);
        channels(w, n);
        EXPECT_EQ(readRack(w.bytes).first, n == 128) << n;
    }
    Writer untagged;
    // Version and count are well formed, so the wrong tag alone decides the refusal.
    untagged.i32(-1);
    untagged.i32(0x12345678);
    untagged.i32(1);
    untagged.i32(0);
    EXPECT_FALSE(readRack(untagged.bytes).first);
}

TEST_F(ZovMixerRecordTest, TheMixerSetsTravelInTheRecordAfterFlag3)
{
    ZovMixerSets& sets = mixer().getMixerSets();
    ASSERT_EQ(sets.getCount(), 2);
    sets.getSet(0)->setName("Drums");
    sets.getSet(0)->setChannelShown(ZOVMixerSet::kChannels, 3, false);
    sets.getSet(1)->place().x = 321;
    sets.getSet(1)->place().flags = 7;
    const Bytes bytes = record();

    // The sets' record closes the device record: flag 3, the sets, the input effects' flag.
    Reader tail{bytes};
    // The sets are located from the end of the record, because the parts before them vary in
    // length with the busses. The first 4 bytes are the number of sets.
    size_t setsBytes = 4;
    for (int32_t set = 0; set < 2; ++set) {
        // Each set starts with ten words, the first being its folder count, and then its name with
        // length word and zero. For "Drums" that is 40 + 4 + 5 + 1 = 50 bytes.
        setsBytes += 10 * 4 + 4 + std::strlen(sets.getSet(set)->getName().text()) + 1;
        // A folder adds three words (channel count, shown flag, title length) and its title with a
        // zero: 21 bytes for "Channels", before its channel words.
        for (const char* title : {"Channels", "ReWire", "ZOV Instruments", "Groups"})
            setsBytes += 4 + 4 + 4 + std::strlen(title) + 1;
        // One word per channel over the four folders: 354 words, or 1416 bytes, in each set.
        setsBytes += size_t(96 + 128 + 2 + 128) * 4;
    }
    // Steps back over the last flag, the sets and flag 3 itself, so the reader stands on flag 3.
    tail.at = bytes.size() - 2 - setsBytes - 2;
    EXPECT_EQ(tail.i16(), 1);
    EXPECT_EQ(tail.i32(), 2);
    EXPECT_EQ(tail.i32(), 4) << "folders of the first set";
    EXPECT_EQ(tail.i32(), 40);
    EXPECT_EQ(tail.i32(), 100);
    EXPECT_EQ(tail.i32(), 200);
    EXPECT_EQ(tail.i32(), 400);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(tail.i32(), 0);
    EXPECT_EQ(tail.text(), "Drums");
    EXPECT_EQ(tail.i32(), 96);
    EXPECT_EQ(tail.i32(), 1) << "the folder is shown";
    // One word per channel, 1 for shown; channel 3 was hidden above. The folder's title comes only
    // after these words.
    for (int32_t channel = 0; channel < 96; ++channel)
        EXPECT_EQ(tail.i32(), channel == 3 ? 0 : 1) << channel;
    EXPECT_EQ(tail.text(), "Channels");

    // A device made afresh (the project opened again) reads the same sets.
    MixerHolder reopened;
    {
        Bytes copy = bytes;
        FMemoryStream stream(copy.data(), int64_t(copy.size()));
        FBinaryArchive archive(&stream, false);
        ASSERT_TRUE(reopened.mixer->read(archive));
    }
    ZovMixerSets& again = reopened.mixer->getMixerSets();
    ASSERT_EQ(again.getCount(), 2);
    EXPECT_STREQ(again.getSet(0)->getName().text(), "Drums");
    EXPECT_FALSE(again.getSet(0)->isChannelShown(ZOVMixerSet::kChannels, 3));
    EXPECT_TRUE(again.getSet(0)->isChannelShown(ZOVMixerSet::kChannels, 4));
    // Compares the whole place at once, including the x of 321 and the flags of 7 set above.
    EXPECT_EQ(again.getSet(1)->place(), sets.getSet(1)->place());
    EXPECT_STREQ(again.getSet(1)->getName().text(), " 2  All but Tracks");
    EXPECT_EQ(again.getSet(1)->countShown(ZOVMixerSet::kChannels), 0);

    // A damaged sets' record fails the read and leaves the sets as they were.
    Writer damaged;
    // Cuts the record just before flag 3, so the damage begins with the sets and all fields before
    // them are good. Behind the announced count only two bytes follow.
    damaged.raw(Bytes(bytes.begin(), bytes.end() - 2 - int64_t(setsBytes) - 2));
    damaged.i16(1);
    damaged.i32(3); // three sets announced, none there
    damaged.i16(0);
    EXPECT_FALSE(read(damaged.bytes));
    EXPECT_EQ(mixer().getMixerSets().getCount(), 2);
}

TEST_F(ZovMixerRecordTest, PasteTakesTheCopiedSettingsButKeepsNameAndBusses)
{
    D& m = mixer();
    ZOVChannel* first = m.createChannel(1, false, true);
    ZOVChannel* second = m.createChannel(2, false, true);
    ASSERT_TRUE(first && second);
    deck.number();
    first->setName("Lead");
    second->setName("Pad");
    first->queryParameterKind5(ZOVChannel::kTagVolume)->changeValue(12000);
    first->queryParameterKind5(ZOVChannel::kTagPan)->changeValue(4000);
    first->queryParameterKind5(ZOVChannel::kTagMute)->changeValue(1);
    // Noted before the paste, because the busses must come out of it unchanged.
    const int32_t secondOutput = second->queryParameterKind5(ZOVChannel::kTagOutputBus)->getValue();
    const int32_t secondInput = second->queryParameterKind5(ZOVChannel::kTagInputBus)->getValue();
    // Copy and paste are parameters of the device: changing their value runs the command on the
    // selected channel.
    UValue* copy = m.queryParameterKind5(PMixerDevice::kCopyTag);
    UValue* paste = m.queryParameterKind5(PMixerDevice::kPasteTag);

    m.selectChannel(first);
    copy->changeValue(1);
    EXPECT_TRUE(m.hasClipboard());
    EXPECT_EQ(paste->getValue(), 1);
    m.selectChannel(second);
    // Paste stands at 1 while there is a clipboard, so the change to 0 is what triggers it. It
    // reads 1 again afterwards, as the clipboard is kept.
    paste->changeValue(0);
    EXPECT_EQ(second->queryParameterKind5(ZOVChannel::kTagVolume)->getValue(), 12000);
    EXPECT_EQ(second->queryParameterKind5(ZOVChannel::kTagPan)->getValue(), 4000);
    EXPECT_EQ(second->queryParameterKind5(ZOVChannel::kTagMute)->getValue(), 1);
    EXPECT_STREQ(second->getName().text(), "Pad");
    EXPECT_EQ(second->queryParameterKind5(ZOVChannel::kTagOutputBus)->getValue(), secondOutput);
    EXPECT_EQ(second->queryParameterKind5(ZOVChannel::kTagInputBus)->getValue(), secondInput);
    EXPECT_EQ(paste->getValue(), 1);

    // A copy without a selected channel lets the clipboard go.
    second->getSelectionValue().setValue(0);
    ASSERT_EQ(m.getSelectedChannel(0), nullptr);
    // Copy runs on a change to 0 just as it did on the change to 1 above; the value itself does
    // not matter.
    copy->changeValue(0);
    EXPECT_FALSE(m.hasClipboard());
    EXPECT_EQ(paste->getValue(), 0);
}


// --- Mixer settings files ------------------------------------------------------------------

class ZovMixerSettingsTest : public ZovMixerRecordTest {
protected:
    void SetUp() override
    {
        // Must run first, since the channels are created on the mixer that it makes.
        ZovMixerRecordTest::SetUp();
        dialogs::setBackend(&files);
        for (uint32_t id : {11u, 12u, 13u})
            channels.push_back(mixer().createChannel(id, false, true));
        deck.number();
        const char* names[] = {"Lead", "Pad", "Bass"};
        for (size_t i = 0; i < channels.size(); ++i) {
            channels[i]->setName(names[i]);
            // 10000, 11000 and 12000, so a volume alone tells which channel it was saved from.
            volume(i)->changeValue(10000 + int32_t(i) * 1000);
        }
    }
    void TearDown() override
    {
        // The scripted dialogs are a member of this fixture, so they are unhooked before the
        // object goes away.
        dialogs::setBackend(nullptr);
        ZovMixerRecordTest::TearDown();
    }
    // The index follows the order of creation. A test that needs the mixer's own channel order
    // asks getChannel instead.
    UValue* volume(size_t i) { return channels[i]->queryParameterKind5(ZOVChannel::kTagVolume); }
    Bytes saved(int32_t tag)
    {
        FMemoryStream out;
        EXPECT_TRUE(mixer().writeSettingsFile(tag, out));
        return Bytes(out.getBuffer(), out.getBuffer() + out.getSize());
    }
    // The chunk ids of a file in order.
    static std::vector<std::string> chunks(const Bytes& file)
    {
        std::vector<std::string> ids;
        Reader r{file};
        // Skips the file header: form id, form size and type, four bytes each.
        r.at = 12;
        while (r.at + 8 <= file.size()) {
            ids.emplace_back(reinterpret_cast<const char*>(&file[r.at]), 4);
            r.at += 4;
            // The right side of the assignment is evaluated first, so the position is already past
            // the size word when the size is added. No pad byte is expected after a chunk of odd
            // size.
            r.at += size_t(r.i32());
        }
        return ids;
    }

    dialogs::ScriptedDialogs files;
    // The mixer creates these channels; the test keeps plain pointers and frees none of them.
    std::vector<ZOVChannel*> channels;
};

TEST_F(ZovMixerSettingsTest, TheMasterFxFileIsItsHeaderAChunkTheVersionAndTheMasterBlock)
{
    ASSERT_EQ(mixer().installEffect(1, -1, 1, indexOf("Plain")), 1);
    FMemoryStream block;
    ASSERT_TRUE(mixer().writeMasterEffects(block));
    const Bytes file = saved(D::kSaveMasterFx);
    // 12 bytes of file header, 8 of chunk header and 4 of version come before the master block.
    ASSERT_EQ(file.size(), size_t(12 + 8 + 4 + block.getSize()));
    Reader r{file};
    EXPECT_EQ(r.raw(4), (Bytes{'R', 'I', 'F', 'F'}));
    // The sizes are big-endian like the fields of the record, whereas common RIFF files store them
    // little-endian.
    EXPECT_EQ(r.i32(), int32_t(file.size() - 12)) << "the form size counts the length less 12";
    EXPECT_EQ(r.raw(4), (Bytes{'V', 'S', 'M', 'X'}));
    EXPECT_EQ(r.raw(4), (Bytes{'M', 'A', 'S', 'o'}));
    // The chunk size covers the version and the block but not the chunk's own 8-byte header.
    EXPECT_EQ(r.i32(), int32_t(4 + block.getSize()));
    EXPECT_EQ(uint32_t(r.i32()), 0x54320007u);
    EXPECT_EQ(r.raw(size_t(block.getSize())), Bytes(block.getBuffer(), block.getBuffer() + block.getSize()));

    // Loaded back into an emptied master section; a 'MASo' load ends at any other chunk.
    mixer().installEffect(1, -1, 1, -1);
    ASSERT_TRUE(mixer().readSettingsFile(D::kLoadMasterFx, file.data(), file.size()));
    EXPECT_NE(manager().getMasterEffect(1), nullptr);
    EXPECT_EQ(chunks(saved(D::kSaveAllSettings)), (std::vector<std::string>{"CHAN", "CHAN", "CHAN", "MAST"}));
    mixer().installEffect(1, -1, 1, -1);
    const Bytes all = saved(D::kSaveAllSettings);
    // This file begins with a 'CHAN' chunk, so the load stops at once and still counts as
    // successful.
    ASSERT_TRUE(mixer().readSettingsFile(D::kLoadMasterFx, all.data(), all.size()));
    EXPECT_EQ(manager().getMasterEffect(1), nullptr);
}

TEST_F(ZovMixerSettingsTest, SelectedChannelsTakeTheChunksInOrderAndAllSettingsGoByChannelId)
{
    // In the mixer's channel order.
    std::vector<ZOVChannel*> order;
    std::vector<int32_t> volumes;
    for (int32_t i = 0; i < mixer().getChannelCount(); ++i) {
        order.push_back(dynamic_cast<ZOVChannel*>(mixer().getChannel(i)));
        volumes.push_back(order.back()->queryParameterKind5(ZOVChannel::kTagVolume)->getValue());
    }
    ASSERT_EQ(order.size(), 3u);
    const auto volumeOf = [&](size_t i) { return order[i]->queryParameterKind5(ZOVChannel::kTagVolume)->getValue(); };
    // Saved while the volumes still differ; they are set to unity afterwards, so any other volume
    // later on comes from the file.
    const Bytes all = saved(D::kSaveAllSettings);
    for (ZOVChannel* channel : order)
        channel->queryParameterKind5(ZOVChannel::kTagVolume)->changeValue(D::kUnity);
    // Installed after the file was written, so the file's master chunk has no send effect. Whether
    // this one survives a load tells if that chunk was read.
    ASSERT_EQ(mixer().installEffect(0, -1, 0, indexOf("Plain")), 1);

    // The second and third channel selected: the first two chunks, the master chunk
    // skipped, and the third chunk finds no selected channel.
    order[0]->getSelectionValue().setValue(0);
    order[1]->getSelectionValue().setValue(1);
    order[2]->getSelectionValue().setValue(1);
    ASSERT_TRUE(mixer().readSettingsFile(D::kLoadSelectedChannels, all.data(), all.size()));
    EXPECT_EQ(volumeOf(0), D::kUnity);
    // The chunks go to the selected channels in file order, so the first channel's volume lands on
    // the second channel and the second's on the third.
    EXPECT_EQ(volumeOf(1), volumes[0]);
    EXPECT_EQ(volumeOf(2), volumes[1]);
    EXPECT_STREQ(order[1]->getName().text(), order[0]->getName().text()) << "a channel's name comes with its chunk";
    EXPECT_NE(manager().getSendEffect(0), nullptr) << "the master chunk is skipped";

    // All settings: by channel id, the master chunk read too.
    ASSERT_TRUE(mixer().readSettingsFile(D::kLoadAllSettings, all.data(), all.size()));
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(volumeOf(i), volumes[i]) << i;
    EXPECT_EQ(manager().getSendEffect(0), nullptr);

    // The selected channels alone.
    order[1]->getSelectionValue().setValue(0);
    // Only the third channel is still selected, which gives one chunk and no master chunk.
    EXPECT_EQ(chunks(saved(D::kSaveSelectedChannels)), std::vector<std::string>{"CHAN"});
}

TEST_F(ZovMixerSettingsTest, TheCommandsGoThroughTheDialogAndRefuseWhatIsNoSettingsFile)
{
    // The space and the non-ASCII letter in the name make the path handling part of the test.
    const std::string path = makeTemporaryFolder("vmx") + "/Mix Ü.vmx";
    // The cancelled dialog still counts as a request, which is why two are expected after the
    // second command, yet no file is written.
    files.cancel();
    mixer().fileCommand(D::kSaveAllSettings);
    EXPECT_FALSE(std::filesystem::exists(path));
    files.choose({path});
    mixer().fileCommand(D::kSaveAllSettings);
    ASSERT_EQ(files.requests().size(), 2u);
    EXPECT_EQ(files.requests().back().title, "Save All Mixer Settings");
    EXPECT_EQ(files.requests().back().mode, dialogs::DialogMode::saveFile);
    ASSERT_TRUE(std::filesystem::exists(path));

    // Changed after saving, so the 10000 found after the load can only come from the file.
    volume(0)->changeValue(1);
    files.choose({path});
    mixer().fileCommand(D::kLoadAllSettings);
    EXPECT_EQ(files.requests().back().title, "Load All Mixer Settings");
    EXPECT_EQ(volume(0)->getValue(), 10000);

    // A file of another kind, and chunks that claim more than the file holds.
    alerts.clear();
    // A complete 12-byte header without chunks, whose type is 'WAVE' where a settings file has
    // 'VSMX'.
    const Bytes notMixer = {'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(mixer().readSettingsFile(D::kLoadAllSettings, notMixer.data(), notMixer.size()));
    ASSERT_EQ(alerts.records().size(), 1u);
    EXPECT_EQ(alerts.records()[0].request.message, "The file could not be opened because it contains invalid data.");
    Bytes cut = saved(D::kSaveAllSettings);
    volume(0)->changeValue(1);
    // Byte 16 follows the 12-byte header and the 4-byte chunk id, so it is the high byte of the
    // size and makes it at least 0x7F000000.
    cut[16] = 0x7F; // the first chunk's size far past the end
    // The header is valid, so the load still returns true and raises no refusal; the oversized
    // chunk only ends the reading.
    EXPECT_TRUE(mixer().readSettingsFile(D::kLoadAllSettings, cut.data(), cut.size()));
    EXPECT_EQ(volume(0)->getValue(), 1) << "nothing of a chunk past the end is read";
}

}} // namespace
} // namespace lumetra::testing
