// Keeps the executable loadable by glibc 2.28. The C library it is built against gives
// some functions new symbol versions (pthread and dl functions moved into libc at 2.34,
// the start-up entry at 2.34, stat and friends at 2.33) that the statically linked C++
// runtime and the start-up object refer to. The definitions below take those references
// inside the executable and pass them on to the versions that glibc 2.28 already had
// (libpthread.so.0 and libdl.so.2 are needed libraries for that reason). Anything new
// slipping in is caught by scripts/check-glibc.sh.
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

#include "sdk/random_bytes.h"

#if defined(__x86_64__)
#define TQ_GLIBC_BASE "GLIBC_2.2.5"
#elif defined(__aarch64__)
#define TQ_GLIBC_BASE "GLIBC_2.17"
#else
#error "no glibc base version known for this architecture"
#endif

// References to tq_old_NAME become references to NAME@<base version>.
#define TQ_OLD_VERSION(name) __asm__(".symver tq_old_" #name "," #name "@" TQ_GLIBC_BASE)

extern "C" {

using InitFunction = void (*)(int, char**, char**);
using MainFunction = int (*)(int, char**, char**);

// Start-up: the older entry expects the caller to run the executable's own initialisers,
// as the start-up code of older toolchains did; newer C libraries do the same for it.
int tq_old___libc_start_main(MainFunction main, int argc, char** argv, InitFunction init,
                             void (*fini)(), void (*rtld_fini)(), void* stack_end);
TQ_OLD_VERSION(__libc_start_main);
void _init();
extern InitFunction __init_array_start[] __attribute__((visibility("hidden")));
extern InitFunction __init_array_end[] __attribute__((visibility("hidden")));

static void RunInitialisers(int argc, char** argv, char** envp) {
  _init();
  for (InitFunction* f = __init_array_start; f != __init_array_end; ++f) (*f)(argc, argv, envp);
}

int __libc_start_main(MainFunction main, int argc, char** argv, InitFunction, void (*)(),
                      void (*rtld_fini)(), void* stack_end) {
  return tq_old___libc_start_main(main, argc, argv, &RunInitialisers, nullptr, rtld_fini,
                                  stack_end);
}

int tq_old_pthread_once(pthread_once_t*, void (*)());
TQ_OLD_VERSION(pthread_once);
int pthread_once(pthread_once_t* once, void (*init)()) {
  return tq_old_pthread_once(once, init);
}

int tq_old_pthread_key_create(pthread_key_t*, void (*)(void*));
TQ_OLD_VERSION(pthread_key_create);
int pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) noexcept {
  return tq_old_pthread_key_create(key, destructor);
}

int tq_old___pthread_key_create(pthread_key_t*, void (*)(void*));
TQ_OLD_VERSION(__pthread_key_create);
int __pthread_key_create(pthread_key_t* key, void (*destructor)(void*)) {
  return tq_old___pthread_key_create(key, destructor);
}

int tq_old_pthread_key_delete(pthread_key_t);
TQ_OLD_VERSION(pthread_key_delete);
int pthread_key_delete(pthread_key_t key) noexcept {
  return tq_old_pthread_key_delete(key);
}

void* tq_old_pthread_getspecific(pthread_key_t);
TQ_OLD_VERSION(pthread_getspecific);
void* pthread_getspecific(pthread_key_t key) noexcept {
  return tq_old_pthread_getspecific(key);
}

int tq_old_pthread_setspecific(pthread_key_t, const void*) __attribute__((access(none, 2)));
TQ_OLD_VERSION(pthread_setspecific);
int pthread_setspecific(pthread_key_t key, const void* value) noexcept {
  return tq_old_pthread_setspecific(key, value);
}

int tq_old_pthread_rwlock_rdlock(pthread_rwlock_t*);
TQ_OLD_VERSION(pthread_rwlock_rdlock);
int pthread_rwlock_rdlock(pthread_rwlock_t* lock) noexcept {
  return tq_old_pthread_rwlock_rdlock(lock);
}

int tq_old_pthread_rwlock_wrlock(pthread_rwlock_t*);
TQ_OLD_VERSION(pthread_rwlock_wrlock);
int pthread_rwlock_wrlock(pthread_rwlock_t* lock) noexcept {
  return tq_old_pthread_rwlock_wrlock(lock);
}

int tq_old_pthread_rwlock_unlock(pthread_rwlock_t*);
TQ_OLD_VERSION(pthread_rwlock_unlock);
int pthread_rwlock_unlock(pthread_rwlock_t* lock) noexcept {
  return tq_old_pthread_rwlock_unlock(lock);
}

void* tq_old_dlopen(const char*, int);
TQ_OLD_VERSION(dlopen);
void* dlopen(const char* file, int mode) noexcept {
  return tq_old_dlopen(file, mode);
}

void* tq_old_dlsym(void*, const char*);
TQ_OLD_VERSION(dlsym);
void* dlsym(void* handle, const char* name) noexcept {
  return tq_old_dlsym(handle, name);
}

char* tq_old_dlerror();
TQ_OLD_VERSION(dlerror);
char* dlerror() noexcept {
  return tq_old_dlerror();
}

// Before 2.33 the stat functions were not exported at all (callers went through
// __xstat and its version numbers); the kernel's calls have the same structure layout on
// every 64-bit architecture served here.
int stat(const char* path, struct stat* buf) noexcept {
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, buf, 0));
}

int lstat(const char* path, struct stat* buf) noexcept {
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, buf, AT_SYMLINK_NOFOLLOW));
}

int fstat(int fd, struct stat* buf) noexcept {
  return static_cast<int>(syscall(SYS_fstat, fd, buf));
}

int fstatat(int dirfd, const char* path, struct stat* buf, int flags) noexcept {
  return static_cast<int>(syscall(SYS_newfstatat, dirfd, path, buf, flags));
}

int stat64(const char* path, struct stat64* buf) noexcept {
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, buf, 0));
}

int lstat64(const char* path, struct stat64* buf) noexcept {
  return static_cast<int>(syscall(SYS_newfstatat, AT_FDCWD, path, buf, AT_SYMLINK_NOFOLLOW));
}

int fstat64(int fd, struct stat64* buf) noexcept {
  return static_cast<int>(syscall(SYS_fstat, fd, buf));
}

int fstatat64(int dirfd, const char* path, struct stat64* buf, int flags) noexcept {
  return static_cast<int>(syscall(SYS_newfstatat, dirfd, path, buf, flags));
}

// std::random_device's code comes along with the C++ runtime's string code (never
// called here), and asks for glibc 2.36's arc4random.
uint32_t arc4random() noexcept {
  uint32_t value = 0;
  tq::sdk::RandomBytes(&value, sizeof value);
  return value;
}

// The C++ runtime skips atomic reference counting while this says the process has one
// thread; glibc 2.32 introduced it. Zero only ever costs the atomic operations.
char __libc_single_threaded = 0;

}  // extern "C"
