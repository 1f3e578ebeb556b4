// Runs a fuzz target on every saved input of the folders or files named on
// the command line, so the corpus is replayed in every build, with any
// compiler, as a plain test. When an input breaks a property, crashes or
// trips a sanitizer, the run names that input before it ends.

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
#define BRHTML_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define BRHTML_REPLAY_SANITIZED 1
#endif
#endif

#ifdef BRHTML_REPLAY_SANITIZED
extern "C" void __sanitizer_set_death_callback(void (*callback)(void));
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The input being replayed, for the last words of a run that it ends.
std::string current;

void NameCurrentInput() {
    if (current.empty()) return;
    std::fputs("while replaying the saved input ", stderr);
    std::fputs(current.c_str(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

extern "C" void OnFatalSignal(int signal) {
    NameCurrentInput();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void Replay(const std::filesystem::path& file) {
    current = file.string();
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    current.clear();
}

}  // namespace

int main(int argc, char** argv) {
    // A broken property aborts; a crash raises one of the others.
    for (const int signal : {SIGABRT, SIGSEGV, SIGFPE, SIGILL}) std::signal(signal, OnFatalSignal);
#ifdef BRHTML_REPLAY_SANITIZED
    __sanitizer_set_death_callback(NameCurrentInput);
#endif
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = argv[i];
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                Replay(entry.path());
                ++count;
            }
        } else {
            Replay(path);
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    return count > 0 ? 0 : 1;
}
