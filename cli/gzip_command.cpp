// orvix-cli gz: every file given into a gzip file of its own, as gzip does (report.txt becomes
// report.txt.gz), in one output folder. Inputs that would share an output name are refused;
// with --move a source goes to the trash only once its output is written and read back whole.
#include <CLI/CLI.hpp>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "engine/core/display_text.h"
#include "engine/core/messages.h"
#include "engine/formats/format_list.h"
#include "engine/formats/gzip/gzip_writer.h"
#include "platform/file.h"
#include "platform/temp_files.h"
#include "platform/terminal.h"

namespace orvix::cli {
namespace {

struct GzOptions {
  std::vector<std::string> paths;
  std::string output_dir = ".";
  std::string level = "normal";
  bool replace_ext = false;
  bool move = false;
  bool recurse = false;
  bool replace = false;
  bool keep = false;
};

int RunGz(const GzOptions& options, Io io) {
  gzip::TGZip writer(AllFormats());
  std::vector<std::string> masks;
  bool warned = false;
  for (const std::string& given : options.paths) {
    const std::string path = platform::AbsolutePath(given);
    const std::optional<platform::FileInfo> info = platform::StatPath(path);
    if (!info) {
      io.err << "orvix-cli gz: " << EscapeControlChars(given) << ": " << MessageText(kMsgFileNotFound)
             << "\n";
      warned = true;
      continue;
    }
    masks.push_back(info->is_directory ? path + "/*" : path);
  }
  if (masks.empty()) return kExitFailure;
  writer.SetFileSpec(masks);
  writer.SetRecurseDirs(options.recurse);
  writer.SetOutputDir(options.output_dir);
  writer.SetExtension(options.replace_ext ? gzip::exReplaceExt : gzip::exAppendGZ);
  writer.SetSwitch(options.move ? swMove : swAdd);
  writer.SetDeleteOptions(doAllowUndo);
  writer.SetDeflateType(options.level == "fast"  ? dtDeflateF
                        : options.level == "max" ? dtDeflateX
                                                 : dtDeflateN);
  const bool terminal = platform::IsTerminal(platform::StandardStream::kInput);
  writer.OnFileExists = [&](TComponent&, const std::string& output, TDateTime, TOverwriteMode& mode) {
    bool replace = options.replace;
    if (!options.replace && !options.keep && terminal) {
      auto answer = platform::AskTerminal(EscapeControlChars(output) + " exists; replace it? [y/N] ", true);
      replace = answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
    }
    if (!replace) {
      io.err << "orvix-cli gz: " << EscapeControlChars(output) << ": exists, kept\n";
      warned = true;
    }
    mode = replace ? omOverwrite : omSkip;
  };
  bool reported = false;
  writer.OnError = [&](TComponent&, const std::string& file, const std::string& extended, const std::string&,
                       int code) {
    reported = true;
    io.err << "orvix-cli gz: " << EscapeControlChars(file) << ": " << MessageTextOrCode(code);
    if (!extended.empty()) io.err << " (" << EscapeControlChars(extended) << ")";
    io.err << "\n";
  };
  const int written = writer.CompressEach();
  io.out << written << (options.move ? " moved" : " written") << "\n";
  if (written == 0 && (reported || writer.EachFailedCount() > 0)) return kExitFailure;
  return warned || reported || writer.EachFailedCount() > 0 || writer.EachKeptSourceCount() > 0
             ? kExitWarnings
             : kExitOk;
}

}  // namespace

void AddGzipCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<GzOptions>();
  CLI::App* command = app.add_subcommand("gz", "compress each file into a gzip file of its own (FILE.gz)");
  command->add_option("PATH", options->paths, "files, or folders for the files in them")->required();
  command->add_option("-o,--output-dir", options->output_dir, "where the .gz files go (default: here)");
  command->add_flag("--replace-ext", options->replace_ext,
                    "name report.txt's output report.gz, not report.txt.gz");
  command->add_flag("--move", options->move,
                    "move the files: each goes to the trash once its .gz is verified");
  command->add_flag("-r,--recurse", options->recurse, "also the files in folders below");
  command->add_option("--level", options->level, "compression")
      ->check(CLI::IsMember({"fast", "normal", "max"}));
  auto* replace =
      command->add_flag("--replace", options->replace, "replace existing .gz files without asking");
  command->add_flag("--keep", options->keep, "keep existing .gz files and skip their inputs")
      ->excludes(replace);
  command->callback([options, &chosen] { chosen = [options](Io io) { return RunGz(*options, io); }; });
}

}  // namespace orvix::cli
