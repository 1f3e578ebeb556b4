#pragma once
// Work handed to a second processor where one can be had.

#include <array>
#include <cstddef>
#include <system_error>
#include <thread>
#include <utility>

namespace brhtml {

// Starts work on a second thread, joined when the thread goes out of scope;
// gives an empty thread where none can be started, and the caller then does
// the work itself.
template <class Work>
std::jthread OnSecondThread(Work work) {
    try {
        return std::jthread(std::move(work));
    } catch (const std::system_error&) {
        return {};
    }
}

// Does work(i) for each i below count, at most Most: 0 on this thread,
// each other on a thread of its own (one that cannot be started, here after
// 0). Returns once all are done; an error of work(0) comes through once the
// others are.
template <std::size_t Most, class Work>
void OnThreads(std::size_t count, const Work& work) {
    std::array<std::jthread, Most> threads;
    for (std::size_t i = 1; i < count; ++i) threads[i] = OnSecondThread([&work, i] { work(i); });
    work(0);
    for (std::size_t i = 1; i < count; ++i)
        if (!threads[i].joinable()) work(i);
}

}  // namespace brhtml
