// orvix-cli reg: the settings as REGEDIT4-style text, to keep them or move them elsewhere.
#include <fstream>
#include <iterator>
#include <ostream>

#include "app/reg_text.h"
#include "cli/cli.h"
#include "platform/registry.h"

namespace orvix::cli {
namespace {

constexpr const char* kUsage =
    "usage: orvix-cli reg export [--machine] [KEY]\n"
    "       orvix-cli reg import FILE\n";

void ReportNotices(platform::Registry& registry, Io io) {
  for (const std::string& notice : registry.TakeNotices()) io.err << "orvix-cli reg: " << notice << "\n";
}

int Export(const std::vector<std::string>& args, Io io) {
  platform::RegHive hive = platform::HKEY_CURRENT_USER;
  std::string key;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--machine")
      hive = platform::HKEY_LOCAL_MACHINE;
    else if (key.empty() && (args[i].empty() || args[i][0] != '-'))
      key = args[i];
    else {
      io.err << kUsage;
      return kExitFailure;
    }
  }
  // Exporting only reads: never create or repair a hive file on the way.
  platform::RegistryOptions options = platform::RegistryOptions::FromEnvironment();
  options.read_only = true;
  platform::Registry registry(options);
  const auto text = app::ExportRegText(registry, hive, key);
  ReportNotices(registry, io);
  if (!text) {
    io.err << "orvix-cli reg: no key \"" << key << "\" in " << platform::HiveName(hive) << "\n";
    return kExitFailure;
  }
  io.out << *text;
  return io.out.good() ? kExitOk : kExitFailure;
}

int Import(const std::vector<std::string>& args, Io io) {
  if (args.size() != 2) {
    io.err << kUsage;
    return kExitFailure;
  }
  std::ifstream in(args[1], std::ios::binary);
  if (!in) {
    io.err << "orvix-cli reg: cannot open \"" << args[1] << "\"\n";
    return kExitFailure;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) {
    io.err << "orvix-cli reg: cannot read \"" << args[1] << "\"\n";
    return kExitFailure;
  }
  platform::Registry registry;
  const app::RegImportResult result = app::ImportRegText(registry, text);
  ReportNotices(registry, io);
  if (!result.ok) {
    io.err << "orvix-cli reg: " << args[1];
    if (result.line > 0) io.err << ":" << result.line;
    io.err << ": " << result.error << "; nothing was imported\n";
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

int RunReg(const std::vector<std::string>& args, Io io) {
  if (!args.empty() && args[0] == "export") return Export(args, io);
  if (!args.empty() && args[0] == "import") return Import(args, io);
  io.err << kUsage;
  return kExitFailure;
}

}  // namespace orvix::cli
