#include "engine/tools/zip_check.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <set>

#include "engine/core/class_tree.h"
#include "engine/core/messages.h"

namespace orvix::tools {

TZipCheck::TZipCheck(const TFormatTable& formats) : TZipCommon(formats) {
  SetRecurseDirs(true);
}

bool TZipCheck::Testable(const TFormatTable& formats, TArcType type) {
  const TFormatRow* family = formats.Family(type);
  if (!family || !family->make_extractor) return false;
  const TArcTypeRow& row = formats.Type(type);
  return row.Uses(kUseTest) || row.Uses(kUseExtract);
}

TCheckResult TZipCheck::Test() {
  result_ = {};
  const TArcType type = ArcType();
  if (ArchiveFile().empty() || !Testable(Formats(), type)) {
    ReportError(ArchiveFile(), "", kMsgInvalidArchiveType);
    result_.archive_errors = 1;
    result_.problems.push_back({ArchiveFile(), kMsgInvalidArchiveType});
    return result_;
  }
  std::unique_ptr<TZipCommon> made = Formats().Family(type)->make_extractor(Formats());
  auto* extractor = dynamic_cast<TUnBase*>(made.get());
  if (!extractor) {
    ReportError(ArchiveFile(), "", kMsgInvalidArchiveType);
    result_.archive_errors = 1;
    result_.problems.push_back({ArchiveFile(), kMsgInvalidArchiveType});
    return result_;
  }
  result_.testable = true;
  result_.checksums = Formats().Type(type).entry_checksums;
  try {
    if (!Run([&] { TestBody(*extractor); })) ++result_.archive_errors;
  } catch (const std::exception&) {
    // Reported where it was raised; a run that did not get through is an archive error.
    ++result_.archive_errors;
  }
  return result_;
}

namespace {

struct Listed {
  int files = 0;
  std::set<std::string> names;
};

}  // namespace

void TZipCheck::TestBody(TUnBase& extractor) {
  // What a listing selects: every one of these entries must come back verified, whatever the
  // extractor made of it, and their names tell an entry's error from the archive's.
  Listed listed;
  {
    TZezAV reader(Formats());
    reader.UseDetectedArchive(*this);
    reader.SetFileSpec(FileSpec().empty() ? std::vector<std::string>{"*"} : FileSpec());
    reader.SetRecurseDirs(RecurseDirs());
    reader.SetTranslateOemChar(TranslateOemChar());
    reader.OnNextVolume = OnNextVolume;
    reader.OnCorruptZipHeader = [](TComponent&, THeaderTypeState, bool& cancel) { cancel = false; };
    reader.OnRead = [&](TComponent&, int64_t, int) {
      if (reader.Entry().is_directory) return;
      ++listed.files;
      listed.names.insert(reader.EntryName());
    };
    reader.Activate();
  }

  extractor.UseDetectedArchive(*this);
  extractor.SetFileSpec(FileSpec().empty() ? std::vector<std::string>{"*"} : FileSpec());
  extractor.SetRecurseDirs(RecurseDirs());
  extractor.SetTranslateOemChar(TranslateOemChar());
  extractor.SetPasswords(Passwords());
  extractor.SetPasswordAttempts(PasswordAttempts());
  extractor.SetUseStoredDirs(false);
  extractor.SetCreateStoredDirs(false);
  extractor.SetCpuType(CpuType());

  std::set<std::string> reported;  // entries with a problem on the list already
  std::set<std::string> judged;    // entries that had their OnStatus
  extractor.OnBegin = OnBegin;
  extractor.OnEnd = [&](TComponent& sender, const std::string& name, bool passed) {
    if (!passed && reported.insert(name).second) result_.problems.push_back({name, 0});
    judged.insert(name);
    if (OnStatus) OnStatus(sender, name, passed);
    if (OnEnd) OnEnd(sender, name, passed);
  };
  extractor.OnError = [&](TComponent& sender, const std::string& name, const std::string& extended,
                          const std::string& volume, int code) {
    if (listed.names.count(name)) {
      if (reported.insert(name).second) result_.problems.push_back({name, code});
    } else {
      ++result_.archive_errors;
      result_.problems.push_back({name.empty() ? ArchiveFile() : name, code});
    }
    if (OnError) OnError(sender, name, extended, volume, code);
  };
  // A damaged directory is the archive's error; the test then goes on with what the local
  // headers hold unless the caller's handler says otherwise.
  extractor.OnCorruptZipHeader = [&](TComponent& sender, THeaderTypeState state, bool& cancel) {
    ++result_.archive_errors;
    result_.problems.push_back({ArchiveFile(), kMsgBadFileHeader});
    cancel = false;
    if (OnCorruptZipHeader) OnCorruptZipHeader(sender, state, cancel);
  };
  extractor.OnGetPassword = OnGetPassword;
  extractor.OnNextVolume = OnNextVolume;
  extractor.OnGetZipFirstDisk = OnGetZipFirstDisk;
  extractor.OnGetZipNextDisk = OnGetZipNextDisk;
  extractor.OnGetZipLastDisk = OnGetZipLastDisk;
  extractor.OnNestedTarFile = OnNestedTarFile;
  extractor.OnChangeArchive = OnChangeArchive;
  extractor.OnProgress = [&](TComponent& sender, uint8_t by_file, uint8_t by_archive) {
    if (OnProgress) OnProgress(sender, by_file, by_archive);
    // A Cancel set on the tester from any handler stops the extractor at its next buffer.
    if (Cancel() && !extractor.Cancel()) extractor.SetCancel(true);
  };

  extractor.ExtractTo(eoNone);
  SetPasswords(extractor.Passwords());
  // Entries that failed before their data was reached (a method we do not decode, an unreadable
  // local header) get their verdict too: every entry has exactly one.
  for (const TCheckProblem& problem : result_.problems) {
    if (listed.names.count(problem.name) && judged.insert(problem.name).second && OnStatus)
      OnStatus(extractor, problem.name, false);
  }

  result_.verified = extractor.DoneCount();
  result_.failed = extractor.FailedCount();
  result_.skipped = extractor.SkippedCount();
  const int processed = result_.verified + result_.failed + result_.skipped;
  result_.selected = std::max(listed.files, processed);
  // Entries the listing selected that the run never reached were not verified.
  result_.skipped += result_.selected - processed;
}

}  // namespace orvix::tools
