#pragma once
// Waiting in the desktop tests for something another process does.
#include <chrono>
#include <thread>

namespace testsupport {

// Asks `test` every 100 ms until it holds; false when `seconds` pass first.
template <typename Test>
bool eventually(Test test, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!test()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace testsupport
