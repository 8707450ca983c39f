// orvix-cli: the console front end. Each command lives in its own file and is listed once in
// the command table (commands.cpp).
#pragma once

#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvix::cli {

enum ExitStatus : int { kExitOk = 0, kExitWarnings = 1, kExitFailure = 2 };

struct Io {
  std::ostream& out;
  std::ostream& err;
};

using CommandFn = int (*)(const std::vector<std::string>& args, Io io);

struct Command {
  std::string_view name;
  std::string_view usage;    // "type [--porcelain] FILE..."
  std::string_view summary;  // one line for the overview
  CommandFn run;
};

std::span<const Command> Commands();

// Parses argv, finds the command and runs it; returns the process exit status.
int Main(int argc, char** argv);
int Run(const std::vector<std::string>& args, Io io);

// True when args holds --help or -h.
bool WantsHelp(const std::vector<std::string>& args);
void PrintUsage(const Command& command, std::ostream& out);

// True when path opens as a regular file for reading; otherwise says why on io.err, with the
// system's reason ("orvix-cli: PATH: File not found (No such file or directory)").
bool CheckReadable(const std::string& path, Io io);

// The commands.
int RunType(const std::vector<std::string>& args, Io io);
int RunList(const std::vector<std::string>& args, Io io);
int RunReg(const std::vector<std::string>& args, Io io);

}  // namespace orvix::cli
