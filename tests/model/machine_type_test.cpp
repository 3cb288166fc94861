#include "model/machine_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::model {
namespace {

MachineType Type(const std::string& name, const std::string& cores) {
  MachineType t;
  t.name = name;
  t.cores = cores;
  return t;
}

std::string Names(const MachineTypes& types) {
  std::string out;
  for (const MachineType& t : types) out += (out.empty() ? "" : " ") + t.name;
  return out;
}

TEST(SortMachineTypes, PrefixDescendingThenCoresAscending) {
  struct {
    MachineTypes in;
    const char* want;
  } cases[] = {
      {{Type("b1c.4x16", "4"), Type("u1c.2x4", "2"), Type("b1c.16x64", "16")},
       "u1c.2x4 b1c.4x16 b1c.16x64"},
      // A name without "." is its own prefix: "b1c" and "b1c.x" share it.
      {{Type("b1c", "8"), Type("c1c.2x2", "2"), Type("b1c.1x1", "1")}, "c1c.2x2 b1c.1x1 b1c"},
      {{Type("m1c.56x448", "56"), Type("m1c.-1x1", "-1"), Type("m1c.+3", "+3")},
       "m1c.-1x1 m1c.+3 m1c.56x448"},
      {{}, ""},
  };
  for (auto& c : cases) {
    SortMachineTypes(&c.in);
    EXPECT_EQ(Names(c.in), c.want);
  }
}

TEST(MachineTypeLess, CoresOutsideTheSmallRangeCompareEqual) {
  struct {
    const char* a;
    const char* b;
  } equal[] = {{"4", "128"}, {"4", "x"},    {"4", ""},   {"4", " 2"},
               {"4", "+-2"}, {"-129", "1"}, {"1.5", "1"}};
  for (const auto& c : equal) {
    EXPECT_FALSE(MachineTypeLess(Type("b1c.a", c.a), Type("b1c.b", c.b))) << c.a << " " << c.b;
    EXPECT_FALSE(MachineTypeLess(Type("b1c.b", c.b), Type("b1c.a", c.a))) << c.a << " " << c.b;
  }
  EXPECT_TRUE(MachineTypeLess(Type("b1c.a", "-128"), Type("b1c.b", "127")));
  // The prefix decides before the cores are looked at.
  EXPECT_TRUE(MachineTypeLess(Type("u1c.a", "x"), Type("b1c.b", "2")));
}

TEST(SortMachineTypes, SurvivesAnOrderThatIsNotTransitive) {
  // "x" equals every other entry while the numbers order among themselves; a sort that
  // trusts the order could run off the list.
  MachineTypes types;
  for (int i = 0; i < 300; ++i) {
    types.push_back(Type("b1c." + std::to_string(i), i % 3 == 0 ? "x" : std::to_string(i % 100)));
  }
  SortMachineTypes(&types);
  EXPECT_EQ(types.size(), 300u);
}

}  // namespace
}  // namespace tq::model
