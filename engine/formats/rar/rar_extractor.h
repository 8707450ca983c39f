// TUnRar: the RAR family's body of the extractor run. Our own walk finds the entries, the
// volume chain and what is encrypted; libarchive, opened over the whole chain, decodes the data;
// its headers are matched to the walk's entries in order and by name.
#pragma once

#include <memory>

#include "engine/core/class_tree.h"

namespace orvix::rar {

class TUnRar : public TUnBase {
 public:
  explicit TUnRar(const TFormatTable& formats);

 protected:
  void ExtractBody() override;
};

// The RAR row's extractor factory.
std::unique_ptr<TZipCommon> MakeRarExtractor(const TFormatTable& formats);

}  // namespace orvix::rar
