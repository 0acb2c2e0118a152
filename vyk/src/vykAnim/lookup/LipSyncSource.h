#pragma once

#include "vykSys/containers/Handle.h"
#include "vykSys/containers/RefCount.h"
#include "vykSys/containers/RefCountPtr.h"

#include <cstdint>

namespace vyk {

class LipStreamInst;

// What a speaker lends the lip-sync function state: the lip stream the speaker is playing, if any. The
// speaking creature owns it and sets the stream when it starts a line; a lip-sync state holds a reference
// for as long as it runs. The stream is held by handle, so a stream that goes away reads as none.
class LipSyncSource : public TaggedRefCount<AllocKind::Creature> {
public:
    // Null: the speaker plays no lip stream.
    void SetStream(LipStreamInst* stream);
    LipStreamInst* GetStream() const { return m_stream ? m_stream->Get() : nullptr; }

    // The mouth opening of the channel at the stream's play position, 0..1 in normal use; negative once
    // the stream has ended, and when there is no stream.
    virtual float MouthValue(int32_t channel) const;

private:
    RefCountPtr<Handle<LipStreamInst>> m_stream;
};

} // namespace vyk
