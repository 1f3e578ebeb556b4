#pragma once
// Work handed to a second processor where one can be had.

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

}  // namespace brhtml
