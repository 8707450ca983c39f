// Drives a resumable decoder the way an extraction run does, with the input and the output cut
// into pieces of any size, so that a test can prove every split gives the same bytes and end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/codecs/legacy_zip_codec.h"

namespace orvix::testing {

struct Decoded {
  codecs::LegacyStatus status = codecs::LegacyStatus::kOk;
  std::string out;
};

// Feeds in_piece bytes and takes out_piece bytes at a time; standing still three times with
// the input ended is a hang, reported as kOk.
inline Decoded DecodeInPieces(codecs::LegacyZipDecoder& d, const std::vector<uint8_t>& in, size_t in_piece,
                              size_t out_piece) {
  Decoded r;
  codecs::LegacyIo io;
  size_t fed = 0;
  std::vector<uint8_t> out(out_piece);
  for (int idle = 0; idle < 3;) {
    if (io.avail_in == 0 && !io.input_ended) {
      io.next_in = in.data() + fed;
      io.avail_in = std::min(in_piece, in.size() - fed);
      fed += io.avail_in;
      io.input_ended = fed == in.size();
    }
    io.next_out = out.data();
    io.avail_out = out.size();
    const size_t in_before = io.avail_in;
    r.status = d.Decode(io);
    r.out.append(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(out.size() - io.avail_out));
    if (r.status != codecs::LegacyStatus::kOk) return r;
    idle = io.avail_out != out.size() || io.avail_in != in_before ? 0 : idle + 1;
  }
  return r;
}

}  // namespace orvix::testing
