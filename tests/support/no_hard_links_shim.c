/* Preloaded into a child process (LD_PRELOAD) to stand for a file system without hard links, such as FAT or exFAT:
 * link() fails with the error number in ORLAMO_SHIM_LINK_ERRNO, and renameat2() with the one in
 * ORLAMO_SHIM_RENAMEAT2_ERRNO when that is set (as on a file system that knows no RENAME_NOREPLACE). When
 * ORLAMO_SHIM_MEANWHILE names a file, the first refused link() writes "made meanwhile" there first: another program
 * that made the same file just then. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int ErrnoFrom(const char* name) {
    const char* value = getenv(name);
    return value && *value ? atoi(value) : 0;
}

int link(const char* from, const char* to) {
    const int refused = ErrnoFrom("ORLAMO_SHIM_LINK_ERRNO");
    if (!refused) {
        int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
        return real(from, to);
    }
    const char* meanwhile = getenv("ORLAMO_SHIM_MEANWHILE");
    if (meanwhile && *meanwhile) {
        const int fd = open(meanwhile, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0) {
            const char text[] = "made meanwhile";
            if (write(fd, text, sizeof text - 1) < 0) perror("shim");
            close(fd);
        }
    }
    errno = refused;
    return -1;
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
    const int refused = ErrnoFrom("ORLAMO_SHIM_RENAMEAT2_ERRNO");
    if (refused) {
        errno = refused;
        return -1;
    }
    int (*real)(int, const char*, int, const char*, unsigned) =
        (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
    return real(fromDir, from, toDir, to, flags);
}
