// orvix-cli a, u, m and d: add files and folders to an archive, freshen its entries, move files
// into it, delete entries from it. The writer comes from the archive type's row of the format
// table; questions it asks go to the terminal, or are answered by --replace and --keep.
#include <CLI/CLI.hpp>

#include <fstream>
#include <memory>
#include <optional>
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
  std::string encryption;  // empty: the traditional cipher, with no prompt
  std::string method;      // empty: Deflate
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

TEncryption EncryptionOf(const std::string& name) {
  if (name == "aes128") return enAes128;
  if (name == "aes192") return enAes192;
  if (name == "aes256") return enAes256;
  return enZipCrypto;
}

TCompressMethod MethodOf(const std::string& name) {
  if (name == "store") return cmStore;
  if (name == "bzip2") return cmBzip2;
  if (name == "lzma") return cmLzma;
  if (name == "zstd") return cmZstd;
  return cmDeflate;
}

// An encryption chosen without a password: asked twice on the terminal, without echo.
bool AskNewPassword(std::string& password) {
  if (!platform::IsTerminal(platform::StandardStream::kInput)) return false;
  auto first = platform::AskTerminal("password: ", false);
  auto again = first ? platform::AskTerminal("password again: ", false) : std::nullopt;
  if (!first || !again || first->empty() || *first != *again) return false;
  password = *first;
  return true;
}

// The type a new archive gets from its name, by the endings of the format table (a ".tgz" is a tar
// that its writer compresses), else ZIP.
TArcType NewArchiveType(const std::string& archive) {
  const std::optional<TNewArchiveKind> kind = AllFormats().NewArchiveKind(archive);
  return kind ? kind->type : atZip;
}

// The writer for the archive: an existing archive's type (one that takes added and deleted
// entries), or for a new one the type its name asks for.
std::unique_ptr<TCompBase> MakeWriter(const std::string& archive) {
  const bool exists = platform::StatPath(archive).has_value();
  const TArcType type =
      exists ? DetectArchiveFile(archive, DefaultDetectorServices(), AllFormats()).type : NewArchiveType(archive);
  const TFormatRow* family = AllFormats().Family(type);
  if (!family || !family->make_writer || !AllFormats().Type(type).Uses(exists ? kUseAddDelete : kUseWrite))
    return nullptr;
  std::unique_ptr<TZipCommon> made = family->make_writer(AllFormats());
  if (!dynamic_cast<TCompBase*>(made.get())) return nullptr;
  return std::unique_ptr<TCompBase>(static_cast<TCompBase*>(made.release()));
}

// The masks (FileSpec) for the paths: a folder with everything below it (each folder its own entry, so
// that a file named on the command line never pulls in files of the same name further down),
// a file as itself. Missing paths are reported and left out.
bool MasksFor(const std::vector<std::string>& paths, std::vector<std::string>& masks, Io io, bool& warned) {
  for (const std::string& given : paths) {
    const std::string path = platform::AbsolutePath(given);
    auto info = platform::StatPath(path);
    if (!info) {
      io.err << "orvix-cli: " << EscapeControlChars(given) << ": " << MessageText(kMsgFileNotFound) << "\n";
      warned = true;
      continue;
    }
    if (!info->is_directory) {
      masks.push_back(path);
      continue;
    }
    masks.push_back(path + "/*");
    TFileScan folders;
    folders.SetFileSpec({path + "/*"});
    folders.SetAttributes({fsDirectory});
    folders.SetUpdateList(true);
    folders.OnFoundEntry = [&](const TFileObject& found) {
      if (found.attributes & kDosDirectory) masks.push_back(found.Path() + "/*");
    };
    folders.Scan();
  }
  return !masks.empty();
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
  if (!options.encryption.empty() && password.empty() && !AskNewPassword(password)) {
    io.err << "orvix-cli " << name << ": --encryption needs a password (--password-file, -p, or typed twice on a "
           << "terminal)\n";
    return kExitFailure;
  }

  bool warned = false;
  std::vector<std::string> masks;
  if (options.kind == WriteKind::kDelete) {
    masks = options.paths;
    writer->SetSwitch(swDelete);
  } else {
    if (!MasksFor(options.paths, masks, io, warned)) return kExitFailure;
    writer->SetSwitch(options.kind == WriteKind::kFreshen ? swRefresh
                      : options.kind == WriteKind::kMove  ? swMove
                                                          : swAdd);
    writer->SetRecurseDirs(false);
    writer->SetStoreEmptySubDirs(true);
    writer->SetStoredDirNames(sdExplorer_UserDefineDefaultDir);
    writer->SetDefaultDir(platform::CurrentDir());
    writer->SetDeflateType(LevelOf(options.level));
    if (options.level == "store") writer->SetCompressMethod(cmStore);
    writer->SetPassword(password);
    writer->SetEncryption(EncryptionOf(options.encryption));
    if (!options.method.empty()) writer->SetCompressMethod(MethodOf(options.method));
  }
  writer->SetArchiveFile(options.archive);
  writer->SetFileSpec(masks);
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
    command->add_option("--method", options->method, "compression method (default deflate)")
        ->check(CLI::IsMember({"deflate", "store", "bzip2", "lzma", "zstd"}));
    auto* p = command->add_option("-p,--password", options->password,
                                  "encrypt the files added; other users of the machine can see it in the process "
                                  "list: prefer --password-file, or --encryption alone to be asked");
    command->add_option("--password-file", options->password_file, "read the password from the file's first line")
        ->excludes(p);
    command->add_option("--encryption", options->encryption,
                        "zipcrypto (default: what most readers open) or ZIP AES; without a password it is asked "
                        "on the terminal")
        ->check(CLI::IsMember({"zipcrypto", "aes128", "aes192", "aes256"}));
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
