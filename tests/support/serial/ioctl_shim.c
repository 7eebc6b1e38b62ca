/* Test-only preload library: lets libserialport open a pseudo-terminal.
 * A pty has no modem lines, so the modem-line ioctls fail with ENOTTY; they
 * are reported as successful here (with DSR and CTS up for TIOCMGET). Every
 * other call reaches the real ioctl untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>

typedef int (*ioctl_fn)(int, unsigned long, ...);

int ioctl(int fd, unsigned long request, ...)
{
    static ioctl_fn real_ioctl;
    if (!real_ioctl) {
        real_ioctl = (ioctl_fn)dlsym(RTLD_NEXT, "ioctl");
    }
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);

    const int result = real_ioctl(fd, request, argument);
    if (result == -1 && errno == ENOTTY &&
        (request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC)) {
        if (request == TIOCMGET && argument) {
            *(int *)argument = TIOCM_DSR | TIOCM_CTS | TIOCM_CAR;
        }
        errno = 0;
        return 0;
    }
    return result;
}
