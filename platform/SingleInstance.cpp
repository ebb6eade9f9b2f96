/*
 * Lets one process hold a non-blocking flock; the open descriptor in fd_ is the lock, so it stays
 * open until destruction.
 */
#include "platform/SingleInstance.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

SingleInstance::SingleInstance(const std::string &name)
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        path_ = std::string(runtime) + "/" + name + ".lock";
    else
        path_ = "/tmp/" + name + "-" + std::to_string(getuid()) + ".lock";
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
    // O_CLOEXEC keeps programs started from here from inheriting the descriptor and holding the
    // lock after this process ends.
    const int fd = open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true; // cannot tell: better two players than none
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}
