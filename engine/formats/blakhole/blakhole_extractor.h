// TUnBh: the BlakHole body of the extractor run. It walks the local headers from the first one
// (after a self-extractor's stub), describes each selected entry to the run and hands over its
// data; a header that does not check out ends the walk, after the entries before it.
#pragma once

#include <memory>

#include "engine/core/extractor_base.h"

namespace orvix::blakhole {

class TUnBh : public TUnBase {
 public:
  explicit TUnBh(const TFormatTable& formats) : TUnBase(formats) {}

 protected:
  void ExtractBody() override;
};

// The BlakHole rows' extractor factory.
std::unique_ptr<TZipCommon> MakeBlakHoleExtractor(const TFormatTable& formats);

}  // namespace orvix::blakhole
