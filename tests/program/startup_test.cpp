#include "program/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
