// The main of the end-to-end suites: GoogleTest's run, then a summary of
// the tests skipped because the machine lacks what they need, each with its
// reason. A run that skipped every test it ran fails: it showed nothing, and
// must not pass unseen.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class SkipSummary : public testing::EmptyTestEventListener {
public:
    void OnTestEnd(const testing::TestInfo& info) override {
        ++ran_;
        const testing::TestResult& result = *info.result();
        if (!result.Skipped()) return;
        std::string reason;
        for (int i = 0; i < result.total_part_count(); ++i) {
            const testing::TestPartResult& part = result.GetTestPartResult(i);
            if (part.skipped()) reason = part.message();
        }
        // GoogleTest puts its own word before the streamed reason.
        if (reason.rfind("Skipped\n", 0) == 0) reason.erase(0, 8);
        for (char& c : reason)
            if (c == '\n' || c == '\r') c = ' ';
        skips_.push_back(std::string(info.test_suite_name()) + "." + info.name() + " (" +
                         (reason.empty() ? "no reason given" : reason) + ")");
    }

    int Ran() const { return ran_; }
    const std::vector<std::string>& Skips() const { return skips_; }

private:
    int ran_ = 0;
    std::vector<std::string> skips_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    auto* summary = new SkipSummary;  // the listener list owns it
    testing::UnitTest& unit = *testing::UnitTest::GetInstance();
    unit.listeners().Append(summary);
    int status = RUN_ALL_TESTS();

    const int ran = summary->Ran();
    if (ran == 0) return status;  // only listed, or nothing matched the filter
    std::printf("skipped %zu of %d%s\n", summary->Skips().size(), ran, summary->Skips().empty() ? "" : ":");
    for (const std::string& skip : summary->Skips()) std::printf("  %s\n", skip.c_str());
    if (summary->Skips().size() == static_cast<std::size_t>(ran)) {
        std::printf("every test was skipped: this run showed nothing\n");
        status = 1;
    }
    std::fflush(stdout);
    return status;
}
