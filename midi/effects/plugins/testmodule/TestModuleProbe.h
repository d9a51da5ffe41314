#pragma once
// What the tests ask of the in-tree test module beyond the module interfaces: the calls it
// received, as one line of text each, and switches for the cases the tests build.

#include <cstdint>

#include "foundation/misc/CmUnknownInterface.h"

namespace lumetra {

class TestModuleProbe : public CmUnknownInterface {
public:
    static constexpr uint8_t iidBytes[16] = {0x4c, 0x75, 0x6d, 0x65, 0x54, 0x65, 0x73, 0x74,
                                             0x50, 0x72, 0x6f, 0x62, 0x65, 0x00, 0x00, 0x01};
    // The calls received since the last take, one "name arguments" line each, at most
    // `size` bytes with the terminator; answers the length written.
    virtual int32_t takeLog(char* buffer, int32_t size) = 0;
    // The getInfo flags this instance answers.
    virtual void setInfoFlags(int32_t flags) = 0;
    // Whether instances made from now on refuse initialize.
    virtual void setRefuseInitialize(int32_t refuse) = 0;
    // The host context the module got (its MIDI face), for the tests' own calls.
    virtual CmUnknownInterface* getHost() = 0;
    // Whether instances made from now on answer the state chunk interface.
    virtual void setOffersChunk(int32_t offers) = 0;
    virtual int32_t getTranspose() = 0;
    virtual int32_t getEchoLevel() = 0;

protected:
    ~TestModuleProbe() = default;
};

} // namespace lumetra
