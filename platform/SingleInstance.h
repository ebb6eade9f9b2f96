#pragma once
// One running player per user: an advisory lock on a file in the user's runtime
// folder, held for the life of the process and dropped by the system when it
// ends, however it ends. Needs no Qt, so it can run before anything is built.
#include <string>

class SingleInstance {
public:
    // The lock file is <runtime folder>/<name>.lock ($XDG_RUNTIME_DIR, else /tmp/<name>-<uid>.lock).
    explicit SingleInstance(const std::string &name);
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process now holds the lock; false when another process does.
    bool acquire();
    const std::string &path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};
