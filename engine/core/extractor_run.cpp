// The extractor run: what happens before and after a format's body, the counters, and the
// links and folder times that are settled once every file is in place.
#include <cerrno>

#include "engine/core/errors.h"
#include "engine/core/extract_names.h"
#include "engine/core/extractor_base.h"
#include "engine/core/memory_stream32.h"
#include "engine/core/messages.h"
#include "platform/file.h"
#include "platform/temp_files.h"

namespace orvix {
namespace {

// The folder part of a path, with its trailing "/"; "" when it has none.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

TUnBase::TUnBase(const TFormatTable& formats) : TZipCommon(formats) {
  SetRecurseDirs(true);
  SetRestoreFileAttr(true);
}

TUnBase::~TUnBase() = default;

void TUnBase::ExtractBody() {
  ReportError(ArchiveFile(), "", kMsgInvalidArchiveType);
}

int TUnBase::Extract() { return ExtractTo(eoDisk); }

void TUnBase::ResetRun() {
  SetVolumeNumber(0);
  password_failed_ = false;
  disk_path_.clear();
  done_ = failed_ = skipped_ = 0;
  newest_dos_date_ = 0;
  links_.clear();
  folder_times_.clear();
  if (CpuType() == cpt80486) SetCpuType(cptAuto);
  ExcludeSpec().clear();
}

int TUnBase::ExtractTo(TExtractOutput output) {
  output_ = output;
  ResetRun();
  const std::string archive = ArchiveFile();
  if (archive.empty()) {
    ReportError(archive, "", kMsgFileNotFound);
    return 0;
  }
  if (Formats().Type(ArcType()).removable_volumes && !QueryArchiveDrive(false)) return 0;
  try {
    Run([&] { RunBody(); });
  } catch (const std::exception&) {
    // Reported where it was raised; the run ends with what it has done.
  }
  folder_ = platform::ExtractFolder();
  selector_.reset();
  exact_ = TSelectNames();
  if (ArchiveFile() != archive) AssignArchiveFile(archive);
  return Counters().processed;
}

void TUnBase::RunBody() {
  const std::optional<platform::FileInfo> info = platform::StatPath(ArchiveFile());
  if (!info || !info->is_regular) RaiseError<EFOpenError>(ArchiveFile(), kMsgErrorOpeningFile);
  // What detection found is reused unless another program rewrote the file since.
  if (info->size != ArchiveSize()) DetectArcType();
  SetPassword("");
  if (!Formats().Type(ArcType()).ascii_translation) SetAsciiTranslation(false);
  selector_.emplace(FileSpec(), ExcludeSpec(), RecurseDirs());
  exact_ = TSelectNames(select_names_);

  if (output_ == eoDisk) {
    std::string root = ExtractDir().empty() ? FolderOf(ArchiveFile()) : ExtractDir();
    if (root.empty()) root = platform::CurrentDir();
    root = platform::AbsolutePath(root);
    if (root.empty() || root.back() != '/') root += '/';
    extract_root_ = root;
    folder_ = platform::ExtractFolder::Open(root, true);
    if (!folder_.IsOpen()) RaiseError<EFOpenError>(root, kMsgErrorOpeningFile, "0", std::strerror(errno));
  } else if (output_ == eoOwnStream) {
    own_stream_ = std::make_unique<TMemoryStream32>();
  } else if (output_ == eoCallerStream && !caller_stream_) {
    RaiseError<E_RAISE>(ArchiveFile(), kMsgStreamReadWriteError);
  }

  try {
    ExtractBody();
  } catch (...) {
    // Links wait for every file; those the run got to are still made when it stops early.
    FinishLinksAndFolders();
    throw;
  }
  FinishLinksAndFolders();
}

bool TUnBase::Selected(const std::string& name) {
  if (!select_names_.empty()) return exact_.Contains(name);
  return selector_ && selector_->Select(name);
}

void TUnBase::NoteEntryDate(uint32_t dos_date_time) {
  if (dos_date_time > newest_dos_date_) newest_dos_date_ = dos_date_time;
}

void TUnBase::SkipEntry(int64_t bytes) {
  Counters().run_bytes_total -= bytes;
  DoProgress(0);
}

void TUnBase::FailEntry(const std::string& name, int code, const std::string& extended) {
  ReportError(name, extended, code);
  ++failed_;
}

// Links come last, so no entry is written through one, and only those whose target stays
// inside the folder were kept. Folder times come after every file of the folder is in.
void TUnBase::FinishLinksAndFolders() {
  for (const PendingLink& link : links_) {
    if (folder_.MakeSymlink(link.rel, link.target)) {
      ++done_;
    } else {
      ReportError(extract_root_ + link.rel, std::strerror(errno), kMsgWriteError);
      ++failed_;
    }
  }
  links_.clear();
  for (auto it = folder_times_.rbegin(); it != folder_times_.rend(); ++it) folder_.SetFolderTime(it->rel, it->mtime);
  folder_times_.clear();
}

}  // namespace orvix
