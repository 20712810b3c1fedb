// The least a program can pay to run git: start it and, at most, keep what it
// writes. engine_vs_git_bench times this beside git started directly, so the
// cost of a second process start and of a real sink shows on its own. Plain C
// on libc alone: no runtime of its own to load or start.
//
//   git_start_floor null|file [NAME=VALUE...] <git> [git arguments...]
//                             [; <input> [NAME=VALUE...] <git> [git arguments...]]...
//     null: git's output goes to /dev/null.
//     file: git's output goes into a memory file whose every page is read
//           once the last git has exited, so the bytes were really made and
//           taken.
//     Each further command, after a lone ";", runs once the one before it
//     has exited, with standard input from the file <input>; the first
//     reads /dev/null. <git> is an absolute path; the NAME=VALUE before it
//     are laid over this process's environment for that command alone.
//
// git runs in this process's folder, its errors where this process's go. Exits with the highest status of the gits; 125 when this
// program fails, 126 when a git ends on a signal.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

static int git_start_floor_fail(const char* what) {
    const char prefix[] = "git_start_floor: ";
    if (write(STDERR_FILENO, prefix, sizeof prefix - 1) < 0 || write(STDERR_FILENO, what, strlen(what)) < 0 ||
        write(STDERR_FILENO, "\n", 1) < 0) {
    }
    return 125;
}

// This process's environment with `assignments` laid over it.
static char** git_start_floor_environment(char** assignments, int count) {
    size_t inherited = 0;
    while (environ[inherited]) ++inherited;
    char** result = malloc((inherited + (size_t)count + 1) * sizeof *result);
    if (!result) return NULL;
    size_t used = 0;
    for (size_t i = 0; i < inherited; ++i) {
        const char* equals = strchr(environ[i], '=');
        const size_t length = equals ? (size_t)(equals - environ[i]) : strlen(environ[i]);
        int replaced = 0;
        for (int j = 0; j < count && !replaced; ++j) {
            replaced = strncmp(assignments[j], environ[i], length) == 0 && assignments[j][length] == '=';
        }
        if (!replaced) result[used++] = environ[i];
    }
    for (int j = 0; j < count; ++j) result[used++] = assignments[j];
    result[used] = NULL;
    return result;
}

int main(int argc, char** argv) {
    if (argc < 3 || (strcmp(argv[1], "null") != 0 && strcmp(argv[1], "file") != 0)) {
        return git_start_floor_fail("usage: git_start_floor null|file [NAME=VALUE...] <git> [arguments...] [; <input> ...]...");
    }
    const int keep = strcmp(argv[1], "file") == 0;
    const int sink = keep ? memfd_create("git-output", MFD_CLOEXEC) : open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0) return git_start_floor_fail("cannot open the output sink");

    int highest = 0;
    const char* input = "/dev/null";
    for (int at = 2; at < argc;) {
        int end = at;
        while (end < argc && strcmp(argv[end], ";") != 0) ++end;
        int program = at;
        while (program < end && argv[program][0] != '/' && strchr(argv[program], '=')) ++program;
        if (program == end) return git_start_floor_fail("a command without a program");
        char** environment = git_start_floor_environment(argv + at, program - at);
        if (!environment) return git_start_floor_fail("cannot make the environment");
        char* saved = argv[end < argc ? end : at];
        if (end < argc) argv[end] = NULL;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input, O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, sink, STDOUT_FILENO);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[program], &actions, NULL, argv + program, environment);
        posix_spawn_file_actions_destroy(&actions);
        free(environment);
        if (end < argc) argv[end] = saved;
        if (rc != 0) return git_start_floor_fail("cannot start git");
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) return git_start_floor_fail("cannot wait for git");
        }
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 126;
        if (code > highest) highest = code;
        if (end + 2 >= argc) break;
        input = argv[end + 1];
        at = end + 2;
    }

    if (keep) {
        struct stat info;
        if (fstat(sink, &info) != 0) return git_start_floor_fail("cannot size the output");
        if (info.st_size > 0) {
            const size_t size = (size_t)info.st_size;
            const unsigned char* bytes = mmap(NULL, size, PROT_READ, MAP_PRIVATE, sink, 0);
            if (bytes == MAP_FAILED) return git_start_floor_fail("cannot map the output");
            // One byte per page: each page is brought in, as any reader would.
            const size_t page = (size_t)sysconf(_SC_PAGESIZE);
            unsigned sum = 0;
            for (size_t at = 0; at < size; at += page) sum += bytes[at];
            // Kept live, so the loop is not dropped as unused.
            __asm__ volatile("" : : "r"(sum));
            munmap((void*)bytes, size);
        }
    }
    close(sink);
    return highest;
}
