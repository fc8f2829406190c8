// The command-line conventions every tool keeps: --version; exit status 0
// when done, 1 for a failure while running, 2 for a usage error, written in
// --help; usage errors as one plain "error: TEXT" line on stderr, never with
// the parser's own exit codes.
//
// Main thread, before anything else runs.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>

namespace toolcli {

inline constexpr int kRunFailure = 1;
inline constexpr int kUsageError = 2;

// Adds --version and the exit statuses to the help of app and of each of its
// subcommands; call once every subcommand is added.
inline void Conventions(CLI::App& app, const std::string& name) {
  app.set_version_flag("--version", name + " " + STARTHOST_VERSION);
  const std::string footer = "Exit status: 0 done, 1 failed while running, 2 usage error.";
  app.footer(footer);
  for (CLI::App* sub : app.get_subcommands({})) sub->footer(footer);
}

// Parses the command line. Absent when the tool goes on; otherwise the exit
// status, after the help, the version or the usage error has been printed.
inline std::optional<int> Parse(CLI::App& app, int argc, char** argv) {
  const auto print = [](const std::string& help) {
    std::cout << help << (help.ends_with('\n') ? "" : "\n");  // a subcommand's help ends without one
  };
  try {
    app.parse(argc, argv);
    return std::nullopt;
  } catch (const CLI::CallForHelp&) {
    print(app.help());
  } catch (const CLI::CallForAllHelp&) {
    print(app.help("", CLI::AppFormatMode::All));
  } catch (const CLI::CallForVersion& e) {
    std::cout << e.what() << '\n';
  } catch (const CLI::ParseError& e) {
    std::cerr << "error: " << e.what() << "\nRun with --help for more information.\n";
    return kUsageError;
  }
  return 0;
}

// A whole number from min to max in plain decimal digits, with a plain
// message for anything else (a sign, blanks, a fraction, too large).
inline CLI::Validator WholeNumber(std::uint64_t min, std::uint64_t max) {
  const std::string range = max != UINT64_MAX ? "a whole number from " + std::to_string(min) + " to " + std::to_string(max)
                            : min == 0        ? std::string("a whole number")
                                              : "a whole number of " + std::to_string(min) + " or more";
  return CLI::Validator(
      [min, max, range](std::string& text) -> std::string {
        const std::string wanted = "expected " + range + ", got \"" + text + "\"";
        if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return wanted;
        std::uint64_t value = 0;
        for (char c : text) {
          const auto digit = static_cast<std::uint64_t>(c - '0');
          if (value > (UINT64_MAX - digit) / 10) return wanted;
          value = value * 10 + digit;
        }
        return value < min || value > max ? wanted : std::string();
      },
      range);
}

}  // namespace toolcli
