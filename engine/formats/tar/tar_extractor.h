// TUnTar: the TAR family's body of the extractor run. It reads the members through the shared
// header reader and describes each to the run: files (sparse ones filled out), folders,
// symbolic links, hard links (a copy of the member they name), with their Unix mode and time.
// TAR stores no checksum, so a member passes when exactly its size could be read; a tar cut
// short ends the run at the member it cuts.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/class_tree.h"
#include "engine/core/random_access.h"

namespace orvix::tar {

class TUnTar : public TUnBase {
 public:
  explicit TUnTar(const TFormatTable& formats);

 protected:
  void ExtractBody() override;

  // A fresh source on the same tar from its first byte, for a hard link whose member lies
  // behind a forward-only source; null when `source` itself can read anywhere.
  using Reopen = std::function<std::unique_ptr<RandomAccessSource>()>;
  // Extracts the members of the tar in source from start. select_all takes every member (the
  // tar inside a compressed file the user chose), otherwise FileSpec selects. A source of
  // unknown size (a decoder's output) adds each member to the run's byte total as it comes.
  // False when the tar ended on damage or early (reported here).
  bool ExtractMembers(const RandomAccessSource& source, int64_t start, bool select_all, const Reopen& reopen);
};

// The TAR row's extractor factory.
std::unique_ptr<TZipCommon> MakeTarExtractor(const TFormatTable& formats);

}  // namespace orvix::tar
