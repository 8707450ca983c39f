#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <iostream>
#include <new>

#include "cli/cli.h"

namespace orvix::cli {
namespace {

// Every command, in the order the overview shows them.
constexpr CommandAdder kCommands[] = {
    AddListCommand,
    AddExtractCommand,
    AddTypeCommand,
    AddRegCommand,
    AddAddCommand,
    AddFreshenCommand,
    AddMoveCommand,
    AddDeleteCommand,
    AddTestCommand,
    AddConvertCommand,
    AddGzipCommand,
};

constexpr const char* kExitStatusText =
    "Exit status: 0 success, 1 warnings (some entries skipped), 2 failure.";

// The innermost command the parser chose so far ("reg export"), or the program itself.
const CLI::App* Chosen(const CLI::App& app) {
  const CLI::App* at = &app;
  while (!at->get_subcommands().empty()) at = at->get_subcommands().front();
  return at;
}

// Its words after the program's name: "reg export", or "" before a command is known.
std::string ChosenName(const CLI::App& app) {
  std::string name;
  for (const CLI::App* at = &app; !at->get_subcommands().empty();) {
    at = at->get_subcommands().front();
    name += (name.empty() ? "" : " ") + at->get_name();
  }
  return name;
}

// Runs the chosen command. A command reports what it can with the file it concerns; this is
// the last stop for anything else, which must still end as a failure with a reason.
int RunChosen(const CommandAction& action, const std::string& name, Io io) {
  try {
    return action(io);
  } catch (const std::bad_alloc&) {
    io.err << "orvix-cli " << name << ": out of memory\n";
  } catch (const std::exception& e) {
    io.err << "orvix-cli " << name << ": " << e.what() << "\n";
  }
  return kExitFailure;
}

}  // namespace

int Run(const std::vector<std::string>& args, Io io) {
  CLI::App app{"Orvix archive manager, console front end", "orvix-cli"};
  app.footer(kExitStatusText);
  app.require_subcommand(1);
  CommandAction chosen;
  for (CommandAdder add : kCommands) add(app, chosen);

  if (!args.empty() && !args[0].empty() && args[0][0] != '-' &&
      app.get_subcommands([&](const CLI::App* command) { return command->get_name() == args[0]; }).empty()) {
    io.err << "orvix-cli: unknown command '" << args[0] << "'\n"
           << "Run 'orvix-cli --help' for the list of commands.\n";
    return kExitFailure;
  }
  // The parser takes its arguments last one first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    io.out << Chosen(app)->help();
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    io.out << app.help("", CLI::AppFormatMode::All);
    return kExitOk;
  } catch (const CLI::ParseError& e) {
    const std::string name = ChosenName(app);
    io.err << "orvix-cli" << (name.empty() ? "" : " " + name) << ": " << e.what() << "\n"
           << "Run 'orvix-cli " << (name.empty() ? "" : name + " ") << "--help' for more information.\n";
    return kExitFailure;
  }
  if (!chosen) return kExitFailure;
  return RunChosen(chosen, ChosenName(app), io);
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args, Io{std::cout, std::cerr});
}

}  // namespace orvix::cli
