// One entry of an extractor run, from the begin step to OnEnd. The order matters: nothing is
// asked for an entry that cannot be extracted, nothing is created before the password passed,
// and nothing that was on the disk is replaced before the new bytes passed their CRC.
#include <cerrno>
#include <cstring>
#include <ctime>

#include "engine/core/errors.h"
#include "engine/core/extract_names.h"
#include "engine/core/extractor_base.h"
#include "engine/core/messages.h"
#include "engine/core/stream32.h"
#include <vector>
#include "platform/dos_time.h"
#include "platform/file_handle.h"

namespace orvix {
namespace {

// What one Read asks of the data: large, so that a decoder's own copy of its window stays a
// small share of the bytes it hands out.
constexpr int64_t kChunk = 256 * 1024;
// A link's target is a path; anything longer is not one.
constexpr int64_t kLongestLinkTarget = 4096;

bool FullDisk(int error) {
  return error == ENOSPC || error == EDQUOT;
}

}  // namespace

TItemResult TUnBase::ExtractItem(const TExtractItem& item, TItemData& data) {
  Counters().entry_name = item.name;
  Counters().output_path.clear();
  entry_size_ = item.unpacked_size;
  entry_date_ = item.unix_mtime ? *item.unix_mtime : platform::DosDateTimeToUnix(item.dos_date_time);
  const int64_t size = item.unpacked_size > 0 ? item.unpacked_size : 0;

  // Entries we cannot decode, and devices, FIFOs and sockets, are left out before anything
  // is asked or created.
  if (item.unsupported != 0) {
    FailEntry(item.name, item.unsupported);
    SkipEntry(size);
    return TItemResult::kFailed;
  }
  if (item.kind == TItemKind::kSpecial) {
    ReportError(item.name, "", kMsgUnknownFileType);
    ++skipped_;
    SkipEntry(size);
    return TItemResult::kSkipped;
  }

  if (item.kind == TItemKind::kDirectory && NamesTheFolderItself(item.name)) return TItemResult::kDone;
  std::string rel;
  if (output_ == eoDisk) {
    std::optional<std::string> safe = RelativeOutputPath(item);
    if (!safe) {
      ReportError(item.name, "", kMsgInvalidFileName);
      ++skipped_;
      SkipEntry(size);
      return TItemResult::kSkipped;
    }
    rel = std::move(*safe);
    Counters().output_path = extract_root_ + rel;
  }

  if (item.kind == TItemKind::kDirectory) {
    if (output_ == eoDisk && CreateStoredDirs() && UseStoredDirs()) {
      if (!folder_.MakeFolders(rel)) {
        FailEntry(Counters().output_path, kMsgWriteError, std::strerror(errno));
        return TItemResult::kFailed;
      }
      folder_times_.push_back({rel, EntryMtime(item)});
    }
    return TItemResult::kDone;
  }

  if (!BeginEntry(item, rel)) {
    ++skipped_;
    SkipEntry(size);
    return TItemResult::kSkipped;
  }
  const std::string shown = output_ == eoDisk ? Counters().output_path : item.name;

  if (item.encrypted) {
    if (password_failed_) {
      // One refused password stands for the run: no prompt for every further entry.
      --Counters().processed;
      SkipEntry(size);
      ReportError(item.name, "", kMsgInvalidPassword);
      EndEntry(shown, false, false);
      ++failed_;
      return TItemResult::kFailed;
    }
    if (!CheckPassword(item, data)) {
      password_failed_ = true;
      SkipEntry(size);
      EndEntry(shown, false, false);
      ++failed_;
      return TItemResult::kFailed;
    }
  }

  if (!data.Start()) {
    FailEntry(item.name, data.ErrorCode());
    SkipEntry(size);
    EndEntry(shown, false, false);
    return TItemResult::kFailed;
  }

  platform::PendingOutput file;
  std::string link_target;
  const bool link = output_ == eoDisk && item.kind == TItemKind::kSymlink;
  if (output_ == eoDisk && !link && !folder_.CreateOutput(rel, file)) {
    const int error = errno;
    if (FullDisk(error)) StopForFullDisk(shown, error);
    FailEntry(shown, kMsgErrorOpeningFile, std::strerror(error));
    SkipEntry(size);
    EndEntry(shown, false, false);
    return TItemResult::kFailed;
  }
  if (output_ == eoCallerStream || output_ == eoOwnStream) {
    TStream32& stream = output_ == eoOwnStream ? *own_stream_ : *caller_stream_;
    if (OnStreamEntry) OnStreamEntry({item.name, item.unpacked_size, stream.GetPosition()});
  }

  BeginEntryProgress(size);
  TCrcAccumulator crc(item.crc_kind);
  // A sum the data keeps of its own bytes stands for the run's: each byte is summed once.
  const TCrcAccumulator* kept = item.crc_kind == TCrcKind::Crc32 ? data.RunningCrc32() : nullptr;
  const bool data_ok =
      CopyData(item, data, file.IsOpen() ? &file : nullptr, link ? &link_target : nullptr,
               kept || !item.crc_known ? nullptr : &crc);
  if (Cancel()) {
    file.Abandon();
    EndEntry(shown, false, false);
    ++failed_;
    throw ECancelled();
  }
  const bool crc_ok = data_ok && (!item.crc_known || (kept ? *kept : crc).Matches(item.crc));
  if (!crc_ok) {
    file.Abandon();
    EndEntry(shown, false, data_ok);
    ++failed_;
    return TItemResult::kFailed;
  }
  if (link) {
    if (!LinkTargetStaysInside(rel, link_target)) {
      ReportError(item.name, link_target, kMsgInvalidFileName);
      ++skipped_;
      return TItemResult::kSkipped;
    }
    links_.push_back({rel, std::move(link_target), item.name});
    EndEntry(shown, true, false);
    return TItemResult::kDone;  // counted once it is made
  }
  if (file.IsOpen() && !file.Commit(EntryMode(item), EntryMtime(item))) {
    const int error = errno;
    if (FullDisk(error)) StopForFullDisk(shown, error);
    ReportError(shown, std::strerror(error), kMsgErrorClosingFile);
    EndEntry(shown, false, false);
    ++failed_;
    return TItemResult::kFailed;
  }
  EndEntry(shown, true, false);
  ++done_;
  return TItemResult::kDone;
}

bool TUnBase::CopyData(const TExtractItem& item, TItemData& data, platform::PendingOutput* file,
                       std::string* link_target, TCrcAccumulator* crc) {
  std::vector<unsigned char> buffer(kChunk);
  TStream32* stream = output_ == eoOwnStream      ? own_stream_.get()
                      : output_ == eoCallerStream ? caller_stream_
                                                  : nullptr;
  int64_t total = 0;
  while (!Cancel()) {
    const int64_t n = data.Read(buffer.data(), kChunk);
    if (n < 0) {
      ReportError(item.name, "", data.ErrorCode() ? data.ErrorCode() : kMsgDecompressionError);
      return false;
    }
    if (n == 0) return true;
    total += n;
    // A header that lies about the size (a bomb that claims a small file) stops at the size
    // it claimed, not when the disk is full.
    if (item.unpacked_size >= 0 && total > item.unpacked_size) {
      ReportError(item.name, "more data than the header records", kMsgDecompressionError);
      return false;
    }
    if (crc) crc->Update(buffer.data(), static_cast<std::size_t>(n));
    if (file && !file->Write(buffer.data(), static_cast<std::size_t>(n))) {
      const int error = errno;
      if (FullDisk(error)) StopForFullDisk(Counters().output_path, error);
      ReportError(Counters().output_path, std::strerror(error), kMsgWriteError);
      return false;
    }
    if (link_target) {
      if (total > kLongestLinkTarget) {
        ReportError(item.name, "link target too long", kMsgInvalidFileName);
        return false;
      }
      link_target->append(reinterpret_cast<const char*>(buffer.data()), static_cast<std::size_t>(n));
    }
    if (stream) stream->WriteBuffer(buffer.data(), n);
    DoProgress(n);
  }
  return false;
}

void TUnBase::EndEntry(const std::string& shown, bool passed, bool crc_mismatch) {
  if (OnEnd) {
    OnEnd(*this, shown, passed);
  } else if (crc_mismatch) {
    ReportError(shown, "", kMsgCrcFailed);
  }
}

[[noreturn]] void TUnBase::StopForFullDisk(const std::string& path, int error) {
  ++failed_;
  RaiseError<EWriteError>(path, kMsgDiskFull, "0", std::strerror(error));
}

int64_t TUnBase::EntryMtime(const TExtractItem& item) const {
  switch (DateAttribute()) {
    case daSysDate:
      return static_cast<int64_t>(std::time(nullptr));
    case daMaxFileDate:
      return platform::DosDateTimeToUnix(newest_dos_date_ ? newest_dos_date_ : item.dos_date_time);
    case daFileDate:
      break;
  }
  if (item.unix_mtime) return *item.unix_mtime;
  return platform::DosDateTimeToUnix(item.dos_date_time);
}

// Unix modes as stored, without set-id bits; a DOS read-only attribute takes the write
// permissions away; otherwise a new file's usual mode.
std::optional<uint32_t> TUnBase::EntryMode(const TExtractItem& item) const {
  if (!RestoreFileAttr()) return std::nullopt;
  if (item.unix_mode) return *item.unix_mode & 0777;
  if (item.dos_attributes & 0x01) return platform::NewFileMode() & ~0222u;
  return std::nullopt;
}

}  // namespace orvix
