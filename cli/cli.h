// orvix-cli: the console front end. Each command lives in its own file, where it adds its
// subcommand with its options to the parser; commands.cpp lists the commands once.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace orvix::cli {

enum ExitStatus : int { kExitOk = 0, kExitWarnings = 1, kExitFailure = 2 };

struct Io {
  std::ostream& out;
  std::ostream& err;
};

// What a command does once its options are parsed; gives the exit status.
using CommandAction = std::function<int(Io)>;

// Adds one command to the parser. When the user picks it, the parser's callback stores in
// `chosen` the action that runs it with the parsed options.
using CommandAdder = void (*)(CLI::App& app, CommandAction& chosen);

// Parses argv, finds the command and runs it; returns the process exit status.
int Main(int argc, char** argv);
int Run(const std::vector<std::string>& args, Io io);

// True when path opens as a regular file for reading; otherwise says why on io.err, with the
// system's reason ("orvix-cli: PATH: File not found (No such file or directory)").
bool CheckReadable(const std::string& path, Io io);

// The commands.
void AddListCommand(CLI::App& app, CommandAction& chosen);
void AddExtractCommand(CLI::App& app, CommandAction& chosen);
void AddTypeCommand(CLI::App& app, CommandAction& chosen);
void AddRegCommand(CLI::App& app, CommandAction& chosen);
void AddAddCommand(CLI::App& app, CommandAction& chosen);
void AddFreshenCommand(CLI::App& app, CommandAction& chosen);
void AddMoveCommand(CLI::App& app, CommandAction& chosen);
void AddDeleteCommand(CLI::App& app, CommandAction& chosen);
void AddTestCommand(CLI::App& app, CommandAction& chosen);
void AddConvertCommand(CLI::App& app, CommandAction& chosen);
void AddGzipCommand(CLI::App& app, CommandAction& chosen);

}  // namespace orvix::cli
