#include "score/model/ScoreRegistration.h"

#include "midi/data/MidiDataRegistration.h"
#include "score/model/El.h"

namespace lumetra {

RegistrationTable& scoreRegistrationTable()
{
    static RegistrationTable table("score", {&midiDataRegistrationTable()}, {&registerScoreElementClasses});
    return table;
}

void registerScore() { scoreRegistrationTable().run(); }

} // namespace lumetra
