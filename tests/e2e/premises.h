#pragma once
// Tests that need something of the machine (a code page, a locale, a real
// Windows) are skipped with the reason where it is missing, not failed: the
// summary of e2e_main.cpp lists them, and a run that skipped everything
// fails there.

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "harness.h"

namespace brhtml::e2e {

// Skips the running test with the reason of the first premise this machine
// misses. From SetUp the test's body is then not run; from a body, return
// after it when IsSkipped().
inline void SkipWithout(std::initializer_list<Premise> premises) {
    for (const Premise premise : premises) {
        if (const std::optional<std::string> missing = MissingPremise(premise)) GTEST_SKIP() << *missing;
    }
}

// A fixture for tests that need every premise named.
template <Premise... Needed>
class Needing : public testing::Test {
protected:
    void SetUp() override { SkipWithout({Needed...}); }
};

}  // namespace brhtml::e2e
