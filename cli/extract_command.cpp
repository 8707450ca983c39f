// orvix-cli x: extracts an archive's entries below a folder, asking on the terminal what the
// options leave open (an existing file, a password) and answering No where there is none.
#include <CLI/CLI.hpp>

#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/disk_questions.h"
#include "cli/progress_bar.h"
#include "engine/core/class_tree.h"
#include "engine/core/display_text.h"
#include "engine/core/messages.h"
#include "engine/formats/format_list.h"
#include "platform/file.h"
#include "platform/terminal.h"

namespace orvix::cli {
namespace {

struct ExtractOptions {
  std::string archive;
  std::string dir = ".";
  std::vector<std::string> masks;
  std::string password;
  std::string password_file;
  bool overwrite = false;
  bool skip = false;
  bool flat = false;
};

// The first line of the file, without its line end.
bool ReadPasswordFile(const std::string& path, std::string& password) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::getline(in, password);
  if (!password.empty() && password.back() == '\r') password.pop_back();
  return true;
}

// The question for a file that exists: y, n, A (all), N (none) or r (rename).
class OverwriteQuestion {
 public:
  void Ask(const std::string& path, std::string& new_name, TOverwriteMode& mode) {
    if (all_ || none_) {
      mode = all_ ? omOverwrite : omSkip;
      return;
    }
    while (true) {
      std::optional<std::string> answer = platform::AskTerminal(
          "replace " + EscapeControlChars(path) + "? [y]es, [n]o, [A]ll, [N]one, [r]ename: ", true);
      if (!answer || *answer == "n") {
        mode = omSkip;
        return;
      }
      if (*answer == "y") {
        mode = omOverwrite;
        return;
      }
      if (*answer == "A" || *answer == "N") {
        all_ = *answer == "A";
        none_ = !all_;
        mode = all_ ? omOverwrite : omSkip;
        return;
      }
      if (*answer == "r") {
        std::optional<std::string> name = platform::AskTerminal("new name: ", true);
        if (name && !name->empty()) {
          new_name = *name;
          mode = omOverwrite;
          return;
        }
      }
    }
  }

