// TUnLha: the LHA/LZH body of the extractor run. It walks the headers (levels 0 to 3), describes
// each selected entry to the run and hands over its data decoded by the entry's method.
// Directories are created by the run (only with CreateStoredDirs); symbolic links, which Unix
// archivers store as directory entries named "link|target", become links when their target
// stays inside the folder.
#pragma once

#include <memory>

#include "engine/core/extractor_base.h"

namespace orvix::lha {

class TUnLha : public TUnBase {
 public:
  explicit TUnLha(const TFormatTable& formats) : TUnBase(formats) {}

 protected:
  void ExtractBody() override;
};

// The LHA rows' extractor factory.
std::unique_ptr<TZipCommon> MakeLhaExtractor(const TFormatTable& formats);

}  // namespace orvix::lha
