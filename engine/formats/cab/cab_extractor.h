// TUnCab: the cabinet family's body of the extractor run. libmspack reads the cabinet (found by
// a search inside executables), the set it belongs to is joined through OnNextVolume, and each
// selected file is decoded through our mspack_system into the run.
#pragma once

#include <memory>

#include "engine/core/class_tree.h"

namespace orvix::cab {

class TUnCab : public TUnBase {
 public:
  explicit TUnCab(const TFormatTable& formats);

 protected:
  void ExtractBody() override;
};

// The cabinet row's extractor factory.
std::unique_ptr<TZipCommon> MakeCabExtractor(const TFormatTable& formats);

}  // namespace orvix::cab
