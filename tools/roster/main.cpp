// starthost-roster: the manifest of compiled forms that the host carries for
// game code, for people and tools.
//
//   list        every entry, one canonical text a line, sorted
//   check TEXT  the canonical form of TEXT and every generic type it needs,
//               one a line; exit 0 when all are provided, 1 when one is not
//               (the reason on stderr), 2 when TEXT does not parse
//
// Errors go to stderr as "error: TEXT".
#include <CLI/CLI.hpp>
#include <iostream>
#include <string>

#include "engine/base/errors.h"
#include "roster/Registry.h"

int main(int argc, char** argv) {
  CLI::App app{"Lists and checks the manifest of compiled forms the host carries."};
  app.require_subcommand(1);
  app.add_subcommand("list", "Print every entry of the manifest, sorted");
  std::string text;
  auto* check = app.add_subcommand("check", "Answer whether a combination is provided");
  check->add_option("TEXT", text, "A combination in the text form, e.g. \"order-by<object, float64>\"")->required();
  CLI11_PARSE(app, argc, argv);

  const roster::Registry& registry = roster::Registry::Get();
  if (app.got_subcommand("list")) {
    for (const roster::Entry& entry : registry.Entries()) std::cout << entry.text << '\n';
    return 0;
  }
  try {
    roster::Registry::Answer answer = registry.Check(text);
    for (const roster::Combination& requirement : answer.requirements) std::cout << requirement.Text() << '\n';
    if (answer.Provided()) return 0;
    std::cerr << "not provided: " << answer.Reason() << '\n';
    return 1;
  } catch (const engine::FormatError& e) {
    std::cerr << "error: " << e.what() << '\n';
    return 2;
  }
}
