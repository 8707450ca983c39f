// The writer run: preparation, the writable-archive check, the temporary archive, the old
// directory, then (writer_scan.cpp) scan and match and (writer_actions.cpp) the item actions,
// and finally the commit and the move queue.
#include <new>
#include <set>

#include "engine/core/comp_base.h"
#include "engine/core/file_source.h"
#include "engine/core/messages.h"
#include "engine/core/select_names.h"
#include "engine/core/stored_name.h"
#include "engine/core/temp_stream.h"
#include "engine/core/writer_run_context.h"
#include "platform/file.h"
#include "platform/file_mode.h"
#include "platform/temp_files.h"

namespace orvix {

void TCompBase::CheckCancel() const {
  if (Cancel()) throw ECancelled();
}

void TCompBase::RefuseDamagedArchive() {
  throw E_RAISE(kMsgHeaderNotFound, std::string(MessageText(kMsgHeaderNotFound)) + " (repair the archive first)");
}

// An existing archive must be writable. On Linux "read-only" means the owner may not write;
// hidden means nothing here (a dot-named archive is an ordinary file). A folder is never an
// archive we can replace.
bool TCompBase::CheckWritable(bool& exists) {
  auto info = platform::StatPath(ArchiveFile());
  exists = info.has_value();
  if (!exists) return true;
  if (Cancel() || OverwriteMode() != omOverwrite) return false;
  if (info->is_directory) {
    ReportError(ArchiveFile(), "Is a directory", kMsgErrorOpeningFile);
    return false;
  }
  if (!(info->mode & 0200)) {
    if (!OnNonWriteableArchive) {
      ReportError(ArchiveFile(), "OnNonWriteableArchive", kMsgRequiredEventNotAssigned);
      return false;
    }
    bool write = false;
    OnNonWriteableArchive(*this, ArchiveFile(), write);
    if (!write) return false;
    if (!platform::AddOwnerWrite(ArchiveFile())) {
      ReportError(ArchiveFile(), "", kMsgNotAccessible);
      return false;
    }
  }
  return true;
}

int TCompBase::Compress() {
  compressed_ = dropped_ = failed_ = kept_sources_ = 0;
  changed_ = false;
  newest_dos_date_ = 0;
  if (ArchiveFile().empty()) {
    ReportError("", "ArchiveFile", kMsgRequiredPropertyNotAssigned);
    return 0;
  }
  if (!QueryArchiveDrive(Switch() != swRead)) return 0;

  if (Switch() == swRead) {
    platform::File file = platform::File::OpenRead(ArchiveFile());
    if (!file.IsOpen()) {
      ReportError(ArchiveFile(), "", kMsgErrorOpeningFile);
      return 0;
    }
    if (!OnRead) {
      ReportError(ArchiveFile(), "OnRead", kMsgRequiredEventNotAssigned);
      return 0;
    }
    FileSource source(file);
    try {
      Run([&] { ListArchive(source); });
    } catch (const EEngineError& e) {
      ReportError(ArchiveFile(), "", e.Code());
    }
    return 0;
  }

  if (FileSpec().empty() && (Switch() != swDelete || select_names_.empty())) return 0;
  explorer_dir_.clear();
  if (Switch() != swDelete) {
    if (StoredDirNames() == sdExplorer_Auto) {
      std::vector<std::string> absolute;
      for (const auto& f : FileSpec()) absolute.push_back(platform::AbsolutePath(f));
      explorer_dir_ = CommonFolder(absolute);
    } else if (StoredDirNames() == sdExplorer_UserDefineDefaultDir) {
      if (default_dir_.empty()) {
        ReportError(ArchiveFile(), "DefaultDir", kMsgRequiredPropertyNotAssigned);
        return 0;
      }
      explorer_dir_ = platform::AbsolutePath(default_dir_);
      if (explorer_dir_.back() != '/') explorer_dir_.push_back('/');
    }
  }

  bool exists = false;
  if (!platform::StatPath(ArchiveFile()) && Switch() == swDelete) {
    ReportError(ArchiveFile(), "", kMsgNothingToDoDelete);
    return 0;
  }
  if (!CheckWritable(exists)) return 0;

  RunContext run;
  run.archive_exists = exists && !(replace_existing_ && Switch() != swDelete);
  bool finished = false;
  try {
    finished = Run([&] { RunBody(run); });
  } catch (const std::bad_alloc&) {
    ReportError(ArchiveFile(), "out of memory", kMsgErrorUpdatingArchive);
  } catch (const EEngineError& e) {
    ReportError(ArchiveFile(), e.what() == MessageText(e.Code()) ? std::string() : e.what(), e.Code());
  }
  EndItems();
  if (!finished) {
    compressed_ = dropped_ = 0;
    return 0;
  }
  return Switch() == swDelete ? dropped_ : compressed_;
}

void TCompBase::RunBody(RunContext& run) {
  const std::string target = ArchiveFile();
  if (CompressionMethod() == cmInMemory) {
    run.temp = std::make_unique<TTempMemStream>(target, TempDir());
  } else {
    run.temp = std::make_unique<TTempFileStream>(target, TempDir());
  }
  // The temporary archive is never a source of its own run (it has a name only where the
  // file system keeps no unnamed files).
  if (auto* file_temp = dynamic_cast<TTempFileStream*>(run.temp.get()); file_temp && !file_temp->TempFileName().empty()) {
    if (auto info = platform::StatPath(file_temp->TempFileName())) run.excluded.insert({info->dev, info->ino});
  }

  // The target is never a source of its own run, also when it is being replaced.
  if (auto info = platform::StatPath(target)) run.excluded.insert({info->dev, info->ino});

  if (run.archive_exists) {
    // Detection's findings (for ZIP the end record and the preamble) come with the archive.
    DetectArcType(target);
    const TArcType detected = ArcType();
    SetArcType(own_type_);
    run.old_file = platform::File::OpenRead(target);
    if (!run.old_file.IsOpen()) throw EFOpenError(kMsgErrorOpeningFile);
    run.old = std::make_unique<FileSource>(run.old_file);
    if (run.old->Size() > 0) {
      if (!CanUpdate(detected)) throw E_RAISE(kMsgInvalidArchiveType);
      const int64_t start = LocateFirstEntry(*run.old);
      SetOffsetStart(start);
      CopyPreamble(run, start);
      const bool exact = Switch() == swDelete && !select_names_.empty();
      std::unique_ptr<TEntrySelector> drop;
      if (Switch() == swDelete && !exact) {
        drop = std::make_unique<TEntrySelector>(FileSpec(), std::vector<std::string>{}, RecurseDirs());
      }
      ReadOldDirectory(*run.old, run.list, drop.get());
      if (exact) {
        // Entries picked by name: exactly these, never what their names would match as masks.
        const TSelectNames picked(select_names_);
        for (auto& item : run.list.Items())
          if (picked.Contains(item.name)) item.state = isDrop;
      }
      for (const auto& item : run.list.Items())
        if (item.state == isDrop) ++run.delete_total;
    }
  }

  if (Switch() != swDelete) ScanAndMatch(run);
  CheckCancel();

  if (!changed_ && Switch() != swDelete) {
    ReportError(target, "", kMsgNothingToDo);
    return;
  }
  RunItemActions(run);
  CheckCancel();
  if (compressed_ == 0 && dropped_ == 0) return;  // nothing changed: the archive stays

  WriteDirectory(run.list, *run.temp);
  run.old.reset();
  run.old_file.Close();
  TCommitEvents events;
  events.on_move_begin = [this](const std::string& archive, const std::string& temp_name) {
    if (OnTmpFileMoveBegin) OnTmpFileMoveBegin(*this, archive, temp_name);
  };
  events.on_move_end = [this] {
    if (OnTmpFileMoveEnd) OnTmpFileMoveEnd(*this);
  };
  run.temp->Commit(events);
  if (Switch() != swDelete && OnRead) ReportWritten(run.list);
  if (Switch() == swMove) ProcessMoveQueue(run);
}

void TCompBase::CopyPreamble(RunContext& run, int64_t length) {
  std::vector<uint8_t> chunk(static_cast<std::size_t>(TStream32::kCopyChunk));
  int64_t done = 0;
  while (done < length) {
    const auto want = static_cast<std::size_t>(std::min<int64_t>(length - done, TStream32::kCopyChunk));
    if (run.old->ReadAt(done, chunk.data(), want) != static_cast<int64_t>(want))
      throw EReadError(kMsgUnexpectedEndOfFile);
    run.temp->WriteBuffer(chunk.data(), static_cast<int64_t>(want));
    done += static_cast<int64_t>(want);
  }
}

}  // namespace orvix
