/* Test-only preload library: lets libserialport open a pseudo-terminal.
 * A pty has no modem lines, so the modem-line ioctls fail with ENOTTY; they
 * are reported as successful here (with DSR and CTS up for TIOCMGET).
 * A pty has no parity bit either: this kernel refuses PARENB on it with
 * EINVAL, so tcsetattr is retried without the parity bits, as a UART would
 * accept them. A test can also make one port name look busy (held by another
 * program): opening the path in TARVOLA_TEST_BUSY_PORT fails with EBUSY.
 * Every other call reaches the real function untouched. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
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

static int is_busy(const char *path)
{
    const char *busy = getenv("TARVOLA_TEST_BUSY_PORT");
    return busy && *busy && path && strcmp(path, busy) == 0;
}

typedef int (*open_fn)(const char *, int, ...);

static int call_open(const char *symbol, open_fn *real, const char *path, int flags, va_list args)
{
    if (!*real) {
        *real = (open_fn)dlsym(RTLD_NEXT, symbol);
    }
    if (is_busy(path)) {
        errno = EBUSY;
        return -1;
    }
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        mode = va_arg(args, mode_t);
    }
    return (*real)(path, flags, mode);
}

int open(const char *path, int flags, ...)
{
    static open_fn real_open;
    va_list args;
    va_start(args, flags);
    const int result = call_open("open", &real_open, path, flags, args);
    va_end(args);
    return result;
}

int open64(const char *path, int flags, ...)
{
    static open_fn real_open64;
    va_list args;
    va_start(args, flags);
    const int result = call_open("open64", &real_open64, path, flags, args);
    va_end(args);
    return result;
}

/* The fortified form that libserialport's sp_open calls. */
int __open_2(const char *path, int flags)
{
    typedef int (*open2_fn)(const char *, int);
    static open2_fn real_open_2;
    if (!real_open_2) {
        real_open_2 = (open2_fn)dlsym(RTLD_NEXT, "__open_2");
    }
    if (is_busy(path)) {
        errno = EBUSY;
        return -1;
    }
    return real_open_2(path, flags);
}