 private:
  bool all_ = false;
  bool none_ = false;
};

int Extract(const ExtractOptions& options, Io io) {
  const std::string& archive = options.archive;
  if (!CheckReadable(archive, io)) return kExitFailure;

  TZezAV detector(AllFormats());
  detector.SetArchiveFile(archive);
  const TFormatRow* family = AllFormats().Family(detector.ArcType());
  if (detector.ArchiveFile().empty() || InvalidArcTypes.Contains(detector.ArcType())) {
    io.err << "orvix-cli: " << archive << ": " << MessageText(kMsgUnknownFileType) << "\n";
    return kExitFailure;
  }
  if (!family || !family->make_extractor || !AllFormats().Type(detector.ArcType()).Uses(kUseExtract)) {
    io.err << "orvix-cli: " << archive << ": " << MessageText(kMsgInvalidArchiveType) << "\n";
    return kExitFailure;
  }
  std::unique_ptr<TZipCommon> component = family->make_extractor(AllFormats());
  auto* extractor = dynamic_cast<TUnBase*>(component.get());
  if (!extractor) return kExitFailure;
  extractor->UseDetectedArchive(detector);

  extractor->SetExtractDir(options.dir);
  extractor->FileSpec() = options.masks.empty() ? std::vector<std::string>{"*"} : options.masks;
  extractor->SetUseStoredDirs(!options.flat);
  extractor->SetCreateStoredDirs(true);

  std::string password = options.password;
  if (!options.password_file.empty() && !ReadPasswordFile(options.password_file, password)) {
    io.err << "orvix-cli: " << options.password_file << ": " << MessageText(kMsgErrorOpeningFile) << "\n";
    return kExitFailure;
  }
  if (!password.empty()) extractor->Passwords() = {password};

  const bool interactive = platform::IsTerminal(platform::StandardStream::kInput);
  OverwriteQuestion question;
  if (options.overwrite) {
    extractor->SetConfirmOverwrites(false);
    extractor->SetOverwriteMode(omOverwrite);
  } else {
    extractor->SetConfirmOverwrites(true);
    extractor->OnFileExists = [&](TComponent&, const std::string& path, std::string& new_name,
                                  TOverwriteMode& mode) {
      if (options.skip || !interactive) {
        mode = omSkip;
      } else {
        question.Ask(path, new_name, mode);
      }
    };
  }
  extractor->OnGetPassword = [&](TComponent&, const std::string& name, std::string& typed, bool& try_again) {
    std::optional<std::string> answer;
    if (interactive) answer = platform::AskTerminal("password for " + EscapeControlChars(name) + ": ", false);
    if (!answer) {
      try_again = false;
      return;
    }
    typed = *answer;
  };
  // A tar inside a compressed file is unpacked, as tar xzf does.
  extractor->OnNestedTarFile = [](TComponent&, const std::string&, bool& untar) { untar = true; };
  // Further volumes are the files beside the archive; nobody is asked to insert anything.
  extractor->OnNextVolume = [&](TComponent&, std::string& volume, const std::string&, bool exists, bool& cancel) {
    cancel = !exists;
    if (!exists) io.err << "orvix-cli: " << volume << ": missing volume\n";
  };

  AnswerDiskQuestions(*extractor, archive, interactive, io.err);

  extractor->OnCorruptZipHeader = [&](TComponent&, THeaderTypeState, bool& cancel) {
    io.err << "orvix-cli: " << archive
           << ": warning: the central directory is damaged or missing; extracting what the local headers hold\n";
    cancel = false;
  };

  bool stopped = false;  // the archive, a volume or the disk failed: the run did not get through
  ProgressBar bar(io.err);
  const bool show_progress = platform::IsTerminal(platform::StandardStream::kError);
  extractor->OnError = [&](TComponent&, const std::string& file, const std::string& extended, const std::string&,
                           int code) {
    if (show_progress) bar.Finish();
    io.err << "orvix-cli: " << EscapeControlChars(file.empty() ? archive : file) << ": " << MessageTextOrCode(code);
    if (!extended.empty()) io.err << " (" << EscapeControlChars(extended) << ")";
    io.err << "\n";
    if (file == archive || file.empty() || code == kMsgDiskFull || code == kMsgUserCanceled) stopped = true;
  };
  if (show_progress) {
    extractor->OnProgress = [&](TComponent&, uint8_t, uint8_t) {
      bar.Update(extractor->Counters().run_bytes_done, extractor->Counters().run_bytes_total);
    };
  }

  extractor->Extract();
  if (show_progress) bar.Finish();
  const int failed = extractor->FailedCount();
  const int skipped = extractor->SkippedCount();
  if (failed || skipped) {
    io.err << "orvix-cli x: " << extractor->DoneCount() << " extracted, " << failed << " failed, " << skipped
           << " skipped\n";
  }
  if (stopped) return kExitFailure;
  return failed || skipped ? kExitWarnings : kExitOk;
}

}  // namespace

void AddExtractCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<ExtractOptions>();
  CLI::App* command = app.add_subcommand("x", "extract the entries of an archive (masks select entries)");
  command->add_option("-d", options->dir, "the folder to extract to (default: the working folder)");
  auto* password = command->add_option("-p", options->password, "the password of encrypted entries");
  command->add_option("--password-file", options->password_file, "read the password from the file's first line")
      ->excludes(password);
  auto* overwrite = command->add_flag("--overwrite", options->overwrite, "replace existing files without asking");
  command->add_flag("--skip", options->skip, "keep existing files without asking")->excludes(overwrite);
  command->add_flag("--flat", options->flat, "leave out the stored folders: every file goes to the folder itself");
  command->add_option("ARCHIVE", options->archive, "the archive to extract")->required();
  command->add_option("MASK", options->masks, "entries to extract (default: all)");
  command->footer(
      "An existing file is asked about on a terminal and kept otherwise; a missing password is asked on a "
      "terminal.\nExit status: 0 all extracted, 1 some entries skipped or failed, 2 the archive could not be read.");
  command->callback([options, &chosen] { chosen = [options](Io io) { return Extract(*options, io); }; });
}

}  // namespace orvix::cli
