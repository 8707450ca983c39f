// TUnGZip: the body of the extractor run for single-file compressors: gzip (every member,
// each checked) and compress (.Z). Its one entry is named by CompressedEntryName. When that
// name ends in ".tar" and the data begin with a tar header, OnNestedTarFile may have the tar's
// members extracted instead: they are read straight from the decoder (nothing is written in
// between) with their stored folders, all of them when the entry itself was selected, else
// those FileSpec selects.
#pragma once

#include <memory>

#include "engine/formats/tar/tar_extractor.h"

namespace orvix::gzip {

class TUnGZip : public tar::TUnTar {
 public:
  explicit TUnGZip(const TFormatTable& formats);

 protected:
  void ExtractBody() override;
};

// The GZIP row's extractor factory.
std::unique_ptr<TZipCommon> MakeGZipExtractor(const TFormatTable& formats);

}  // namespace orvix::gzip
