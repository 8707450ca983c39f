// The directory reader's ZIP step: the central directory when there is one, else the local
// headers, each entry turned into the reader's current-entry record.
#pragma once

namespace orvix {
class TListRun;
}

namespace orvix::zip {

void ListZip(TListRun& run);

}  // namespace orvix::zip
