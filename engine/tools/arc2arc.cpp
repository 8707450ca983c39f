#include "engine/tools/arc2arc.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>

#include "engine/core/class_tree.h"
#include "engine/core/messages.h"
#include "engine/core/type_detection.h"
#include "platform/directory_list.h"
#include "platform/file.h"
#include "platform/file_handle.h"
#include "platform/io_loop.h"
#include "platform/file_replace.h"
#include "platform/temp_files.h"

namespace orvix::tools {
namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A private folder that is removed, with everything in it, when the conversion ends.
class PrivateFolder {
 public:
  PrivateFolder() = default;
  explicit PrivateFolder(std::string path) : path_(std::move(path)) {}
  ~PrivateFolder() {
    if (!path_.empty()) platform::RemoveTree(path_);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  PrivateFolder& operator=(PrivateFolder&& other) noexcept {
    std::swap(path_, other.path_);
    return *this;
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::unique_ptr<TCompBase> MakeWriter(const TFormatTable& formats, TArcType type) {
  const TFormatRow* family = formats.Family(type);
  if (!family || !family->make_writer) return nullptr;
  std::unique_ptr<TZipCommon> made = family->make_writer(formats);
  if (!dynamic_cast<TCompBase*>(made.get())) return nullptr;
  return std::unique_ptr<TCompBase>(static_cast<TCompBase*>(made.release()));
}

// The name the archive gets while it is built: its type's own ending, so that no writer adds one
// of its own and detection reads it back as the type it is. An archive gzipped afterwards is named
// after the target, since the gzip member keeps its name (x.tgz and x.tar.gz: x.tar).
std::string BuildName(const TFormatTable& formats, TArcType type, const std::string& folder, const std::string& target,
                      bool gzipped) {
  auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  };
  const TArcTypeRow& row = formats.Type(type);
  std::string ending(row.new_names.substr(0, row.new_names.find(' ')));
  if (ending.empty()) ending = "." + lower(ArcTypeMemberName(type).substr(2));
  std::string stem = "archive";
  if (gzipped) {
    const std::size_t slash = target.rfind('/');
    stem = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string folded = lower(stem);
    std::string_view endings = row.gzipped_names;
    while (!endings.empty()) {
      const std::string_view one = endings.substr(0, endings.find(' '));
      if (folded.size() > one.size() && folded.ends_with(one)) {
        stem.resize(stem.size() - one.size());
        break;
      }
      endings.remove_prefix(std::min(endings.size(), one.size() + 1));
    }
  }
  return folder + "/" + stem + ending;
}

// Whether a new archive of type keeps an archive comment: its family's writer writes one for a
// writable type that carries a comment, and writes it alike for the family's other types (a
// JAR is written as a ZIP is).
bool KeepsArchiveComment(const TFormatTable& formats, TArcType type) {
  const TFormatRow* family = formats.Family(type);
  if (!family || !family->make_writer || !formats.Type(type).Uses(kUseWrite)) return false;
  for (const TArcTypeRow& row : family->types)
    if (row.Uses(kUseComment) && row.Uses(kUseWrite)) return true;
  return false;
}

// Writes a copy of the file at from (followed if it is a link) to the new file to.
bool CopyFile(const std::string& from, const std::string& to) {
  platform::File source = platform::File::OpenRead(from);
  if (!source.IsOpen()) return false;
  const int out = platform::OpenFile(to, platform::FileAccess::CreateReadWrite);
  if (out < 0) return false;
  std::vector<char> buffer(1 << 16);
  bool ok = true;
  for (int64_t at = 0;;) {
    const int64_t n = source.ReadAt(at, buffer.data(), buffer.size());
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    if (platform::WriteFully(out, buffer.data(), static_cast<std::size_t>(n)) != n) {
      ok = false;
      break;
    }
    at += n;
  }
  return platform::CloseFile(out) && ok;
}

// Puts a copy of its file in the place of the link at path; false when that fails.
bool ReplaceLinkByCopy(const std::string& path) {
  const std::string copy = path + ".orvix-copy";
  if (!CopyFile(path, copy)) {
    platform::RemoveFile(copy);
    return false;
  }
  return platform::RenameFile(copy, path);
}

// Symbolic links below root that point to files become copies of their files: the writers'
// scan follows such links and stores each file once, so a link to a file that is also in the
// tree would otherwise vanish. Returns the number of links replaced, -1 when one could not be.
int CopyLinkedFiles(const std::string& root) {
  int links = 0;
  std::vector<std::string> folders{root};
  std::vector<platform::DirectoryEntry> entries;
  while (!folders.empty()) {
    const std::string folder = folders.back();
    folders.pop_back();
    const std::optional<platform::FileInfo> info = platform::StatPath(folder, false);
    if (!info || !platform::ListDirectory(folder, *info, false, entries)) continue;
    for (const platform::DirectoryEntry& entry : entries) {
      const std::string path = folder + "/" + entry.name;
      if (entry.info.is_directory) {
        folders.push_back(path);
      } else if (entry.info.is_symlink) {
        const std::optional<platform::FileInfo> target = platform::StatPath(path);
        if (!target || !target->is_regular) continue;
        if (!ReplaceLinkByCopy(path)) return -1;
        ++links;
      }
    }
  }
  return links;
}

}  // namespace

struct TArc2Arc::Work {
  PrivateFolder extracted;  // the source's entries as files
  PrivateFolder build;      // beside the target: the new archive before it is put in place
  std::string built;        // the new archive's path inside build
  int listed_files = 0;     // entries with data the listing selected
  int extracted_files = 0;
  std::string comment;  // the source's archive comment, when the target keeps it
  bool encrypted = false;
  bool add_to = false;  // the source's entries go into a copy of the existing target
};

TArc2Arc::TArc2Arc(const TFormatTable& formats) : TZipCommon(formats) {
  SetConfirmOverwrites(true);
  SetRecurseDirs(true);
}

bool TArc2Arc::Writable(const TFormatTable& formats, TArcType type) {
  const TFormatRow* family = formats.Family(type);
  return family && family->make_writer && formats.Type(type).Uses(kUseWrite);
}

bool TArc2Arc::Writable(const TFormatTable& formats, TNewArchiveKind kind) {
  return Writable(formats, kind.type) && (!kind.gzipped || Writable(formats, atGZip));
}

bool TArc2Arc::Extractable(const TFormatTable& formats, TArcType type) {
  const TFormatRow* family = formats.Family(type);
  return family && family->make_extractor && formats.Type(type).Uses(kUseExtract);
}

bool TArc2Arc::Fail(int code, const std::string& name, const std::string& extended) {
  if (summary_.error == 0) summary_.error = code;
  if (code != 0) ReportError(name.empty() ? ArchiveFile() : name, extended, code);
  return false;
}

TConvertSummary TArc2Arc::Convert() {
  summary_ = {};
  summary_.target = new_archive_;
  Work work;
  try {
    if (!Run([&] { ConvertBody(work); })) Fail(kMsgUserCanceled);
  } catch (const std::exception&) {
    // Reported where it was raised.
    Fail(kMsgErrorUpdatingArchive);
  }
  if (!summary_.committed && summary_.error == 0) summary_.error = kMsgErrorUpdatingArchive;
  return summary_;
}

void TArc2Arc::ConvertBody(Work& work) {
  if (ArchiveFile().empty() || !Extractable(Formats(), ArcType())) {
    Fail(kMsgInvalidArchiveType);
    return;
  }
  if (new_archive_.empty()) {
    Fail(kMsgRequiredPropertyNotAssigned, {}, "NewArchive");
    return;
  }
  if (!Writable(Formats(), TNewArchiveKind{out_arc_type_, gzip_step_})) {
    Fail(kMsgInvalidArchiveType, new_archive_, std::string(ArcTypeMemberName(out_arc_type_)));
    return;
  }

  // The target: never the source itself, whatever its name; an existing one only with consent.
  const std::optional<platform::FileInfo> source = platform::StatPath(ArchiveFile());
  const std::optional<platform::FileInfo> target = platform::StatPath(new_archive_);
  if (!source) {
    Fail(kMsgFileNotFound);
    return;
  }
  if (target) {
    if (target->dev == source->dev && target->ino == source->ino) {
      Fail(kMsgSameInputOutput, new_archive_);
      return;
    }
    if (!target->is_regular) {
      Fail(kMsgErrorOpeningFile, new_archive_, "not a regular file");
      return;
    }
    if (out_arc_method_ == amAddToArc) {
      work.add_to = true;
      const TArcType found = DetectArchiveFile(new_archive_, DefaultDetectorServices(), Formats()).type;
      if (found != out_arc_type_ || gzip_step_) {
        Fail(kMsgInvalidArchiveType, new_archive_, std::string(ArcTypeMemberName(found)));
        return;
      }
    } else if (ConfirmOverwrites()) {
      TOverwriteMode mode = omSkip;
      if (OnFileExists) OnFileExists(*this, new_archive_, TDateTime{}, mode);
      if (mode != omOverwrite || Cancel()) {
        Fail(kMsgSkippedFile, new_archive_);
        return;
      }
    }
  }

  if (!ExtractPhase(work) || !CompressPhase(work)) return;
  // The entries are counted in the archive the writer made; the gzip step then wraps it whole,
  // and a test of the gzip file proves the stream.
  if (integrity_check_ && !IntegrityPhase(work, true)) return;
  if (gzip_step_ && (!GzipPhase(work) || (integrity_check_ && !IntegrityPhase(work, false)))) return;

  if (Cancel()) {
    Fail(kMsgUserCanceled);
    return;
  }
  if (!platform::RenameFile(work.built, new_archive_)) {
    Fail(kMsgWriteError, new_archive_, std::strerror(errno));
    return;
  }
  platform::SyncFolder(FolderOf(new_archive_));
  summary_.committed = true;
  summary_.error = 0;
}

bool TArc2Arc::ExtractPhase(Work& work) {
  // What the source holds: whether it is encrypted, what the target will not keep, and how
  // many entries must arrive.
  bool entry_comments = false;
  {
    TZezAV reader(Formats());
    reader.UseDetectedArchive(*this);
    reader.SetFileSpec(FileSpec().empty() ? std::vector<std::string>{"*"} : FileSpec());
    reader.SetRecurseDirs(RecurseDirs());
    reader.SetTranslateOemChar(TranslateOemChar());
    reader.OnNextVolume = OnNextVolume;
    reader.OnCorruptZipHeader = [](TComponent&, THeaderTypeState, bool& cancel) { cancel = false; };
    reader.OnRead = [&](TComponent&, int64_t, int) {
      const TEntryInfo& entry = reader.Entry();
      if (entry.encrypted) work.encrypted = true;
      if (!entry.comment.empty()) entry_comments = true;
      if (!entry.is_directory) ++work.listed_files;
    };
    reader.Activate();
    // The archive comment goes into a new archive of a type that keeps one; an archive added
    // to keeps its own.
    if (!reader.ArchiveComment().empty()) {
      if (KeepsArchiveComment(Formats(), out_arc_type_) && !gzip_step_ && !work.add_to)
        work.comment = reader.ArchiveComment();
      else
        summary_.not_carried.push_back("archive comment");
    }
  }
  if (entry_comments) summary_.not_carried.push_back("entry comments");

  const bool target_carries_passwords = Formats().Type(out_arc_type_).Uses(kUsePassword) && !gzip_step_;
  if (target_password_ && !target_carries_passwords)
    return Fail(kMsgPasswordProtected, new_archive_, "the target format carries no password");
  if (work.encrypted && !target_password_ && !allow_cleartext_)
    return Fail(kMsgPasswordProtected, ArchiveFile(),
                "encrypted entries need a password for the target or a confirmed cleartext target");

  work.extracted = PrivateFolder(platform::MakeTempDirIn(TempDir(), "orvix-conv-"));
  if (work.extracted.Path().empty()) return Fail(kMsgErrorOpeningFile, TempDir(), std::strerror(errno));

  std::unique_ptr<TZipCommon> made = Formats().Family(ArcType())->make_extractor(Formats());
  auto* extractor = dynamic_cast<TUnBase*>(made.get());
  if (!extractor) return Fail(kMsgInvalidArchiveType);
  extractor->UseDetectedArchive(*this);
  extractor->SetExtractDir(work.extracted.Path());
  extractor->SetUseStoredDirs(true);
  extractor->SetCreateStoredDirs(true);
  extractor->SetFileSpec(FileSpec().empty() ? std::vector<std::string>{"*"} : FileSpec());
  extractor->SetRecurseDirs(RecurseDirs());
  extractor->SetPasswords(Passwords());
  extractor->SetPasswordAttempts(PasswordAttempts());
  extractor->SetTranslateOemChar(TranslateOemChar());
  extractor->SetDateAttribute(daFileDate);
  extractor->SetConfirmOverwrites(false);
  extractor->SetOverwriteMode(omOverwrite);

  bool damaged = false;
  extractor->OnBegin = OnExtractBegin;
  extractor->OnEnd = OnExtractEnd;
  extractor->OnGetPassword = OnGetPassword;
  extractor->OnNextVolume = OnNextVolume;
  // A tar inside gzip is one source holding the tar's entries, unless the caller says otherwise.
  extractor->OnNestedTarFile = OnNestedTarFile ? OnNestedTarFile
                                               : TOnNestedTarFile([](TComponent&, const std::string&, bool& untar) {
                                                   untar = true;
                                                 });
  // Files are named as the entries they came from, not by their place in the private folder.
  const std::string inside = work.extracted.Path() + "/";
  extractor->OnError = [&](TComponent& sender, const std::string& name, const std::string& extended,
                           const std::string& volume, int code) {
    const std::string entry = name.starts_with(inside) ? name.substr(inside.size()) : name;
    summary_.skipped.push_back({entry, code});
    if (OnError) OnError(sender, entry, extended, volume, code);
  };
  extractor->OnCorruptZipHeader = [&](TComponent& sender, THeaderTypeState state, bool& cancel) {
    damaged = true;
    cancel = false;
    if (OnCorruptZipHeader) OnCorruptZipHeader(sender, state, cancel);
  };
  extractor->OnProgress = [&](TComponent& sender, uint8_t by_file, uint8_t by_archive) {
    if (OnProgress) OnProgress(sender, by_file, by_archive);
    if (Cancel() && !extractor->Cancel()) extractor->SetCancel(true);
  };
  extractor->Extract();
  SetPasswords(extractor->Passwords());
  if (Cancel() || extractor->Cancel()) return Fail(kMsgUserCanceled);

  work.extracted_files = extractor->DoneCount();
  const int links = CopyLinkedFiles(work.extracted.Path());
  if (links < 0) return Fail(kMsgWriteError, work.extracted.Path(), std::strerror(errno));
  if (links > 0) summary_.not_carried.push_back("links to files (the target holds copies of their files)");
  const bool left_out = extractor->FailedCount() > 0 || extractor->SkippedCount() > 0 ||
                        work.extracted_files < work.listed_files || damaged;
  if (left_out && !allow_partial_) return Fail(kMsgSkippedFile, ArchiveFile(), "entries could not be extracted");
  return true;
}

bool TArc2Arc::CompressPhase(Work& work) {
  work.build = PrivateFolder(platform::MakeTempDirIn(FolderOf(new_archive_), ".orvix-conv-"));
  if (work.build.Path().empty())
    return Fail(kMsgErrorOpeningFile, FolderOf(new_archive_), std::strerror(errno));
  std::unique_ptr<TCompBase> writer = MakeWriter(Formats(), out_arc_type_);
  if (!writer) return Fail(kMsgInvalidArchiveType, new_archive_);

  const std::string built = BuildName(Formats(), out_arc_type_, work.build.Path(), new_archive_, gzip_step_);
  if (work.add_to && !CopyFile(new_archive_, built)) return Fail(kMsgErrorOpeningFile, new_archive_, std::strerror(errno));
  writer->SetArchiveFile(built);
  writer->SetFileSpec({work.extracted.Path() + "/*"});
  writer->SetRecurseDirs(true);
  writer->SetStoreEmptySubDirs(true);
  writer->SetIncludeHiddenDirs(true);
  writer->SetAttributes({fsZeroAttr, fsReadOnly, fsHidden, fsSysFile, fsArchive, fsCompressed, fsEncrypted});
  writer->SetStoredDirNames(sdExplorer_UserDefineDefaultDir);
  writer->SetDefaultDir(work.extracted.Path());
  writer->SetSwitch(swAdd);
  writer->SetDateAttribute(DateAttribute());
  writer->SetDeflateType(dtDeflateN);
  writer->SetTranslateOemChar(TranslateOemChar());
  if (target_password_) writer->SetPassword(*target_password_);
  if (!work.comment.empty()) writer->SetArchiveComment(work.comment);

  bool failed = false;
  writer->OnBegin = OnCompressBegin;
  writer->OnEnd = OnCompressEnd;
  writer->OnError = [&](TComponent& sender, const std::string& name, const std::string& extended,
                        const std::string& volume, int code) {
    if (code != kMsgNothingToDo) failed = true;
    if (OnError) OnError(sender, name, extended, volume, code);
  };
  writer->OnProgress = [&](TComponent& sender, uint8_t by_file, uint8_t by_archive) {
    if (OnProgress) OnProgress(sender, by_file, by_archive);
    if (Cancel() && !writer->Cancel()) writer->SetCancel(true);
  };
  writer->Compress();
  if (Cancel() || writer->Cancel()) return Fail(kMsgUserCanceled);
  if (writer->FailedCount() > 0 || (failed && !allow_partial_))
    return Fail(kMsgErrorUpdatingArchive, new_archive_, "entries could not be written");
  work.built = writer->ArchiveFile();
  if (!platform::StatPath(work.built)) return Fail(kMsgErrorUpdatingArchive, new_archive_);
  summary_.converted = work.extracted_files;
  return true;
}

bool TArc2Arc::GzipPhase(Work& work) {
  std::unique_ptr<TCompBase> writer = MakeWriter(Formats(), atGZip);
  if (!writer) return Fail(kMsgInvalidArchiveType, new_archive_, "GZIP");
  writer->SetArchiveFile(work.built + ".gz");
  writer->SetFileSpec({work.built});
  writer->SetStoredDirNames(sdNone);
  writer->SetSwitch(swAdd);
  writer->SetDeflateType(dtDeflateN);
  bool failed = false;
  writer->OnError = [&](TComponent& sender, const std::string& name, const std::string& extended,
                        const std::string& volume, int code) {
    failed = true;
    if (OnError) OnError(sender, name, extended, volume, code);
  };
  writer->Compress();
  if (Cancel() || writer->Cancel()) return Fail(kMsgUserCanceled);
  if (failed || !platform::StatPath(writer->ArchiveFile())) return Fail(kMsgErrorUpdatingArchive, new_archive_);
  work.built = writer->ArchiveFile();
  return true;
}

bool TArc2Arc::IntegrityPhase(Work& work, bool count_entries) {
  summary_.integrity_checked = true;
  TZipCheck check(Formats());
  check.SetArchiveFile(work.built);
  if (target_password_) check.SetPasswords({*target_password_});
  check.SetTranslateOemChar(TranslateOemChar());
  check.OnBegin = OnIntegrityBegin ? TOnBegin([this](TComponent& sender, const std::string& name, int, bool&) {
    OnIntegrityBegin(sender, name);
  })
                                   : TOnBegin();
  check.OnStatus = OnIntegrityStatus;
  check.OnEnd = OnIntegrityEnd ? TOnEnd([this](TComponent& sender, const std::string& name, bool) {
    OnIntegrityEnd(sender, name);
  })
                               : TOnEnd();
  check.OnError = OnError;
  summary_.integrity = check.Test();
  if (!summary_.integrity.NoErrors())
    return Fail(kMsgCrcFailed, new_archive_, "the new archive failed its test");
  // Every extracted file must be in the new archive: two entries of one name would have
  // become one file.
  if (count_entries && !work.add_to && summary_.integrity.selected != work.extracted_files && !allow_partial_)
    return Fail(kMsgSkippedFile, new_archive_,
                std::to_string(work.extracted_files - summary_.integrity.selected) + " entries did not arrive");
  return true;
}

}  // namespace orvix::tools
