/*
 * Runs the roster tool as a separate process and compares its exit status and output with fixed
 * expectations. One test walks the whole listing, the others send single texts to the check
 * command, and all go through the fixture's helper, which runs in a temporary folder of its own.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "support/TempDir.h"
#include "tools/ToolRun.h"

namespace fs = std::filesystem;

namespace {

using tooltest::ToolRun;

class RosterTool : public ::testing::Test {
 protected:
  ToolRun Tool(const std::string& args) { return tooltest::RunTool("starthost-roster", args, dir_); }

  testsupport::TempDir tmp_{"starthost-roster-tool"};
  const fs::path dir_ = tmp_.path();
};

TEST_F(RosterTool, ListPrintsEveryEntryOnceSortedInTheTextForm) {
  ToolRun run = Tool("list");
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string line, previous;
  int count = 0;
  bool sawOrderBy = false, sawPlain = false;
  while (std::getline(lines, line)) {
    // Strictly less, so this one comparison proves both the order and the absence of duplicates.
    // The first line is compared with an empty string, so a leading blank line fails too.
    EXPECT_LT(previous, line);
    previous = line;
    ++count;
    sawOrderBy |= line == "order-by-descending<object, float64>";
    sawPlain |= line == "construct-target-id";
  }
  EXPECT_GT(count, 200);
  EXPECT_TRUE(sawOrderBy);
  EXPECT_TRUE(sawPlain);
  // An object kind is listed as plain "object", without the parenthesised detail that check
  // accepts as input.
  EXPECT_EQ(run.out.find("object("), std::string::npos);
}

TEST_F(RosterTool, CheckAnswersWithTheCanonicalFormAndExitStatus) {
  struct Case {
    const char* text;
    int status;
    const char* out;
    const char* err;
  };
  // The single quotes are for the shell, which would otherwise take < and > as redirections.
  // Status 0 means provided, 1 readable but not provided, 2 unreadable. A nested kind yields one
  // output line per level, with the inner dictionary shown as object in the outer one. Positions
  // count from 1: "list<" takes five characters, so "frob" starts at 6.
  for (const Case& c : {
           Case{"'order-by-descending<object(entity), float64>'", 0, "order-by-descending<object, float64>\n", ""},
           Case{"'list<dictionary<Enum, int32>>'", 0, "list<object>\ndictionary<Enum, int32>\n", ""},
           Case{"'hash-set<float64>'", 1, "hash-set<float64>\n",
                "not provided: no compiled form of hash-set<float64> in the manifest\n"},
           Case{"'list<frob>'", 2, "", "error: cannot read \"list<frob>\": unknown kind 'frob' at position 6\n"},
       }) {
    SCOPED_TRACE(c.text);
    ToolRun run = Tool(std::string("check ") + c.text);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(RosterTool, CheckWithoutATextIsAUsageError) {
  ToolRun run = Tool("check");
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("TEXT"), std::string::npos);
}

}  // namespace
