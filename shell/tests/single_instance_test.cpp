// The single-instance rule that every backend keeps (core): a later launch
// whose hand-over fails tries once more, and the first instance serves a
// hand-over only once its setup step has run, keeping those that come
// before.

#include "peloryn/shell/single_instance.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "peloryn/shell/headless.h"

namespace peloryn::shell {
namespace {

TEST(ClaimInstance, AnAttemptThatSucceedsIsTheOnlyOne) {
  for (const InstanceClaim outcome : {InstanceClaim::first, InstanceClaim::handed_over}) {
    int attempts = 0;
    const auto claimed = claim_instance([&]() -> Result<InstanceClaim> {
      ++attempts;
      return outcome;
    });
    ASSERT_TRUE(claimed.ok());
    EXPECT_EQ(claimed.value(), outcome);
    EXPECT_EQ(attempts, 1);
  }
}

TEST(ClaimInstance, AFailedAttemptIsMadeOnceMoreAndItsOutcomeStands) {
  // The running instance ended without answering: the retry finds the name
  // free and becomes the first.
  int attempts = 0;
  const auto claimed = claim_instance([&]() -> Result<InstanceClaim> {
    ++attempts;
    if (attempts == 1) return Error{"the running instance did not answer"};
    return InstanceClaim::first;
  });
  ASSERT_TRUE(claimed.ok());
  EXPECT_EQ(claimed.value(), InstanceClaim::first);
  EXPECT_EQ(attempts, 2);
}

TEST(ClaimInstance, TwoFailedAttemptsAreTheLastAndTellBothErrors) {
  int attempts = 0;
  const auto claimed = claim_instance([&]() -> Result<InstanceClaim> {
    ++attempts;
    return Error{"no answer " + std::to_string(attempts)};
  });
  ASSERT_FALSE(claimed.ok());
  EXPECT_EQ(claimed.error(), "no answer 1; once more: no answer 2");
  EXPECT_EQ(attempts, 2);
}

struct Served {
  std::vector<std::string> args;
  std::string cwd;
};

class Launches : public ::testing::Test {
 protected:
  HeadlessApp app{Registrations{}, AppContext{}};
  std::vector<Served> served;
  SecondInstanceHandler record = [this](App& on, std::vector<std::string> args, std::string cwd) {
    EXPECT_EQ(&on, &app);
    served.push_back({std::move(args), std::move(cwd)});
  };
};

TEST_F(Launches, KeptUntilTheSetupStepHasRunThenServedInOrderOnce) {
  SecondLaunches launches(record);
  launches.arrived({"--one"}, "/a");
  launches.arrived({"--two"}, "/b");
  EXPECT_TRUE(served.empty());
  EXPECT_FALSE(launches.serving());
  EXPECT_EQ(launches.kept(), 2u);

  launches.setup_done(app);
  ASSERT_EQ(served.size(), 2u);
  EXPECT_EQ(served[0].args, std::vector<std::string>({"--one"}));
  EXPECT_EQ(served[0].cwd, "/a");
  EXPECT_EQ(served[1].args, std::vector<std::string>({"--two"}));
  EXPECT_EQ(launches.kept(), 0u);

  launches.setup_done(app);
  EXPECT_EQ(served.size(), 2u) << "served twice";
  launches.arrived({"--three"}, "/c");
  ASSERT_EQ(served.size(), 3u) << "a later hand-over waits for nothing";
  EXPECT_EQ(served[2].cwd, "/c");
}

TEST_F(Launches, OneThatArrivesWhileTheHandlerRunsFollowsIt) {
  std::vector<std::string> order;
  SecondLaunches* self = nullptr;
  SecondLaunches launches([&](App&, std::vector<std::string> args, std::string) {
    order.push_back("begin " + args.front());
    // The handler turns the loop, which brings the next hand-over in.
    if (args.front() == "a") self->arrived({"b"}, "");
    order.push_back("end " + args.front());
  });
  self = &launches;
  launches.setup_done(app);
  launches.arrived({"a"}, "");
  EXPECT_EQ(order, std::vector<std::string>({"begin a", "end a", "begin b", "end b"}));
}

TEST_F(Launches, WithoutAHandlerNothingIsKept) {
  SecondLaunches launches(nullptr);
  launches.arrived({"--one"}, "/a");
  EXPECT_EQ(launches.kept(), 0u);
  launches.setup_done(app);
  EXPECT_TRUE(launches.serving());
}

}  // namespace
}  // namespace peloryn::shell
