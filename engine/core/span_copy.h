// Carrying bytes of the old archive into the one being written, as updates copy the entries
// they keep: in pieces, with a call between pieces for progress and cancelling.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/random_access.h"
#include "engine/core/stream32.h"

namespace orvix {

// Copies count bytes from position from of old to the end of out; an old archive that ends
// sooner throws EReadError (unexpected end of file).
void CopyOldSpan(const RandomAccessSource& old, int64_t from, int64_t count, TStream32& out,
                 const std::function<void()>& between_pieces);

}  // namespace orvix
