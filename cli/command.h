// The subcommands of diskbattle-cli: each adds itself, with its options and
// its help, to the command line and runs itself once that has been parsed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

struct Command {
  CLI::App* subcommand = nullptr;
  // Writes the command's result to `out` and its progress to `progress`;
  // throws InputError on bad input.
  std::function<void(std::ostream& out, std::ostream& progress)> run;
  // Writes to standard output as it goes, not only at the end: a long-running
  // command whose first line someone waits for.
  bool streams = false;
};

// Each adds its subcommand to `app`.
Command addTrialCommand(CLI::App& app);
Command addShotCommand(CLI::App& app);
Command addSimulateCommand(CLI::App& app);
Command addArenaCommand(CLI::App& app);
Command addMergeCommand(CLI::App& app);
Command addLadderCommand(CLI::App& app);
Command addLevelsCommand(CLI::App& app);
Command addBenchCommand(CLI::App& app);
Command addShotListCommand(CLI::App& app);
Command addPlayShotsCommand(CLI::App& app);
Command addPlayCommand(CLI::App& app);
Command addServeCommand(CLI::App& app);
Command addVersusCommand(CLI::App& app);

// The required POSITION argument, a position file whose format the command's help explains.
void addPositionArgument(CLI::App& command, std::string& file);

// `seed` where `option` was given, none otherwise.
std::optional<std::uint64_t> seedOf(const CLI::Option* option, std::uint64_t seed);
