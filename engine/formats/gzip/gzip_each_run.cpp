// TGZip::CompressEach: every input into a gzip file of its own. Each output is one run of the
// writers' common run (temporary file in the output's folder, flushed, renamed into place, the
// move queue checked against the committed file), so a failure at any point leaves the
// existing output and the source as they were.
#include <algorithm>
#include <filesystem>
#include <vector>

#include "engine/core/conversions.h"
#include "engine/core/file_scan.h"
#include "engine/core/messages.h"
#include "engine/formats/gzip/gzip_writer.h"
#include "platform/file.h"
#include "platform/file_time.h"
#include "platform/temp_files.h"

namespace orvix::gzip {
namespace {

// The settings a single-output run changes, put back when CompressEach ends.
struct SavedSettings {
  std::string archive;
  std::vector<std::string> masks;
  bool recurse;
  TStoredDirNames stored;
  std::string temp_dir;
  TOverwriteMode overwrite;
};

}  // namespace

std::string TGZip::EachOutputFolder() const {
  std::string chosen = output_dir_;
  if (chosen.empty() && !ArchiveFile().empty()) {
    const std::size_t slash = ArchiveFile().rfind('/');
    chosen = slash == std::string::npos ? platform::CurrentDir()
                                        : ArchiveFile().substr(0, std::max<std::size_t>(slash, 1));
  }
  const std::string absolute = platform::AbsolutePath(chosen.empty() ? platform::CurrentDir() : chosen);
  // "dir/." and "dir/" as the plain folder name, so that outputs and inputs compare as paths.
  std::string dir = std::filesystem::path(absolute).lexically_normal().string();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

bool TGZip::CompressOneOutput(const std::string& input, const std::string& output,
                              const std::string& folder) {
  replacing_ = platform::StatPath(output).has_value();
  SetArchiveFile(output);
  SetFileSpec({input});
  SetRecurseDirs(false);
  SetStoredDirNames(sdNone);
  // The temporary file sits in the output's own folder, so the commit is a rename there.
  SetTempDir(folder);
  SetOverwriteMode(omOverwrite);
  // Taken first: a moved input is gone once the output is in place.
  const std::optional<platform::FileInfo> source = platform::StatPath(input);
  const bool written = Compress() > 0;
  replacing_ = false;
  // The output carries its input's date, as gzip's does; a date that cannot be set is no reason
  // to call a complete output failed.
  if (written && source) platform::SetModificationTime(output, source->mtime);
  each_kept_ += KeptSourceCount();
  return written;
}

int TGZip::CompressEach() {
  each_failed_ = each_kept_ = 0;
  if (Switch() == swRead) return 0;
  if (Switch() != swAdd && Switch() != swMove) {
    ReportError(ArchiveFile(), "", kMsgInvalidArchiveType);
    return 0;
  }
  if (FileSpec().empty()) return 0;
  const std::string folder = EachOutputFolder();
  const std::optional<platform::FileInfo> folder_info = platform::StatPath(folder);
  if (!folder_info || !folder_info->is_directory) {
    ReportError(folder, folder_info ? "not a folder" : "no such folder", kMsgErrorOpeningFile);
    return 0;
  }

  // Every input first, so that clashes are known before anything is written.
  std::vector<std::string> inputs;
  {
    TFileScan scan;
    scan.SetFileSpec(FileSpec());
    scan.SetAttributesEx(AttributesEx());
    scan.SetRecurseDirs(RecurseDirs());
    scan.SetUpdateList(false);
    scan.SetStopFlag(CancelFlag());
    scan.OnFoundEntry = [&](const TFileObject& found) {
      if (!(found.attributes & kDosDirectory)) inputs.push_back(found.Path());
    };
    scan.Scan();
  }
  if (Cancel()) return 0;

  const SavedSettings saved{ArchiveFile(),    FileSpec(), RecurseDirs(),
                            StoredDirNames(), TempDir(),  OverwriteMode()};
  int written = 0;
  for (const GzipOutputPlan& plan : PlanGzipOutputs(inputs, folder, extension_, DefaultExt())) {
    if (Cancel()) break;
    if (!plan.clash.empty()) {
      ReportError(plan.input, "same output as " + plan.clash + ": " + plan.output, kMsgSameInputOutput);
      ++each_failed_;
      continue;
    }
    if (ConfirmOverwrites() && platform::StatPath(plan.output)) {
      if (!OnFileExists) {
        ReportError(plan.output, "OnFileExists", kMsgRequiredEventNotAssigned);
        break;
      }
      TOverwriteMode mode = omOverwrite;
      const std::optional<platform::FileInfo> info = platform::StatPath(plan.input);
      OnFileExists(*this, plan.output, UnixToDateTime(info ? info->mtime : 0), mode);
      if (mode == omSkip) continue;
    }
    if (CompressOneOutput(plan.input, plan.output, folder)) {
      ++written;
    } else {
      ++each_failed_;
    }
  }
  const bool cancelled = Cancel();
  SetArchiveFile(saved.archive);
  SetCancel(cancelled);
  SetFileSpec(saved.masks);
  SetRecurseDirs(saved.recurse);
  SetStoredDirNames(saved.stored);
  SetTempDir(saved.temp_dir);
  SetOverwriteMode(saved.overwrite);
  return written;
}

}  // namespace orvix::gzip
