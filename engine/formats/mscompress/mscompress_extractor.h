// TUnMsCompress: the body of the extractor run for SZDD and KWAJ files, whose one entry
// libmspack decodes.
#pragma once

#include <memory>

#include "engine/core/class_tree.h"

namespace orvix::mscompress {

class TUnMsCompress : public TUnBase {
 public:
  explicit TUnMsCompress(const TFormatTable& formats);

 protected:
  void ExtractBody() override;
};

std::unique_ptr<TZipCommon> MakeMsCompressExtractor(const TFormatTable& formats);

}  // namespace orvix::mscompress
