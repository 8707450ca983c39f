#include <exception>
#include <iostream>
#include <new>

#include "cli/cli.h"

namespace orvix::cli {
namespace {

constexpr Command kCommands[] = {
    {"l", "l [--porcelain] [--dirs] ARCHIVE [MASK...]",
     "list the entries of an archive (masks select entries; --dirs shows folder entries too)", RunList},
    {"type", "type [--porcelain] FILE...", "detect the archive type of each file", RunType},
    {"reg", "reg export [--machine] [KEY] | reg import FILE",
     "print the settings as REGEDIT4 text, or read such text back", RunReg},
};

void PrintOverview(std::ostream& out) {
  out << "usage: orvix-cli COMMAND [OPTIONS] [ARGS]\n\ncommands:\n";
  for (const Command& c : kCommands) out << "  " << c.name << "\t" << c.summary << "\n";
  out << "\n'orvix-cli COMMAND --help' describes one command.\n"
         "Exit status: 0 success, 1 warnings (some entries skipped), 2 failure.\n";
}

}  // namespace

std::span<const Command> Commands() { return kCommands; }

bool WantsHelp(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

void PrintUsage(const Command& command, std::ostream& out) {
  out << "usage: orvix-cli " << command.usage << "\n" << command.summary << "\n";
}

int Run(const std::vector<std::string>& args, Io io) {
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    PrintOverview(args.empty() ? io.err : io.out);
    return args.empty() ? kExitFailure : kExitOk;
  }
  for (const Command& c : kCommands) {
    if (c.name != args[0]) continue;
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (WantsHelp(rest)) {
      PrintUsage(c, io.out);
      return kExitOk;
    }
    // A command reports what it can with the file it concerns; this is the last stop for
    // anything else, which must still end as a failure with a reason, not an abort.
    try {
      return c.run(rest, io);
    } catch (const std::bad_alloc&) {
      io.err << "orvix-cli " << c.name << ": out of memory\n";
    } catch (const std::exception& e) {
      io.err << "orvix-cli " << c.name << ": " << e.what() << "\n";
    }
    return kExitFailure;
  }
  io.err << "orvix-cli: unknown command '" << args[0] << "'\n";
  PrintOverview(io.err);
  return kExitFailure;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args, Io{std::cout, std::cerr});
}

}  // namespace orvix::cli
