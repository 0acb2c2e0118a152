#pragma once

#include <cstdint>

class Creature;

// A creature's part in a conversation as the phrase handshakes tell it: whether it is speaking its line and
// whether it is playing its animation. The part is done when one of the two ends with neither going on.
struct ConversationPart {
    bool speaking = false;
    bool animating = false;

    // Takes a handshake of the kind (a PhraseHandshakeMsg kind; any other changes nothing); true when it
    // ended the part.
    bool Handshake(int32_t kind);
    // Tells the conversation's controller, when there is one, that the creature has left it.
    static void Leave(Creature* controller, Creature* creature);
};
