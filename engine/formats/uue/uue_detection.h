// Recognising UU- and XX-encoded text.
#pragma once

#include "engine/core/detection_probes.h"

namespace orvix::uue {

// Over the given window, a line that starts with "begin 6" or "begin 7", or a line starting
// "begin" followed later by a line starting with "M" (a full line of encoded data).
bool LooksLikeUuencoded(ProbeBytes window);

}  // namespace orvix::uue
