#include "engine/zip/tests/zip_extractor_support.h"

namespace orvix::zip::testing {

const TFormatTable& ZipOnlyTable() {
  static const TFormatTable table({&kZipFormat});
  return table;
}

ExtractRun RunExtract(const std::string& archive, const std::string& dir, const std::function<void(TUnZip&)>& setup) {
  ExtractRun run;
  TUnZip unzip(ZipOnlyTable());
  unzip.SetArchiveFile(archive);
  unzip.SetExtractDir(dir);
  unzip.SetCreateStoredDirs(true);
  unzip.FileSpec() = {"*"};
  unzip.OnError = [&](TComponent&, const std::string& file, const std::string&, const std::string&, int code) {
    run.reports.push_back({file, code});
  };
  unzip.OnEnd = [&](TComponent&, const std::string& file, bool pass) { run.ends.emplace_back(file, pass); };
  if (setup) setup(unzip);
  run.processed = unzip.Extract();
  run.done = unzip.DoneCount();
  run.failed = unzip.FailedCount();
  run.skipped = unzip.SkippedCount();
  return run;
}

}  // namespace orvix::zip::testing
