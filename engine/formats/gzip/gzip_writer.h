// TGZip: files into gzip files (RFC 1952: the name and time in the header, raw deflate, CRC-32
// and size after), one file per gzip file, each written through the writers' common run so the
// output is built beside its target, flushed and committed whole.
//
// Two ways to run it:
//   Compress()      the file FileSpec names becomes ArchiveFile; a second file is refused
//                   before anything is written, and an existing gzip file is not added to.
//   CompressEach()  every file FileSpec names becomes a gzip file of its own in OutputDir (or
//                   ArchiveFile's folder, or the current one), named by Extension. Inputs that
//                   would share an output, or whose output would be another input, are refused
//                   (25191). An existing output is asked about through OnFileExists when
//                   ConfirmOverwrites is set, and replaced by the commit, never deleted first.
//                   With swMove a source goes only after its output was committed and read back
//                   whole with the right CRC and size.
#pragma once

#include <memory>
#include <string>

#include "engine/core/comp_base.h"
#include "engine/core/events.h"
#include "engine/formats/gzip/gzip_output_names.h"

namespace orvix::gzip {

class TGZip : public TCompBase {
 public:
  explicit TGZip(const TFormatTable& formats);

  TGZipExt Extension() const { return extension_; }
  void SetExtension(TGZipExt rule) { extension_ = rule; }
  const std::string& OutputDir() const { return output_dir_; }
  void SetOutputDir(std::string dir) { output_dir_ = std::move(dir); }

  // The number of gzip files written.
  int CompressEach();
  // After CompressEach: inputs refused or failed, and moved sources that were kept.
  int EachFailedCount() const { return each_failed_; }
  int EachKeptSourceCount() const { return each_kept_; }

  // CompressEach: an output exists; FileDate is the input's date.
  TOnFileExists OnFileExists;

 protected:
  bool CanUpdate(TArcType) const override { return replacing_; }
  // An output being replaced contributes nothing of its own.
  int64_t LocateFirstEntry(const RandomAccessSource&) override { return 0; }
  void ReadOldDirectory(const RandomAccessSource&, TWriterList&, const TEntrySelector*) override {}
  void BeginItems(TWriterList& list) override;
  bool CompressItem(TWriterItem& item, TStream32& out) override;
  // A gzip file has no directory: the member is the whole file.
  void WriteDirectory(TWriterList&, TStream32&) override {}
  void ListArchive(const RandomAccessSource& archive) override;
  std::vector<TWrittenEntry> ReadBack(const RandomAccessSource& archive) override;

 private:
  std::string EachOutputFolder() const;
  // One input into its output through the common run; whether the output was written.
  bool CompressOneOutput(const std::string& input, const std::string& output, const std::string& folder);

  TGZipExt extension_ = exAppendGZ;
  std::string output_dir_;
  bool replacing_ = false;
  int each_failed_ = 0;
  int each_kept_ = 0;
};

std::unique_ptr<TZipCommon> MakeGZipWriter(const TFormatTable& formats);

}  // namespace orvix::gzip
