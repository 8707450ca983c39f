// The SZDD and KWAJ list step: the one file each holds.
#pragma once

namespace orvix {
class TListRun;
}

namespace orvix::mscompress {

void ListMsCompress(TListRun& run);

}  // namespace orvix::mscompress
