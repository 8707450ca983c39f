// orvix-cli t: tests an archive's entries without writing anything. It says "No errors" only
// when every selected entry was decoded and its checksum matched; for a format that stores no
// checksums it says the entries were checked for readability only.
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/progress_bar.h"
#include "cli/source_password.h"
#include "engine/core/display_text.h"
#include "engine/core/messages.h"
#include "engine/formats/format_list.h"
#include "engine/tools/zip_check.h"
#include "platform/terminal.h"

namespace orvix::cli {
namespace {

using tools::TCheckProblem;
using tools::TCheckResult;
using tools::TZipCheck;

struct TestOptions {
  std::string archive;
  std::vector<std::string> masks;
  std::string password;
  std::string password_file;
  bool verbose = false;
};

void PrintProblem(const TCheckProblem& problem, Io io) {
  io.err << "orvix-cli t: " << EscapeControlChars(problem.name) << ": "
         << (problem.code == 0 ? std::string(MessageText(kMsgCrcFailed)) : MessageTextOrCode(problem.code)) << "\n";
}

int Test(const TestOptions& options, Io io) {
  if (!CheckReadable(options.archive, io)) return kExitFailure;
  std::string password;
  if (!PasswordFromOptions(options.password, options.password_file, password, io)) return kExitFailure;

  TZipCheck check(AllFormats());
  check.SetArchiveFile(options.archive);
  if (check.ArchiveFile().empty() || InvalidArcTypes.Contains(check.ArcType())) {
    io.err << "orvix-cli t: " << EscapeControlChars(options.archive) << ": " << MessageText(kMsgUnknownFileType)
           << "\n";
    return kExitFailure;
  }
  if (!TZipCheck::Testable(AllFormats(), check.ArcType())) {
    io.err << "orvix-cli t: " << EscapeControlChars(options.archive) << ": " << MessageText(kMsgInvalidArchiveType)
           << "\n";
    return kExitFailure;
  }
  check.SetFileSpec(options.masks);
  if (!password.empty()) check.SetPasswords({password});
  WireReadQuestions(check, io);

  ProgressBar bar(io.err);
  const bool show_progress = platform::IsTerminal(platform::StandardStream::kError);
  if (show_progress) {
    check.OnProgress = [&](TComponent& sender, uint8_t, uint8_t) {
      if (const auto* component = dynamic_cast<const TZipCommon*>(&sender))
        bar.Update(component->Counters().run_bytes_done, component->Counters().run_bytes_total);
    };
  }
  if (options.verbose) {
    check.OnStatus = [&](TComponent&, const std::string& name, bool passed) {
      if (show_progress) bar.Finish();
      io.out << (passed ? "OK      " : "FAILED  ") << EscapeControlChars(name) << "\n";
    };
  }

  const TCheckResult result = check.Test();
  if (show_progress) bar.Finish();
  for (const TCheckProblem& problem : result.problems) PrintProblem(problem, io);

  const std::string counts = std::to_string(result.verified) + " of " + std::to_string(result.selected) +
                             " entries verified, " + std::to_string(result.failed) + " failed, " +
                             std::to_string(result.skipped) + " skipped, " + std::to_string(result.archive_errors) +
                             " archive errors";
  if (result.NoErrors()) {
    io.out << EscapeControlChars(options.archive) << ": " << result.verified << " entries: "
           << (result.checksums ? "No errors were found in this archive file."
                                : "No errors were found (checked for readability only: the format stores no "
                                  "checksums).")
           << "\n";
    return kExitOk;
  }
  io.out << EscapeControlChars(options.archive) << ": " << counts << "\n";
  // Nothing could be read at all: the archive itself failed.
  if (result.verified == 0 && result.failed == 0 && result.archive_errors > 0) return kExitFailure;
  return kExitWarnings;
}

}  // namespace

void AddTestCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<TestOptions>();
  CLI::App* command = app.add_subcommand("t", "test the entries of an archive (decode and compare checksums)");
  auto* password = command->add_option("-p", options->password, "the password of encrypted entries");
  command->add_option("--password-file", options->password_file, "read the password from the file's first line")
      ->excludes(password);
  command->add_flag("-v,--verbose", options->verbose, "list every entry with its result");
  command->add_option("ARCHIVE", options->archive, "the archive to test")->required();
  command->add_option("MASK", options->masks, "entries to test (default: all)");
  command->footer(
      "Exit status: 0 every entry verified, 1 some entries failed, were skipped or the archive is damaged, "
      "2 the archive could not be read.");
  command->callback([options, &chosen] { chosen = [options](Io io) { return Test(*options, io); }; });
}

}  // namespace orvix::cli
