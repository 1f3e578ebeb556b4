// Every end-to-end suite waits for Wine's desktop and clipboard manager
// before its first scenario (see WaitForDesktop).

#include <gtest/gtest.h>

#include "harness.h"

namespace brhtml::e2e {
namespace {

class DesktopWarmUp : public testing::Environment {
public:
    void SetUp() override { WaitForDesktop(); }
};

const auto* const WarmUp = testing::AddGlobalTestEnvironment(new DesktopWarmUp);

}  // namespace
}  // namespace brhtml::e2e
