/* A stand-in for a library a program needs, under that library's file name:
   loading it leaves a mark, the file named by FAKELIB_MARK. */
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

__attribute__((constructor)) static void leaveMark(void)
{
    const char *mark = getenv("FAKELIB_MARK");
    if (mark) {
        int fd = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
    }
}
