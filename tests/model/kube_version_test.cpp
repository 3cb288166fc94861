/*
 * Checks that versions are ordered by number and not as text: 1.9.10 must come after 1.9.8, and
 * 1.10.0 after both, though text order would put each of them first.
 */
#include "model/kube_version.h"

#include <gtest/gtest.h>

namespace tq::model {
namespace {

KubeVersion Version(int major, int minor, int patch) {
  KubeVersion v;
  v.major = major;
  v.minor = minor;
  v.patch = patch;
  return v;
}

TEST(KubeVersion, SortsNumericallyAndPrints) {
  KubeVersions versions = {Version(1, 10, 0), Version(1, 9, 7), Version(2, 0, 0), Version(1, 9, 10),
                           Version(1, 9, 8)};
  SortKubeVersions(&versions);
  std::string order;
  for (const KubeVersion& v : versions) order += ToString(v) + " ";
  EXPECT_EQ(order, "1.9.7 1.9.8 1.9.10 1.10.0 2.0.0 ");
  EXPECT_EQ(ToString(Version(1, 7, 4)), "1.7.4");
}

}  // namespace
}  // namespace tq::model
