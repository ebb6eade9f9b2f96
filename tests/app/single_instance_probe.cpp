// A stand-in for the player's start, for the single-instance tests, run as
// whichever user the test picks:
//   single_instance_probe lock <fallback parent>
//       takes the player's lock as the player does and prints "held <folder>",
//       "taken <folder>" (another copy holds it) or "unguarded" (no safe
//       place); a copy that may run stays until its input closes.
//   single_instance_probe hold <file>
//       another user's hold on a file: made writable by all, locked, kept
//       until the input closes; prints "held".
//   single_instance_probe show <folder>
//       asks the copy listening there to show its window, as a second copy
//       does; prints "answered" or "unanswered".
#include "platform/desktop/ShowRequest.h"
#include "platform/desktop/SingleInstance.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
void waitForEndOfInput()
{
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) {
    }
}
} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    if (std::strcmp(argv[1], "hold") == 0) {
        umask(0);
        const int fd = open(argv[2], O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
            return 1;
        std::printf("held\n");
        std::fflush(stdout);
        waitForEndOfInput();
        return 0;
    }
    if (std::strcmp(argv[1], "show") == 0) {
        std::printf(RequestShow(argv[2], 2000) ? "answered\n" : "unanswered\n");
        return 0;
    }
    SingleInstance instance("lumoplayer", argv[2]);
    const bool runs = instance.acquire();
    if (!runs)
        std::printf("taken %s\n", instance.directory().c_str());
    else if (instance.isHeld())
        std::printf("held %s\n", instance.directory().c_str());
    else
        std::printf("unguarded\n");
    std::fflush(stdout);
    if (runs)
        waitForEndOfInput();
    return 0;
}
