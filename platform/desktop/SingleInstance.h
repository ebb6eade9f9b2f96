#pragma once
// One running player per user: an advisory lock on a file in a folder of the
// user's own, held for the life of the process and dropped by the system when
// it ends, however it ends. Needs no Qt, so it can run before anything is built.
//
// The folder is the user's runtime folder ($XDG_RUNTIME_DIR) when it is one
// only the user can write to, else a private folder <parent>/<name>-<uid>
// (made with mode 0700), and only when it is the user's own, not writable by
// anyone else, and not a symbolic link; the lock file in it must be the
// user's own regular file. Another user can then neither hold the player's
// lock nor hand it a file of theirs. Where no such folder can be had (another
// user took the private folder's name first), the player runs without the
// rule: two players are better than none.
#include <string>

class SingleInstance {
public:
    // fallbackParent: where the private folder is made when the runtime
    // folder will not do (the system's shared temporary folder).
    explicit SingleInstance(const std::string &name, std::string fallbackParent = "/tmp");
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process may run: it now holds the lock, or there is no
    // safe place for one. False when another copy holds it.
    bool acquire();
    bool isHeld() const { return fd_ >= 0; }
    // The folder of the lock (held here or by the other copy); empty when
    // there is no safe place. Things that belong beside the lock go here too.
    const std::string &directory() const { return directory_; }
    const std::string &path() const { return path_; }

private:
    std::string name_;
    std::string fallbackParent_;
    std::string directory_;
    std::string path_;
    int fd_ = -1;
};
