/* Test-only preload library: lets libserialport open a pseudo-terminal.
 * A pty has no modem lines, so the modem-line ioctls fail with ENOTTY; they
 * are reported as successful here (with DSR and CTS up for TIOCMGET).
 * A pty has no parity bit either: this kernel refuses PARENB on it with
 * EINVAL, so tcsetattr is retried without the parity bits, as a UART would
 * accept them. Every other call reaches the real function untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <termios.h>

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

typedef int (*tcsetattr_fn)(int, int, const struct termios *);

int tcsetattr(int fd, int optional_actions, const struct termios *termios_p)
{
    static tcsetattr_fn real_tcsetattr;
    if (!real_tcsetattr) {
        real_tcsetattr = (tcsetattr_fn)dlsym(RTLD_NEXT, "tcsetattr");
    }
    const int result = real_tcsetattr(fd, optional_actions, termios_p);
    if (result == -1 && errno == EINVAL && termios_p && (termios_p->c_cflag & PARENB)) {
        struct termios without_parity = *termios_p;
        without_parity.c_cflag &= ~(tcflag_t)(PARENB | PARODD | CMSPAR);
        return real_tcsetattr(fd, optional_actions, &without_parity);
    }
    return result;
}
