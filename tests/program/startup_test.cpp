#include "program/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/signals.h"
#include "support/ending_of.h"

namespace lexdrill {
namespace {

TEST(StartUpTest, SystemVersionVerdict) {
  struct Case {
    int major;
    int minor;
    VersionVerdict verdict;
  };
  const Case cases[] = {
      {1, 99, VersionVerdict::EndAtOnce}, {2, 0, VersionVerdict::TooOld},
      {2, 9, VersionVerdict::TooOld},     {2, 10, VersionVerdict::Run},
      {3, 0, VersionVerdict::Run},        {6, 1, VersionVerdict::Run},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.major * 100 + c.minor);
    EXPECT_EQ(CheckSystemVersion({c.major, c.minor}), c.verdict);
  }
}

// What each verdict does: no kernel is old enough to be turned away, so the step is run here on
// the versions themselves.
TEST(StartUpTest, SystemVersionChecks) {
  struct Case {
    platform::SystemVersion version;
    const char* output;
    int exitCode;
    bool returned;
  };
  const Case cases[] = {
      {{1, 99}, "", 0, false},  // the end at once, nothing written
      {{2, 9}, "\r\nrun-time error R6004\r\n- MS-DOS 2.10 or later required", 255, false},
      {{2, 10}, "", -1, true},  // the run goes on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version.major * 100 + c.version.minor);
    const Ending ending = EndingOf([&] { EndIfSystemTooOld(c.version); });
    EXPECT_EQ(ending.output, c.output);
    EXPECT_EQ(ending.exitCode, c.exitCode);
    EXPECT_EQ(ending.returned, c.returned);
  }
}

// Start-up quiets SIGPIPE before this step: a reader that has gone loses the report, and the
// run still ends with its exit code.
TEST(StartUpTest, TheVersionReportToAGoneReaderEndsWith255) {
  const Ending ending = EndingOf(
      [] {
        platform::InstallQuietInterrupt();
        EndIfSystemTooOld({2, 9});
      },
      true);
  EXPECT_EQ(ending.signal, 0);
  EXPECT_EQ(ending.exitCode, 255);
}

TEST(StartUpTest, No87EntryAndItsValue) {
  struct Case {
    std::vector<std::string> environment;
    bool present;
    std::string value;
  };
  const Case cases[] = {
      {{"PATH=/bin"}, false, ""},
      {{"PATH=/bin", "NO87=Software floating point"}, true, "Software floating point"},
      {{"NO87=   spaced"}, true, "spaced"},
      {{"NO87="}, true, ""},
      {{"NO87=    "}, true, ""},
      {{"no87=lower"}, false, ""},  // upper case, exact
      {{"NO87X=near"}, false, ""},
      {{"XNO87=near"}, false, ""},
  };
  for (const Case& c : cases) {
    std::vector<char*> environment;
    for (const std::string& entry : c.environment)
      environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
    const No87Entry entry = FindNo87(environment.data());
    EXPECT_EQ(entry.present, c.present);
    if (entry.present) {
      EXPECT_EQ(std::string(entry.value), c.value);
    }
  }
}

TEST(StartUpTest, No87PresentMeansSoftwareArithmetic) {
  struct Case {
    std::vector<std::string> environment;
    ArithmeticUnit unit;
  };
  const ArithmeticUnit unit =
      CoprocessorAvailable() ? ArithmeticUnit::Coprocessor : ArithmeticUnit::Software;
  const std::vector<Case> cases = {
      {{"HOME=/root"}, unit},
      {{"NO87="}, ArithmeticUnit::Software},
      {{"NO87=  "}, ArithmeticUnit::Software},
      {{"PATH=/bin", "NO87=software please"}, ArithmeticUnit::Software},
      {{"no87=x", "NO87X=y"}, unit},  // only the exact upper-case entry counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.back());
    std::vector<char*> environment;
    for (const std::string& entry : c.environment)
      environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
    EXPECT_EQ(ArithmeticFor(FindNo87(environment.data())), c.unit);
  }
}

}  // namespace
}  // namespace lexdrill
