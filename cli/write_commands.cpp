// orvix-cli a, u, m and d: add files and folders to an archive, freshen its entries, move files
// into it, delete entries from it. The writer comes from the archive type's row of the format
// table; questions it asks go to the terminal, or are answered by --replace and --keep.
#include <CLI/CLI.hpp>

#include <cctype>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/progress_bar.h"
#include "engine/core/class_tree.h"
#include "engine/core/display_text.h"
#include "engine/core/file_scan.h"
#include "engine/core/messages.h"
#include "engine/core/type_detection.h"
#include "engine/formats/format_list.h"
#include "platform/file.h"
#include "platform/temp_files.h"
#include "platform/terminal.h"

namespace orvix::cli {
namespace {

enum class WriteKind { kAdd, kFreshen, kMove, kDelete };

struct WriteOptions {
  WriteKind kind = WriteKind::kAdd;
  std::string archive;
  std::vector<std::string> paths;
  std::string level = "normal";
  std::string password;
  std::string password_file;
  std::string comment;
  bool comment_given = false;
  bool replace = false;
  bool keep = false;
  int workers = 0;
};

bool ReadPasswordFile(const std::string& path, std::string& password) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

TDeflateType LevelOf(const std::string& level) {
  if (level == "store") return dtDeflateS;
  if (level == "fast") return dtDeflateF;
  if (level == "max") return dtDeflateX;
  return dtDeflateN;
}

// A new archive named .tar, .tgz or .tar.gz is a tar (gzipped by its name).
bool NamesNewTar(const std::string& archive) {
  std::string lower = archive;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.ends_with(".tar") || lower.ends_with(".tgz") || lower.ends_with(".tar.gz");
}

// The writer for the archive: an existing archive's type, ZIP for a new one (a tar when its
// name says so).
std::unique_ptr<TCompBase> MakeWriter(const std::string& archive) {
  TArcType type = atZip;
  if (platform::StatPath(archive)) {
    type = DetectArchiveFile(archive, DefaultDetectorServices(), AllFormats()).type;
  } else if (NamesNewTar(archive)) {
    type = atTar;
  }
  const TFormatRow* family = AllFormats().Family(type);
  if (!family || !family->make_writer || !AllFormats().Type(type).Uses(kUseAddDelete)) return nullptr;
  std::unique_ptr<TZipCommon> made = family->make_writer(AllFormats());
  if (!dynamic_cast<TCompBase*>(made.get())) return nullptr;
  return std::unique_ptr<TCompBase>(static_cast<TCompBase*>(made.release()));
}

// FileSpec for the paths: a folder with everything below it (each folder its own entry, so
// that a file named on the command line never pulls in files of the same name further down),
// a file as itself. Missing paths are reported and left out.
bool SpecFor(const std::vector<std::string>& paths, std::vector<std::string>& spec, Io io, bool& warned) {
  for (const std::string& given : paths) {
    const std::string path = platform::AbsolutePath(given);
    auto info = platform::StatPath(path);
    if (!info) {
      io.err << "orvix-cli: " << EscapeControlChars(given) << ": " << MessageText(kMsgFileNotFound) << "\n";
      warned = true;
      continue;
    }
    if (!info->is_directory) {
      spec.push_back(path);
      continue;
    }
    spec.push_back(path + "/*");
    TFileScan folders;
    folders.SetFileSpec({path + "/*"});
    folders.SetAttributes({fsDirectory});
    folders.SetUpdateList(true);
    folders.OnFoundEntry = [&](const TFileObject& found) {
      if (found.attributes & kDosDirectory) spec.push_back(found.Path() + "/*");
    };
    folders.Scan();
  }
  return !spec.empty();
}

bool AskYesNo(const std::string& question) {
  auto answer = platform::AskTerminal(question + " [y/N] ", true);
  return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
}

void WireQuestions(TCompBase& writer, const WriteOptions& options) {
  const bool terminal = platform::IsTerminal(platform::StandardStream::kInput);
  writer.OnReplaceFile = [&options, terminal](TComponent&, const std::string& entry, const std::string& file,
                                              TDateTime, TDateTime, int64_t size, int64_t new_size, int, int,
                                              bool& replace) {
    if (options.replace || options.keep || !terminal) {
      replace = options.replace;
      return;
    }
    replace = AskYesNo("replace " + EscapeControlChars(entry) + " (" + std::to_string(size) + " bytes) with " +
                       EscapeControlChars(file) + " (" + std::to_string(new_size) + " bytes)?");
  };
  writer.OnRenameDupeFile = [&options, terminal](TComponent&, const std::string& entry, std::string& name,
                                                 bool& rename) {
    rename = false;
    if (options.replace || options.keep || !terminal) return;
    auto answer = platform::AskTerminal(EscapeControlChars(entry) +
                                            " is in the archive already: new name for that entry "
                                            "(empty: keep it and skip the file): ",
                                        true);
    if (answer && !answer->empty()) {
      name = *answer;
      rename = true;
    }
  };
}

int RunWrite(const WriteOptions& options, Io io) {
  const char* name = options.kind == WriteKind::kAdd       ? "a"
                     : options.kind == WriteKind::kFreshen ? "u"
                     : options.kind == WriteKind::kMove    ? "m"
                                                           : "d";
  std::unique_ptr<TCompBase> writer = MakeWriter(options.archive);
  if (!writer) {
    io.err << "orvix-cli " << name << ": " << EscapeControlChars(options.archive)
           << ": Adding new files to this archive file format is not supported.\n";
    return kExitFailure;
  }
  std::string password = options.password;
  if (!options.password_file.empty() && !ReadPasswordFile(options.password_file, password)) {
    io.err << "orvix-cli " << name << ": " << EscapeControlChars(options.password_file) << ": "
           << MessageText(kMsgErrorOpeningFile) << "\n";
    return kExitFailure;
  }

  bool warned = false;
  std::vector<std::string> spec;
  if (options.kind == WriteKind::kDelete) {
    spec = options.paths;
    writer->SetSwitch(swDelete);
  } else {
    if (!SpecFor(options.paths, spec, io, warned)) return kExitFailure;
    writer->SetSwitch(options.kind == WriteKind::kFreshen ? swRefresh
                      : options.kind == WriteKind::kMove  ? swMove
                                                          : swAdd);
    writer->SetRecurseDirs(false);
    writer->SetStoreEmptySubDirs(true);
    writer->SetStoredDirNames(sdExplorer_UserDefineDefaultDir);
    writer->SetDefaultDir(platform::CurrentDir());
    writer->SetDeflateType(LevelOf(options.level));
    writer->SetPassword(password);
  }
  writer->SetArchiveFile(options.archive);
  writer->SetFileSpec(spec);
  writer->SetDeleteOptions(doAllowUndo);
  if (options.comment_given) writer->SetArchiveComment(options.comment);
  WireQuestions(*writer, options);

  bool failed = false;
  bool refused = false;
  writer->OnNonWriteableArchive = [&](TComponent&, const std::string& archive, bool& write) {
    const bool terminal = platform::IsTerminal(platform::StandardStream::kInput);
    write = terminal && AskYesNo(EscapeControlChars(archive) + " is read-only; make it writable and go on?");
    if (!write) {
      refused = true;
      io.err << "orvix-cli: " << EscapeControlChars(archive) << ": " << MessageText(kMsgFileReadOnly) << "\n";
    }
  };
  writer->OnError = [&](TComponent&, const std::string& file, const std::string& extended, const std::string&,
                        int code) {
    if (code == kMsgNothingToDo || code == kMsgNothingToDoDelete) {
      // Said, but not a failure: the archive is as it was.
    } else if (code == kMsgErrorOpeningFile || code == kMsgCrcFailed || code == kMsgErrorDeletingFiles ||
               code == kMsgInvalidFileAttribute || code == kMsgNotAccessible || code == kMsgStreamReadWriteError) {
      warned = true;
    } else {
      failed = true;
    }
    io.err << "orvix-cli: " << EscapeControlChars(file.empty() ? options.archive : file) << ": "
           << MessageTextOrCode(code);
    if (!extended.empty()) io.err << " (" << EscapeControlChars(extended) << ")";
    io.err << "\n";
  };
  std::unique_ptr<ProgressBar> bar;
  if (platform::IsTerminal(platform::StandardStream::kError)) {
    bar = std::make_unique<ProgressBar>(io.err);
    writer->OnProgress = [&](TComponent&, uint8_t, uint8_t) {
      bar->Update(writer->Counters().run_bytes_done, writer->Counters().run_bytes_total);
    };
  }
  const int count = writer->Compress();
  if (bar) bar->Finish();
  if (count == 0) {
    // Nothing stored: a failure when something went wrong or every file failed; otherwise
    // there was nothing to change and the archive is as it was.
    if (failed || refused || writer->FailedCount() > 0) return kExitFailure;
    return warned ? kExitWarnings : kExitOk;
  }
  const char* verb = options.kind == WriteKind::kDelete ? "deleted"
                     : options.kind == WriteKind::kMove ? "moved"
                                                        : "stored";
  io.out << EscapeControlChars(writer->ArchiveFile()) << ": " << count << " " << verb << "\n";
  if (writer->FailedCount() > 0 || writer->KeptSourceCount() > 0) warned = true;
  return failed ? kExitFailure : warned ? kExitWarnings : kExitOk;
}

void AddWriteCommand(CLI::App& app, CommandAction& chosen, WriteKind kind, const char* command_name,
                     const char* summary) {
  auto options = std::make_shared<WriteOptions>();
  options->kind = kind;
  CLI::App* command = app.add_subcommand(command_name, summary);
  command->add_option("ARCHIVE", options->archive, "the archive (.zip is added to a name without extension)")
      ->required();
  if (kind == WriteKind::kDelete) {
    command->add_option("MASK", options->paths, "entries to delete (masks; *.txt also below folders)")->required();
  } else {
    command->add_option("PATH", options->paths, "files, and folders with everything below them")->required();
    command->add_option("--level", options->level, "compression")
        ->check(CLI::IsMember({"store", "fast", "normal", "max"}));
    auto* p = command->add_option("-p,--password", options->password, "encrypt the files added (traditional ZIP)");
    command->add_option("--password-file", options->password_file, "read the password from the file's first line")
        ->excludes(p);
    auto* replace = command->add_flag("--replace", options->replace, "replace entries by different files of the same name");
    command->add_flag("--keep", options->keep, "keep such entries and skip the files")->excludes(replace);
  }
  command->add_option("--comment", options->comment, "set the archive comment")
      ->each([options](const std::string&) { options->comment_given = true; });
  command->callback([options, &chosen] { chosen = [options](Io io) { return RunWrite(*options, io); }; });
}

}  // namespace

void AddAddCommand(CLI::App& app, CommandAction& chosen) {
  AddWriteCommand(app, chosen, WriteKind::kAdd, "a", "add files and folders to an archive (made when missing)");
}
void AddFreshenCommand(CLI::App& app, CommandAction& chosen) {
  AddWriteCommand(app, chosen, WriteKind::kFreshen, "u", "freshen: replace entries whose files are newer");
}
void AddMoveCommand(CLI::App& app, CommandAction& chosen) {
  AddWriteCommand(app, chosen, WriteKind::kMove, "m",
                  "move files into an archive: they go to the trash once the archive is written");
}
void AddDeleteCommand(CLI::App& app, CommandAction& chosen) {
  AddWriteCommand(app, chosen, WriteKind::kDelete, "d", "delete the entries that match the masks");
}

}  // namespace orvix::cli
