// orvix-cli c: converts an archive into another format. The target is written under the exact
// name given, and only after the new archive passed its test; an existing target is replaced
// only with --overwrite (or a yes on the terminal).
#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "cli/source_password.h"
#include "engine/core/display_text.h"
#include "engine/core/messages.h"
#include "engine/formats/format_list.h"
#include "engine/tools/arc2arc.h"
#include "platform/terminal.h"

namespace orvix::cli {
namespace {

using tools::TArc2Arc;
using tools::TConvertSummary;

struct ConvertOptions {
  std::string source;
  std::string target;
  std::string type;
  std::vector<std::string> masks;
  std::string password;
  std::string password_file;
  std::string target_password;
  bool cleartext = false;
  bool overwrite = false;
  bool add = false;
  bool no_test = false;
  bool partial = false;
};

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return out;
}

// The target's kind from --type (a writable type's member name without "at", such as "zip", "lzh"
// or "bh", or one of its endings without the dot, such as "tgz"), else from the target's name, else
// ZIP. Nullopt: --type names nothing writable.
std::optional<TNewArchiveKind> KindOf(const ConvertOptions& options) {
  const std::string wanted = Lower(options.type);
  if (wanted.empty()) {
    return AllFormats().NewArchiveKind(options.target).value_or(TNewArchiveKind{});
  }
  for (int t = 0; t < kArcTypeCount; ++t) {
    const auto type = static_cast<TArcType>(t);
    if (TArc2Arc::Writable(AllFormats(), type) && wanted == Lower(ArcTypeMemberName(type).substr(2)))
      return TNewArchiveKind{type, false};
  }
  return AllFormats().NewArchiveKind("x." + wanted);
}

std::string WritableTypes() {
  std::string list;
  for (int t = 0; t < kArcTypeCount; ++t) {
    const auto type = static_cast<TArcType>(t);
    if (!TArc2Arc::Writable(AllFormats(), type)) continue;
    list += (list.empty() ? "" : ", ") + Lower(ArcTypeMemberName(type).substr(2));
    std::string_view gzipped = AllFormats().Type(type).gzipped_names;
    while (!gzipped.empty() && TArc2Arc::Writable(AllFormats(), TNewArchiveKind{type, true})) {
      const std::size_t space = gzipped.find(' ');
      list += ", " + std::string(gzipped.substr(1, space == std::string_view::npos ? space : space - 1));
      gzipped = space == std::string_view::npos ? std::string_view{} : gzipped.substr(space + 1);
    }
  }
  return list;
}

int Convert(const ConvertOptions& options, Io io) {
  if (!CheckReadable(options.source, io)) return kExitFailure;
  std::string password;
  if (!PasswordFromOptions(options.password, options.password_file, password, io)) return kExitFailure;
  const std::optional<TNewArchiveKind> kind = KindOf(options);
  if (!kind) {
    io.err << "orvix-cli c: " << options.type << ": no writer for this type (writable: " << WritableTypes() << ")\n";
    return kExitFailure;
  }

  TArc2Arc convert(AllFormats());
  convert.SetArchiveFile(options.source);
  if (!TArc2Arc::Extractable(AllFormats(), convert.ArcType())) {
    io.err << "orvix-cli c: " << EscapeControlChars(options.source) << ": " << MessageText(kMsgInvalidArchiveType)
           << "\n";
    return kExitFailure;
  }
  convert.SetNewArchive(options.target);
  convert.SetOutArcType(kind->type);
  convert.SetGzipStep(kind->gzipped);
  convert.SetOutArcMethod(options.add ? tools::amAddToArc : tools::amCreateNew);
  convert.SetFileSpec(options.masks);
  convert.SetIntegrityCheck(!options.no_test);
  convert.SetAllowPartial(options.partial);
  convert.SetAllowCleartext(options.cleartext);
  if (!options.target_password.empty()) convert.SetTargetPassword(options.target_password);
  if (!password.empty()) convert.SetPasswords({password});
  WireReadQuestions(convert, io);
  convert.OnFileExists = [&](TComponent&, const std::string& target, TDateTime, TOverwriteMode& mode) {
    if (options.overwrite) {
      mode = omOverwrite;
      return;
    }
    std::optional<std::string> answer;
    if (platform::IsTerminal(platform::StandardStream::kInput))
      answer = platform::AskTerminal("replace " + EscapeControlChars(target) + "? [y/N] ", true);
    mode = answer && (*answer == "y" || *answer == "Y" || *answer == "yes") ? omOverwrite : omSkip;
    if (mode == omSkip) io.err << "orvix-cli c: " << EscapeControlChars(target) << " exists (use --overwrite)\n";
  };
  convert.OnError = [&](TComponent&, const std::string& file, const std::string& extended, const std::string&,
                        int code) {
    io.err << "orvix-cli c: " << EscapeControlChars(file) << ": " << MessageTextOrCode(code);
    if (!extended.empty()) io.err << " (" << EscapeControlChars(extended) << ")";
    io.err << "\n";
  };

  const TConvertSummary summary = convert.Convert();
  for (const std::string& what : summary.not_carried)
    io.err << "orvix-cli c: note: not carried over: " << what << "\n";
  if (!summary.committed) {
    io.err << "orvix-cli c: " << EscapeControlChars(options.target) << ": not written (" << MessageTextOrCode(summary.error)
           << ")\n";
    return kExitFailure;
  }
  io.out << EscapeControlChars(summary.target) << ": " << summary.converted << " entries converted";
  if (summary.integrity_checked) io.out << ", tested: no errors";
  if (!summary.skipped.empty()) io.out << ", " << summary.skipped.size() << " left out";
  io.out << "\n";
  return summary.skipped.empty() ? kExitOk : kExitWarnings;
}

}  // namespace

void AddConvertCommand(CLI::App& app, CommandAction& chosen) {
  auto options = std::make_shared<ConvertOptions>();
  CLI::App* command = app.add_subcommand("c", "convert an archive into another format");
  command->add_option("SOURCE", options->source, "the archive to convert")->required();
  command->add_option("TARGET", options->target, "the new archive, written under exactly this name")->required();
  command->add_option("MASK", options->masks, "entries to convert (default: all)");
  command->add_option("--type", options->type,
                      "the target's format (zip, jar, lzh, tar, tgz, cab, bh, ...; default: from TARGET's "
                      "extension, else zip)");
  auto* password = command->add_option("-p", options->password, "the password of the source's encrypted entries");
  command->add_option("--password-file", options->password_file, "read that password from the file's first line")
      ->excludes(password);
  auto* target_password =
      command->add_option("--target-password", options->target_password, "encrypt the target's entries (ZIP, JAR, BH)");
  command->add_flag("--cleartext", options->cleartext, "an encrypted source may become an unencrypted target")
      ->excludes(target_password);
  auto* overwrite = command->add_flag("--overwrite", options->overwrite, "replace an existing target without asking");
  command->add_flag("--add", options->add, "add the entries to the existing TARGET (of the target's type)")
      ->excludes(overwrite);
  command->add_flag("--no-test", options->no_test, "do not test the new archive before it replaces the target");
  command->add_flag("--partial", options->partial, "write the target even when some entries could not be read");
  command->footer(
      "An encrypted source needs --target-password or --cleartext. The target is left untouched unless the "
      "conversion and its test succeed.\nExit status: 0 converted, 1 converted with entries left out (--partial), "
      "2 not converted.");
  command->callback([options, &chosen] { chosen = [options](Io io) { return Convert(*options, io); }; });
}

}  // namespace orvix::cli
