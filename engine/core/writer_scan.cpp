// The writer run's scan and matching: each file found is compared with the list (the old
// entries and the files added so far) and becomes a new item, replaces an entry, or goes
// through the duplicate-name questions.
#include <algorithm>
#include <cstring>

#include "engine/core/comp_base.h"
#include "engine/core/conversions.h"
#include "engine/core/file_scan.h"
#include "engine/core/messages.h"
#include "engine/core/stored_name.h"
#include "engine/core/writer_run_context.h"
#include "platform/dos_time.h"
#include "platform/file_mode.h"
#include "platform/temp_files.h"

namespace orvix {
namespace {

// The attribute bits a file and an entry are compared on.
constexpr uint32_t kComparedAttributes = 0x01 | 0x02 | 0x04 | 0x08 | 0x10 | 0x20 | 0x80;
// A handler that keeps proposing names already taken is asked no more than this.
constexpr int kMaxRenameQuestions = 100;

bool NameMatchesSomeFileSpec(const std::string& name, const std::vector<std::string>& file_spec) {
  for (const auto& entry : file_spec) {
    std::string_view mask = FilePart(entry);
    if (mask.empty() || mask == "*.*" || MatchMask(name, mask)) return true;
  }
  return false;
}

}  // namespace

std::string TCompBase::StoredName(const TWriterItem& item) const {
  return StoredNameOf(StoredDirNames(), item.disk_path, item.base_dir, explorer_dir_);
}

void TCompBase::ScanAndMatch(RunContext& run) {
  TFileScan scan;
  scan.SetFileSpec(FileSpec());
  TFileAttrs attributes = Attributes();
  if (StoreEmptySubDirs()) attributes.Include(fsDirectory);
  scan.SetAttributes(attributes);
  scan.SetAttributesEx(AttributesEx());
  scan.SetRecurseDirs(RecurseDirs());
  scan.SetIncludeHiddenDirs(IncludeHiddenDirs());
  scan.SetUpdateList(StoreEmptySubDirs());
  scan.SetStopFlag(CancelFlag());

  std::unique_ptr<TExcludeMatcher> excluder;
  auto excluded = [&](const std::string& name) { return excluder && excluder->IsExcluded(name); };
  scan.OnRootDirChange = [&](const std::string& root) {
    run.base_dir = root.empty() || root.back() != '/' ? root + "/" : root;
    // Exclusions with a folder name that folder in its stored form, which depends on the root.
    excluder = std::make_unique<TExcludeMatcher>(ExcludeSpec(), [&](std::string_view dir) {
      std::string absolute = platform::AbsolutePath(std::string(dir));
      return StoredNameOf(StoredDirNames(), absolute, run.base_dir, explorer_dir_) + "/";
    });
  };
  scan.OnScanFile = [&](const std::string& name, int64_t count, int64_t size) {
    if (OnFileScanStatus) OnFileScanStatus(*this, name, static_cast<int>(count), size);
  };
  scan.OnRecurseDir = [&](const std::string& dir) {
    if (OnRecurseDir) OnRecurseDir(*this, dir);
  };
  scan.OnFoundEntry = [&](const TFileObject& file) {
    TWriterItem item;
    item.disk_path = file.Path();
    item.base_dir = run.base_dir;
    item.name = StoredName(item);
    if (excluded(item.name)) return;
    item.is_directory = (file.attributes & kDosDirectory) != 0;
    // Folders are reported whatever the masks say; only those a mask names are stored.
    if (item.is_directory && !NameMatchesSomeFileSpec(file.name, FileSpec())) return;
    item.dos_date = file.dos_date;
    item.attributes = file.attributes;
    item.size = item.is_directory ? 0 : file.size;
    item.mode = file.mode;
    item.mtime = file.mtime;
    item.dev = file.dev;
    item.ino = file.ino;
    MatchFile(run, std::move(item));
  };
  // A link the walk does not follow (to a folder, or to nothing) is stored as the link itself.
  scan.OnSkip = [&](const std::string& path, TScanSkip reason, int error) {
    if (reason == TScanSkip::kSpecialFile) {
      ReportError(path, "not a regular file", kMsgInvalidFileAttribute);
      return;
    }
    if (reason != TScanSkip::kLinkToFolder && reason != TScanSkip::kBrokenLink) {
      if (reason == TScanSkip::kUnreadableFolder) ReportError(path, std::strerror(error), kMsgNotAccessible);
      return;
    }
    if (!NameMatchesSomeFileSpec(std::string(FilePart(path)), FileSpec())) return;
    auto link = platform::StatPath(path, false);
    auto target = platform::ReadSymlink(path);
    if (!link || !target) return;
    TWriterItem item;
    item.disk_path = path;
    item.base_dir = run.base_dir;
    item.name = StoredName(item);
    if (excluded(item.name)) return;
    item.is_link = true;
    item.link_target = *target;
    item.dos_date = platform::UnixToDosDateTime(link->mtime);
    item.attributes = kDosArchive;
    item.size = static_cast<int64_t>(target->size());
    item.mode = link->mode;
    item.mtime = link->mtime;
    item.dev = link->dev;
    item.ino = link->ino;
    MatchFile(run, std::move(item));
  };
  scan.Scan();
}

void TCompBase::MatchFile(RunContext& run, TWriterItem item) {
  const std::pair<uint64_t, uint64_t> id{item.dev, item.ino};
  if (run.excluded.count(id)) return;
  if (!run.seen_sources.insert(id).second) return;
  if (!item.is_directory) newest_dos_date_ = std::max(newest_dos_date_, item.dos_date);
  if (item.name.empty()) return;

  TWriterList& list = run.list;
  int index = list.Size() == 0 ? -1 : list.Find(item.name);
  if (index < 0 && list.Size() > 0 && FileSpec().size() > 1) {
    std::string_view full = item.disk_path;
    while (!full.empty() && full.front() == '/') full.remove_prefix(1);
    index = list.Find(full);
  }
  if (index < 0) {
    if (Switch() != swRefresh) AddFile(run, std::move(item));
    return;
  }

  TWriterItem& old = list[static_cast<std::size_t>(index)];
  if (old.state == isDrop) {
    if (Switch() != swRefresh) AddFile(run, std::move(item));
    return;
  }
  if (Switch() == swRefresh) {
    // Freshen replaces an entry only with a newer file, compared at DOS two-second steps; the
    // old entry's header stays with the item until the new one is written.
    if (old.from_archive && old.state == isKeep && item.dos_date > old.dos_date) {
      std::string name = old.name;
      auto data = std::move(old.data);
      int64_t position = old.old_position;
      old = std::move(item);
      old.name = std::move(name);
      old.data = std::move(data);
      old.old_position = position;
      old.from_archive = true;
      old.state = isCompress;
      changed_ = true;
    }
    return;
  }

  const bool different = old.dos_date != item.dos_date || old.size != item.size ||
                         (old.attributes & kComparedAttributes) != (item.attributes & kComparedAttributes);
  if (different && old.state != isCompress) {
    bool replace = false;
    if (OnReplaceFile) {
      OnReplaceFile(*this, old.name, item.disk_path, DosDateTimeToDateTime(old.dos_date),
                    DosDateTimeToDateTime(item.dos_date), old.size, item.size, static_cast<int>(old.attributes),
                    static_cast<int>(item.attributes), replace);
    } else {
      ReportError(ArchiveFile(), "OnReplaceFile", kMsgRequiredEventNotAssigned);
    }
    if (replace) {
      old.state = isDrop;
      item.replaces = index;
      AddFile(run, std::move(item));
      return;
    }
  }
  DuplicateRule(run, index, std::move(item));
}

void TCompBase::AddFile(RunContext& run, TWriterItem item) {
  item.state = isCompress;
  run.list.Add(std::move(item));
  changed_ = true;
}

// Two files for one name: the handler may give the entry already in the list another name,
// and the file then takes the name. Without an answer (or with Rename False) the entry stays
// and the file is not added, so nothing changes.
void TCompBase::DuplicateRule(RunContext& run, int old_index, TWriterItem item) {
  if (!OnRenameDupeFile) {
    ReportError(ArchiveFile(), "OnRenameDupeFile", kMsgRequiredEventNotAssigned);
    return;
  }
  TWriterList& list = run.list;
  const std::string existing = list[static_cast<std::size_t>(old_index)].name;
  std::string proposed;
  bool rename = true;
  for (int asked = 0; asked < kMaxRenameQuestions; ++asked) {
    proposed = existing;
    rename = true;
    OnRenameDupeFile(*this, existing, proposed, rename);
    std::replace(proposed.begin(), proposed.end(), '\\', '/');
    if (!rename || proposed == existing || proposed.empty() || list.Find(proposed) < 0) break;
    if (asked + 1 == kMaxRenameQuestions) rename = false;
  }
  if (!rename || proposed == existing || proposed.empty()) return;
  TWriterItem& old = list[static_cast<std::size_t>(old_index)];
  if (old.state == isKeep) old.state = isRename;
  list.Rename(static_cast<std::size_t>(old_index), proposed);
  AddFile(run, std::move(item));
}

}  // namespace orvix
