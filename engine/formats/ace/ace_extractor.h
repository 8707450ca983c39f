// TUnACE: the ACE family's body of the extractor run. Our own walk finds the entries; stored
// entries are read from where their headers put them. Entries packed by ACE's LZ77 or its
// blocked modes, encrypted entries and entries split over volumes are not decoded here and are
// reported as unsupported (25326) before anything is asked.
#pragma once

#include <memory>

#include "engine/core/class_tree.h"

namespace orvix::ace {

class TUnACE : public TUnBase {
 public:
  explicit TUnACE(const TFormatTable& formats);

 protected:
  void ExtractBody() override;
};

std::unique_ptr<TZipCommon> MakeAceExtractor(const TFormatTable& formats);

}  // namespace orvix::ace
