// Which writer a new archive gets from its name. The match is exact and ignores case, and the
// compound endings come first: "x.tar.gz" and "x.tgz" are a tar sent through gzip, "x.gz" is
// one file in gzip. A name that ends in none of the writable types' endings gets no writer.
#pragma once

#include <string>

#include "engine/core/arc_type.h"

namespace orvix::app {

struct TNewArchiveWriter {
  TArcType type = atNA;      // atNA: the name names no type the program writes
  bool gzipped_tar = false;  // a tar archive written through gzip
};

TNewArchiveWriter WriterForExtension(const std::string& archive);

// The name has an extension (a "." after its last "/", not as its first character).
bool HasExtension(const std::string& archive);

}  // namespace orvix::app
