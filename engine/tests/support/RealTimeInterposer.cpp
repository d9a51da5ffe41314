// The libc declarations must be plain ones, not fortified inline wrappers, to be defined here.
#undef _FORTIFY_SOURCE
#include "engine/tests/support/RealTimeInterposer.h"

#include "foundation/object/RealTimeGuard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <mutex>

namespace {

std::atomic<uint64_t> gLocks{0};
std::atomic<uint64_t> gWaits{0};
std::atomic<uint64_t> gSystemCalls{0};
std::atomic<uint64_t> gWakes{0};

inline void count(std::atomic<uint64_t>& counter)
{
    if (lumetra::inRealTimeSection())
        counter.fetch_add(1, std::memory_order_relaxed);
}

// The next definition of `name` after this binary's (libc's, or a sanitizer's interceptor),
// resolved on first use without a guarded static: the guard itself may wait through syscall().
#define LUMETRA_REAL(name)                                       \
    static std::atomic<void*> realSlot{nullptr};                 \
    void* found = realSlot.load(std::memory_order_acquire);      \
    if (!found) {                                                \
        found = dlsym(RTLD_NEXT, #name);                         \
        realSlot.store(found, std::memory_order_release);        \
    }                                                            \
    const auto real = reinterpret_cast<decltype(&::name)>(found)

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* m)
{
    LUMETRA_REAL(pthread_mutex_lock);
    count(gLocks);
    return real(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m)
{
    LUMETRA_REAL(pthread_mutex_trylock);
    count(gLocks);
    return real(m);
}
int pthread_mutex_timedlock(pthread_mutex_t* m, const struct timespec* t)
{
    LUMETRA_REAL(pthread_mutex_timedlock);
    count(gLocks);
    return real(m, t);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
    LUMETRA_REAL(pthread_rwlock_rdlock);
    count(gLocks);
    return real(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
    LUMETRA_REAL(pthread_rwlock_wrlock);
    count(gLocks);
    return real(l);
}
int pthread_cond_wait(pthread_cond_t* c, pthread_mutex_t* m)
{
    LUMETRA_REAL(pthread_cond_wait);
    count(gWaits);
    return real(c, m);
}
int pthread_cond_timedwait(pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t)
{
    LUMETRA_REAL(pthread_cond_timedwait);
    count(gWaits);
    return real(c, m, t);
}
int pthread_cond_clockwait(pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const struct timespec* t)
{
    LUMETRA_REAL(pthread_cond_clockwait);
    count(gWaits);
    return real(c, m, clock, t);
}
int sem_wait(sem_t* s)
{
    LUMETRA_REAL(sem_wait);
    count(gWaits);
    return real(s);
}
int sem_timedwait(sem_t* s, const struct timespec* t)
{
    LUMETRA_REAL(sem_timedwait);
    count(gWaits);
    return real(s, t);
}

// Counts one call of syscall(): a futex call by its operation (its second argument).
__attribute__((used)) void lumetraCountSystemCall(long number, long futexOperation)
{
    if (number == SYS_futex) {
        const long op = futexOperation & FUTEX_CMD_MASK;
        count(op == FUTEX_WAKE || op == FUTEX_WAKE_BITSET || op == FUTEX_WAKE_OP ? gWakes : gWaits);
    } else {
        count(gSystemCalls);
    }
}

__attribute__((used)) void* lumetraRealSystemCall()
{
    static std::atomic<void*> realSlot{nullptr};
    void* found = realSlot.load(std::memory_order_acquire);
    if (!found) {
        found = dlsym(RTLD_NEXT, "syscall");
        realSlot.store(found, std::memory_order_release);
    }
    return found;
}

// Which arguments a call takes is known only to the kernel, and reading more of them than
// the caller passed is not C++: the registers (and the caller's stack) are handed on as
// they came, to the C library's own wrapper, after the count.
#if defined(__x86_64__)
__attribute__((naked)) long syscall(long, ...)
{
    asm("push %rdi\n\t"
        "push %rsi\n\t"
        "push %rdx\n\t"
        "push %rcx\n\t"
        "push %r8\n\t"
        "push %r9\n\t"
        "push %rax\n\t" // the vector register count of a variadic call; keeps the stack aligned
        "mov %rdx, %rsi\n\t"
        "call lumetraCountSystemCall@PLT\n\t"
        "call lumetraRealSystemCall@PLT\n\t"
        "mov %rax, %r11\n\t"
        "pop %rax\n\t"
        "pop %r9\n\t"
        "pop %r8\n\t"
        "pop %rcx\n\t"
        "pop %rdx\n\t"
        "pop %rsi\n\t"
        "pop %rdi\n\t"
        "jmp *%r11\n\t");
}
#else
#error "the system call counter hands its arguments on for x86-64 only"
#endif

ssize_t read(int fd, void* buffer, size_t size)
{
    LUMETRA_REAL(read);
    count(gSystemCalls);
    return real(fd, buffer, size);
}
ssize_t write(int fd, const void* buffer, size_t size)
{
    LUMETRA_REAL(write);
    count(gSystemCalls);
    return real(fd, buffer, size);
}
ssize_t pread(int fd, void* buffer, size_t size, off_t at)
{
    LUMETRA_REAL(pread);
    count(gSystemCalls);
    return real(fd, buffer, size, at);
}
ssize_t pwrite(int fd, const void* buffer, size_t size, off_t at)
{
    LUMETRA_REAL(pwrite);
    count(gSystemCalls);
    return real(fd, buffer, size, at);
}
ssize_t readv(int fd, const struct iovec* v, int n)
{
    LUMETRA_REAL(readv);
    count(gSystemCalls);
    return real(fd, v, n);
}
ssize_t writev(int fd, const struct iovec* v, int n)
{
    LUMETRA_REAL(writev);
    count(gSystemCalls);
    return real(fd, v, n);
}
int ioctl(int fd, unsigned long request, ...)
{
    LUMETRA_REAL(ioctl);
    va_list args;
    va_start(args, request);
    void* argument = va_arg(args, void*);
    va_end(args);
    count(gSystemCalls);
    return real(fd, request, argument);
}
int poll(struct pollfd* fds, nfds_t n, int timeout)
{
    LUMETRA_REAL(poll);
    count(gSystemCalls);
    return real(fds, n, timeout);
}
int nanosleep(const struct timespec* t, struct timespec* rest)
{
    LUMETRA_REAL(nanosleep);
    count(gSystemCalls);
    return real(t, rest);
}
int clock_nanosleep(clockid_t clock, int flags, const struct timespec* t, struct timespec* rest)
{
    LUMETRA_REAL(clock_nanosleep);
    count(gSystemCalls);
    return real(clock, flags, t, rest);
}
int usleep(useconds_t us)
{
    LUMETRA_REAL(usleep);
    count(gSystemCalls);
    return real(us);
}
int sched_yield()
{
    LUMETRA_REAL(sched_yield);
    count(gSystemCalls);
    return real();
}
int open(const char* path, int flags, ...)
{
    LUMETRA_REAL(open);
    va_list args;
    va_start(args, flags);
    // A mode is passed only with the flags that create a file.
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    count(gSystemCalls);
    return real(path, flags, mode);
}
int openat(int dir, const char* path, int flags, ...)
{
    LUMETRA_REAL(openat);
    va_list args;
    va_start(args, flags);
    // A mode is passed only with the flags that create a file.
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
    va_end(args);
    count(gSystemCalls);
    return real(dir, path, flags, mode);
}
int close(int fd)
{
    LUMETRA_REAL(close);
    count(gSystemCalls);
    return real(fd);
}

} // extern "C"

namespace lumetra {

InterposedCounts interposedCounts()
{
    InterposedCounts c;
    c.locks = gLocks.load(std::memory_order_relaxed);
    c.waits = gWaits.load(std::memory_order_relaxed);
    c.systemCalls = gSystemCalls.load(std::memory_order_relaxed);
    c.wakes = gWakes.load(std::memory_order_relaxed);
    return c;
}

void resetInterposedCounts()
{
    gLocks.store(0, std::memory_order_relaxed);
    gWaits.store(0, std::memory_order_relaxed);
    gSystemCalls.store(0, std::memory_order_relaxed);
    gWakes.store(0, std::memory_order_relaxed);
}

bool interposerCounts()
{
    resetInterposedCounts();
    std::mutex lock;
    std::atomic<uint32_t> word{1};
    const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    {
        RealTimeSection section;
        { std::lock_guard<std::mutex> guard(lock); }
        // A wait on a word that does not hold the expected value returns at once.
        ::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 0, nullptr, nullptr, 0);
        const char byte = 0;
        (void)!::write(fd, &byte, 1);
    }
    ::close(fd);
    const InterposedCounts c = interposedCounts();
    resetInterposedCounts();
    return c.locks >= 1 && c.waits >= 1 && c.systemCalls >= 1;
}

} // namespace lumetra
