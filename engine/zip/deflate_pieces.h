// Deflating one large file on several cores. The input is cut into pieces of a fixed size; each
// piece is deflated on its own with the 32 KiB before it as its dictionary and ends with a sync
// flush (an empty stored block that brings the output to a byte boundary), so the pieces' outputs
// laid end to end are one raw deflate stream, closed by an empty final block. The output depends
// only on the input and the piece size, never on the number of workers; the caller's thread reads,
// writes in order, enciphers, reports progress and sees Cancel between batches.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/options.h"
#include "engine/core/stream32.h"
#include "engine/zip/zip_crypto.h"

namespace orvix::zip {

struct TPieceResult {
  bool ok = false;
  int error = 0;  // errno of a failed read
  uint32_t crc = 0;
  int64_t size = 0;  // plain bytes read
};

class TPieceDeflater {
 public:
  static constexpr int64_t kPieceSize = int64_t{1} << 20;

  TPieceDeflater(int workers, TDeflateType type) : workers_(workers < 1 ? 1 : workers), type_(type) {}

  // Deflates source from its position to its end into out; keys (when given) encipher the output.
  // progress gets the plain bytes of each piece written; between batches check may throw
  // (Cancel).
  TPieceResult Run(TStream32& source, TStream32& out, ZipKeys* keys,
                   const std::function<void(int64_t)>& progress, const std::function<void()>& check) const;

 private:
  int workers_;
  TDeflateType type_;
};

}  // namespace orvix::zip
