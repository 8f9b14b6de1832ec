#pragma once
// One game per player folder: two games there would write into the same logs and high-score
// file. The lock is flock() on a file in that folder, taken before the logs are truncated;
// the kernel drops it when the process ends in any way, SIGKILL included, so a stale lock
// file never keeps a game out.
#include <string>

class InstanceLock {
public:
    // path: the lock file ("gorvane.lock" in the folder of the logs); folderForMessages:
    // how the message names that folder.
    InstanceLock(std::string path, std::string folderForMessages);
    ~InstanceLock(); // releases the lock
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock without waiting. False when another game holds it or the lock file
    // cannot be opened; problem() then holds the one line for the player.
    bool acquire();
    const std::string& problem() const { return problem_; }

private:
    std::string path_;
    std::string folder_;
    std::string problem_;
    int fd_ = -1;
};
