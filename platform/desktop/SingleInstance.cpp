#include "platform/desktop/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder at path, opened without following a link, when it belongs to
// this user and nobody else may write to it; -1 otherwise.
int openOwnFolder(const std::string &path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()
        || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The lock file in the folder, when it is this user's own regular file; -1 otherwise.
int openOwnLockFile(int folder, const std::string &name)
{
    const int fd = openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

SingleInstance::SingleInstance(const std::string &name, std::string fallbackParent)
    : name_(name), fallbackParent_(std::move(fallbackParent))
{
}

SingleInstance::~SingleInstance()
{
    if (fd_ >= 0)
        close(fd_); // releases the lock
}

bool SingleInstance::acquire()
{
    if (fd_ >= 0)
        return true;
    const std::string privateFolder = fallbackParent_ + "/" + name_ + "-" + std::to_string(geteuid());
    std::string folders[2];
    int count = 0;
    if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/')
        folders[count++] = runtime;
    folders[count++] = privateFolder;

    for (int i = 0; i < count; ++i) {
        if (folders[i] == privateFolder && mkdir(privateFolder.c_str(), 0700) != 0 && errno != EEXIST)
            continue;
        const int folder = openOwnFolder(folders[i]);
        if (folder < 0)
            continue;
        const int fd = openOwnLockFile(folder, name_ + ".lock");
        close(folder);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool taken = errno == EWOULDBLOCK;
            close(fd);
            if (!taken)
                continue; // a folder that takes no locks
            directory_ = folders[i];
            path_ = directory_ + "/" + name_ + ".lock";
            return false; // another copy runs
        }
        directory_ = folders[i];
        path_ = directory_ + "/" + name_ + ".lock";
        fd_ = fd;
        return true;
    }
    // No folder of our own to be had: better two players than none.
    directory_.clear();
    path_.clear();
    return true;
}
