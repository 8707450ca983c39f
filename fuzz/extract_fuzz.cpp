// The whole extraction over arbitrary bytes, as `orvix-cli x` runs it: detection, the header
// walk, each entry's data through its decoder, the output below a private folder. Whatever
// the input, nothing may appear beside that folder.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/class_tree.h"
#include "engine/formats/format_list.h"
#include "platform/folders.h"
#include "platform/memory_file.h"
#include "platform/temp_files.h"

namespace {

// The private folder the runs extract below, removed when the program ends.
struct FuzzFolder {
  std::string path = orvix::platform::MakeTempDir("orvix-extract-fuzz");
  ~FuzzFolder() {
    if (!path.empty()) orvix::platform::RemoveTree(path);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace orvix;
  static platform::MemoryFile file;
  static const FuzzFolder folder;
  const std::string& parent = folder.path;
  if (parent.empty() || !file.Assign({data, size})) __builtin_trap();
  const std::string out = parent + "/out";

  TZezAV detector(AllFormats());
  DetectorServices services = DefaultDetectorServices();
  // The drive of a fuzz input means nothing; answer as a fixed disk would.
  services.query_drive = [](const std::string&) { return std::optional<DriveFacts>(DriveFacts{}); };
  detector.SetDetectorServices(services);
  detector.SetArchiveFile(file.Path());
  const TFormatRow* family = AllFormats().Family(detector.ArcType());
  if (!family || !family->make_extractor) return 0;
  std::unique_ptr<TZipCommon> component = family->make_extractor(AllFormats());
  auto* extractor = dynamic_cast<TUnBase*>(component.get());
  if (!extractor) __builtin_trap();
  extractor->SetDetectorServices(services);
  extractor->UseDetectedArchive(detector);
  extractor->SetExtractDir(out);
  extractor->SetCreateStoredDirs(true);
  extractor->FileSpec() = {"*"};
  extractor->Passwords() = {"password"};
  extractor->OnError = [](TComponent&, const std::string&, const std::string&, const std::string&, int) {};
  extractor->OnCorruptZipHeader = [](TComponent&, THeaderTypeState, bool& cancel) { cancel = false; };
  extractor->OnGetZipLastDisk = [](TComponent&, bool& cancel) { cancel = true; };
  extractor->OnNextVolume = [](TComponent&, std::string&, const std::string&, bool, bool& cancel) { cancel = true; };
  // Entries may claim gigabytes (the corpus holds 4.4 GiB of zeros in 24 KiB): a run stops
  // after 64 MiB of output.
  extractor->OnProgress = [extractor](TComponent&, uint8_t, uint8_t) {
    if (extractor->Counters().run_bytes_done > (int64_t{64} << 20)) extractor->SetCancel(true);
  };
  extractor->OnNestedTarFile = [](TComponent&, const std::string&, bool& untar) { untar = true; };
  extractor->Extract();

  const std::optional<std::vector<std::string>> beside = platform::ListFolder(parent);
  if (!beside || beside->size() > 1 || (beside->size() == 1 && (*beside)[0] != "out")) __builtin_trap();
  if (!platform::RemoveTree(out)) __builtin_trap();
  return 0;
}
