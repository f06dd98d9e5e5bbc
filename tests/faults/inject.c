/* Makes the door's system calls fail on purpose, for the fault sweep.
 *
 * Loaded with LD_PRELOAD into the door (and into nothing else: a process
 * whose name is not VALDREK_FAULTS_PROGRAM, "valdrek" unless set, is left
 * alone, so that setsid or a shell in front of it runs as ever). It counts
 * the calls of six kinds:
 *
 *   read    read, pread, pread64 (and their fortified forms)
 *   write   write, pwrite, pwrite64
 *   open    open, open64, openat, openat64, creat, mkstemp and its kin
 *   fsync   fsync, fdatasync
 *   rename  rename, renameat, renameat2
 *   lock    fcntl's lock commands (F_SETLK, F_SETLKW, F_GETLK, their OFD
 *           forms), flock, lockf; the trace says "lock", "unlock" or
 *           "query" after the file
 *
 * and "any" counts them all together. SQLite's own I/O goes through the
 * same functions and is counted with the rest.
 *
 *   VALDREK_FAULT=KIND:N:ERRNO    the Nth call of KIND fails with ERRNO
 *                                 (EIO, EINTR, EAGAIN, ENOSPC, EPIPE,
 *                                 ECONNRESET, EACCES) without being made
 *   VALDREK_FAULT=KIND:N:SIGNAL   the Nth call of KIND is made, then the
 *                                 process gets SIGNAL (SIGTERM, SIGHUP,
 *                                 SIGINT) before the call returns
 *   VALDREK_FAULT=KIND:N:PAUSE    the Nth call of KIND waits first, for
 *                                 VALDREK_FAULT_PAUSE_MS milliseconds (1000
 *                                 unless set): another process can then
 *                                 meet the door in the middle of its work
 *   VALDREK_FAULT_EVERY=M         the fault comes again at every Mth call of
 *                                 its kind after the Nth
 *   VALDREK_FAULTS_TRACE=PATH     one line per call appended to PATH:
 *                                 "KIND N ANY TARGET", where TARGET is the
 *                                 file, socket or terminal the call is on,
 *                                 and " -> ERRNO", " -> SIGNAL" or
 *                                 " -> PAUSE" after the call of the fault
 *
 * Calls made while the signal's handler runs are neither counted nor
 * failed. The library writes its trace with raw system calls, so that its
 * own output is never counted. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum Kind { KindRead, KindWrite, KindOpen, KindFsync, KindRename, KindLock, KindCount, KindAny = KindCount };

static const char *const kindNames[] = {"read", "write", "open", "fsync", "rename", "lock", "any"};

struct Named {
  const char *name;
  int value;
};

static const struct Named errnoNames[] = {
    {"EIO", EIO},     {"EINTR", EINTR},           {"EAGAIN", EAGAIN}, {"ENOSPC", ENOSPC},
    {"EPIPE", EPIPE}, {"ECONNRESET", ECONNRESET}, {"EACCES", EACCES},
};

static const struct Named signalNames[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};

static int initialised;
static int active;
static int traceDescriptor = -1;
static int faultKind = -1;
static unsigned long faultAt;
static unsigned long faultEvery;
static int faultErrno;
static int faultSignal;
static long faultPause; /* milliseconds */
static const char *faultName = "";
static unsigned long counts[KindCount + 1];
static volatile sig_atomic_t delivering;

static const struct Named *Lookup(const struct Named *table, size_t size, const char *name) {
  for (size_t index = 0; index < size; ++index) {
    if (strcmp(table[index].name, name) == 0) return &table[index];
  }
  return NULL;
}

/* A setting that says nothing the library knows would leave a sweep
 * passing without a fault: the process ends at once instead. */
static void Malformed(const char *setting) {
  static const char message[] = "inject: VALDREK_FAULT is not KIND:N:ERRNO, KIND:N:SIGNAL or KIND:N:PAUSE: ";
  syscall(SYS_write, 2, message, sizeof message - 1);
  syscall(SYS_write, 2, setting, strlen(setting));
  syscall(SYS_write, 2, "\n", 1);
  _exit(99);
}

static void ParseFault(const char *setting) {
  if (setting == NULL || *setting == '\0') return;
  char copy[64];
  if (strlen(setting) >= sizeof copy) Malformed(setting);
  strcpy(copy, setting);
  char *number = strchr(copy, ':');
  char *what = number != NULL ? strchr(number + 1, ':') : NULL;
  if (what == NULL) Malformed(setting);
  *number++ = '\0';
  *what++ = '\0';
  int kind = -1;
  for (int index = 0; index <= KindAny; ++index) {
    if (strcmp(kindNames[index], copy) == 0) kind = index;
  }
  char *end = NULL;
  const unsigned long at = strtoul(number, &end, 10);
  if (kind < 0 || end == number || *end != '\0' || at == 0) Malformed(setting);
  const struct Named *error = Lookup(errnoNames, sizeof errnoNames / sizeof errnoNames[0], what);
  const struct Named *named = Lookup(signalNames, sizeof signalNames / sizeof signalNames[0], what);
  if (strcmp(what, "PAUSE") == 0) {
    const char *pause = getenv("VALDREK_FAULT_PAUSE_MS");
    faultPause = pause != NULL && *pause ? strtol(pause, NULL, 10) : 1000;
    faultName = "PAUSE";
  } else if (error != NULL) {
    faultErrno = error->value;
    faultName = error->name;
  } else if (named != NULL) {
    faultSignal = named->value;
    faultName = named->name;
  } else {
    Malformed(setting);
  }
  faultKind = kind;
  faultAt = at;
  const char *every = getenv("VALDREK_FAULT_EVERY");
  if (every != NULL && *every) faultEvery = strtoul(every, NULL, 10);
}

static void Initialise(void) {
  if (initialised) return;
  initialised = 1;
  const char *program = getenv("VALDREK_FAULTS_PROGRAM");
  active = strcmp(program_invocation_short_name, program != NULL && *program ? program : "valdrek") == 0;
  if (!active) return;
  ParseFault(getenv("VALDREK_FAULT"));
  const char *trace = getenv("VALDREK_FAULTS_TRACE");
  if (trace != NULL && *trace) {
    traceDescriptor = (int)syscall(SYS_openat, AT_FDCWD, trace, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  }
}

struct Text {
  char bytes[1024];
  size_t length;
};

static void Put(struct Text *text, const char *part) {
  while (*part && text->length < sizeof text->bytes - 1) text->bytes[text->length++] = *part++;
}

static void PutNumber(struct Text *text, unsigned long number) {
  char digits[24];
  size_t count = 0;
  do {
    digits[count++] = (char)('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (count > 0 && text->length < sizeof text->bytes - 1) text->bytes[text->length++] = digits[--count];
}

/* What a descriptor is open on, as /proc shows it. */
static void PutDescriptor(struct Text *text, int descriptor) {
  struct Text link = {{0}, 0};
  Put(&link, "/proc/self/fd/");
  PutNumber(&link, (unsigned long)(descriptor < 0 ? 0 : descriptor));
  link.bytes[link.length] = '\0';
  char target[512];
  const long length = syscall(SYS_readlinkat, AT_FDCWD, link.bytes, target, sizeof target - 1);
  if (descriptor < 0 || length <= 0) {
    Put(text, "fd:");
    PutNumber(text, (unsigned long)(descriptor < 0 ? 0 : descriptor));
    return;
  }
  target[length] = '\0';
  Put(text, target);
}

/* The first bytes a write writes, quoted, the unprintable ones in hex. */
static void PutBytes(struct Text *text, const void *bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  const unsigned char *byte = bytes;
  const size_t shown = count < 48 ? count : 48;
  Put(text, " \"");
  for (size_t index = 0; index < shown; ++index) {
    char one[5] = {(char)byte[index], '\0'};
    if (byte[index] < 32 || byte[index] >= 127 || byte[index] == '"' || byte[index] == '\\') {
      one[0] = '\\';
      one[1] = 'x';
      one[2] = digits[byte[index] >> 4];
      one[3] = digits[byte[index] & 15];
      one[4] = '\0';
    }
    Put(text, one);
  }
  Put(text, shown < count ? "\"..." : "\"");
}

struct Call {
  enum Kind kind;
  int descriptor;    /* the call's file, or -1 when it names a path */
  const char *path;  /* the path it names */
  const char *other; /* a rename's new name */
  const void *bytes; /* what a write writes */
  size_t count;
  unsigned long number;
  unsigned long any;
  int failing; /* the fault's call: fail it (errno) or signal after it */
};

static void Trace(const struct Call *call, int failed) {
  if (traceDescriptor < 0) return;
  struct Text line = {{0}, 0};
  Put(&line, kindNames[call->kind]);
  Put(&line, " ");
  PutNumber(&line, call->number);
  Put(&line, " ");
  PutNumber(&line, call->any);
  Put(&line, " ");
  if (call->path != NULL) {
    Put(&line, call->path);
  } else {
    PutDescriptor(&line, call->descriptor);
  }
  if (call->other != NULL) {
    Put(&line, " ");
    Put(&line, call->other);
  }
  if (call->bytes != NULL) PutBytes(&line, call->bytes, call->count);
  if (failed) {
    Put(&line, " -> ");
    Put(&line, faultName);
  }
  Put(&line, "\n");
  const int kept = errno;
  syscall(SYS_write, traceDescriptor, line.bytes, line.length);
  errno = kept;
}

/* Counts the call; true when it is to fail at once with errno set. */
static int Enter(struct Call *call) {
  Initialise();
  call->failing = 0;
  if (!active || delivering) return 0;
  call->number = ++counts[call->kind];
  call->any = ++counts[KindAny];
  const unsigned long counted = faultKind == KindAny ? call->any : call->number;
  const int again = faultEvery > 0 && counted > faultAt && (counted - faultAt) % faultEvery == 0;
  call->failing = (faultKind == KindAny || faultKind == (int)call->kind) && (counted == faultAt || again);
  if (call->failing && faultErrno != 0) {
    Trace(call, 1);
    errno = faultErrno;
    return 1;
  }
  Trace(call, call->failing);
  if (call->failing && faultPause > 0) {
    const struct timespec pause = {faultPause / 1000, faultPause % 1000 * 1000000};
    syscall(SYS_nanosleep, &pause, NULL);
  }
  return 0;
}

/* After a call that was made: the signal, when this is the fault's call. */
static void Leave(const struct Call *call) {
  if (!call->failing || faultSignal == 0) return;
  const int kept = errno;
  delivering = 1;
  raise(faultSignal);
  delivering = 0;
  errno = kept;
}

/* As POSIX has dlsym give a function: through an object pointer. */
#define NEXT(pointer, name) (*(void **)&(pointer) = Next(#name))
static void *Next(const char *name) {
  void *found = dlsym(RTLD_NEXT, name);
  if (found == NULL) abort();
  return found;
}

#define ON_DESCRIPTOR(kind, descriptor) \
  { kind, descriptor, NULL, NULL, NULL, 0, 0, 0, 0 }
#define ON_PATH(kind, path) \
  { kind, -1, path, NULL, NULL, 0, 0, 0, 0 }
#define WRITING(descriptor, buffer, size) \
  { KindWrite, descriptor, NULL, NULL, buffer, size, 0, 0, 0 }

#define WRAP(target, real_call)               \
  do {                                        \
    struct Call call = target;                \
    if (Enter(&call)) return -1;              \
    __typeof__(real_call) result = real_call; \
    Leave(&call);                             \
    return result;                            \
  } while (0)

/* read */

ssize_t read(int descriptor, void *buffer, size_t count) {
  static ssize_t (*real)(int, void *, size_t);
  if (real == NULL) NEXT(real, read);
  WRAP(ON_DESCRIPTOR(KindRead, descriptor), real(descriptor, buffer, count));
}

ssize_t __read_chk(int descriptor, void *buffer, size_t count, size_t size);
ssize_t __read_chk(int descriptor, void *buffer, size_t count, size_t size) {
  static ssize_t (*real)(int, void *, size_t, size_t);
  if (real == NULL) NEXT(real, __read_chk);
  WRAP(ON_DESCRIPTOR(KindRead, descriptor), real(descriptor, buffer, count, size));
}

ssize_t pread(int descriptor, void *buffer, size_t count, off_t offset) {
  static ssize_t (*real)(int, void *, size_t, off_t);
  if (real == NULL) NEXT(real, pread);
  WRAP(ON_DESCRIPTOR(KindRead, descriptor), real(descriptor, buffer, count, offset));
}

ssize_t pread64(int descriptor, void *buffer, size_t count, off64_t offset) {
  static ssize_t (*real)(int, void *, size_t, off64_t);
  if (real == NULL) NEXT(real, pread64);
  WRAP(ON_DESCRIPTOR(KindRead, descriptor), real(descriptor, buffer, count, offset));
}

ssize_t __pread_chk(int descriptor, void *buffer, size_t count, off_t offset, size_t size);
ssize_t __pread_chk(int descriptor, void *buffer, size_t count, off_t offset, size_t size) {
  static ssize_t (*real)(int, void *, size_t, off_t, size_t);
  if (real == NULL) NEXT(real, __pread_chk);
  WRAP(ON_DESCRIPTOR(KindRead, descriptor), real(descriptor, buffer, count, offset, size));
}

ssize_t __pread64_chk(int descriptor, void *buffer, size_t count, off64_t offset, size_t size);
ssize_t __pread64_chk(int descriptor, void *buffer, size_t count, off64_t offset, size_t size) {
  static ssize_t (*real)(int, void *, size_t, off64_t, size_t);
  if (real == NULL) NEXT(real, __pread64_chk);
  WRAP(ON_DESCRIPTOR(KindRead, descriptor), real(descriptor, buffer, count, offset, size));
}

/* write */

ssize_t write(int descriptor, const void *buffer, size_t count) {
  static ssize_t (*real)(int, const void *, size_t);
  if (real == NULL) NEXT(real, write);
  WRAP(WRITING(descriptor, buffer, count), real(descriptor, buffer, count));
}

ssize_t pwrite(int descriptor, const void *buffer, size_t count, off_t offset) {
  static ssize_t (*real)(int, const void *, size_t, off_t);
  if (real == NULL) NEXT(real, pwrite);
  WRAP(WRITING(descriptor, buffer, count), real(descriptor, buffer, count, offset));
}

ssize_t pwrite64(int descriptor, const void *buffer, size_t count, off64_t offset) {
  static ssize_t (*real)(int, const void *, size_t, off64_t);
  if (real == NULL) NEXT(real, pwrite64);
  WRAP(WRITING(descriptor, buffer, count), real(descriptor, buffer, count, offset));
}

/* open: the mode is there only when the flags create a file. */

static mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(arguments, int) : 0;
}

int open(const char *path, int flags, ...) {
  static int (*real)(const char *, int, ...);
  if (real == NULL) NEXT(real, open);
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  WRAP(ON_PATH(KindOpen, path), real(path, flags, mode));
}

int open64(const char *path, int flags, ...) {
  static int (*real)(const char *, int, ...);
  if (real == NULL) NEXT(real, open64);
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  WRAP(ON_PATH(KindOpen, path), real(path, flags, mode));
}

int openat(int directory, const char *path, int flags, ...) {
  static int (*real)(int, const char *, int, ...);
  if (real == NULL) NEXT(real, openat);
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  WRAP(ON_PATH(KindOpen, path), real(directory, path, flags, mode));
}

int openat64(int directory, const char *path, int flags, ...) {
  static int (*real)(int, const char *, int, ...);
  if (real == NULL) NEXT(real, openat64);
  va_list arguments;
  va_start(arguments, flags);
  const mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  WRAP(ON_PATH(KindOpen, path), real(directory, path, flags, mode));
}

int __open_2(const char *path, int flags);
int __open_2(const char *path, int flags) {
  static int (*real)(const char *, int);
  if (real == NULL) NEXT(real, __open_2);
  WRAP(ON_PATH(KindOpen, path), real(path, flags));
}

int __open64_2(const char *path, int flags);
int __open64_2(const char *path, int flags) {
  static int (*real)(const char *, int);
  if (real == NULL) NEXT(real, __open64_2);
  WRAP(ON_PATH(KindOpen, path), real(path, flags));
}

int __openat_2(int directory, const char *path, int flags);
int __openat_2(int directory, const char *path, int flags) {
  static int (*real)(int, const char *, int);
  if (real == NULL) NEXT(real, __openat_2);
  WRAP(ON_PATH(KindOpen, path), real(directory, path, flags));
}

int __openat64_2(int directory, const char *path, int flags);
int __openat64_2(int directory, const char *path, int flags) {
  static int (*real)(int, const char *, int);
  if (real == NULL) NEXT(real, __openat64_2);
  WRAP(ON_PATH(KindOpen, path), real(directory, path, flags));
}

int creat(const char *path, mode_t mode) {
  static int (*real)(const char *, mode_t);
  if (real == NULL) NEXT(real, creat);
  WRAP(ON_PATH(KindOpen, path), real(path, mode));
}

int creat64(const char *path, mode_t mode) {
  static int (*real)(const char *, mode_t);
  if (real == NULL) NEXT(real, creat64);
  WRAP(ON_PATH(KindOpen, path), real(path, mode));
}

int mkstemp(char *pattern) {
  static int (*real)(char *);
  if (real == NULL) NEXT(real, mkstemp);
  WRAP(ON_PATH(KindOpen, pattern), real(pattern));
}

int mkostemp(char *pattern, int flags) {
  static int (*real)(char *, int);
  if (real == NULL) NEXT(real, mkostemp);
  WRAP(ON_PATH(KindOpen, pattern), real(pattern, flags));
}

int mkstemps(char *pattern, int suffix) {
  static int (*real)(char *, int);
  if (real == NULL) NEXT(real, mkstemps);
  WRAP(ON_PATH(KindOpen, pattern), real(pattern, suffix));
}

int mkostemps(char *pattern, int suffix, int flags) {
  static int (*real)(char *, int, int);
  if (real == NULL) NEXT(real, mkostemps);
  WRAP(ON_PATH(KindOpen, pattern), real(pattern, suffix, flags));
}

/* fsync */

int fsync(int descriptor) {
  static int (*real)(int);
  if (real == NULL) NEXT(real, fsync);
  WRAP(ON_DESCRIPTOR(KindFsync, descriptor), real(descriptor));
}

int fdatasync(int descriptor) {
  static int (*real)(int);
  if (real == NULL) NEXT(real, fdatasync);
  WRAP(ON_DESCRIPTOR(KindFsync, descriptor), real(descriptor));
}

/* rename */

int rename(const char *from, const char *to) {
  static int (*real)(const char *, const char *);
  if (real == NULL) NEXT(real, rename);
  struct Call target = ON_PATH(KindRename, from);
  target.other = to;
  WRAP(target, real(from, to));
}

int renameat(int fromDirectory, const char *from, int toDirectory, const char *to) {
  static int (*real)(int, const char *, int, const char *);
  if (real == NULL) NEXT(real, renameat);
  struct Call target = ON_PATH(KindRename, from);
  target.other = to;
  WRAP(target, real(fromDirectory, from, toDirectory, to));
}

int renameat2(int fromDirectory, const char *from, int toDirectory, const char *to, unsigned int flags) {
  static int (*real)(int, const char *, int, const char *, unsigned int);
  if (real == NULL) NEXT(real, renameat2);
  struct Call target = ON_PATH(KindRename, from);
  target.other = to;
  WRAP(target, real(fromDirectory, from, toDirectory, to, flags));
}

/* lock: only fcntl's lock commands count; its other commands pass as they are. */

static int IsLockCommand(int command) {
  return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
         command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

/* The trace tells a lock from its release and from a question about it. */
static const char *LockAction(int command, const struct flock *lock) {
  if (command == F_GETLK || command == F_OFD_GETLK) return "query";
  return lock->l_type == F_UNLCK ? "unlock" : "lock";
}

static int Fcntl(int (*real)(int, int, ...), int descriptor, int command, void *argument) {
  if (!IsLockCommand(command)) return real(descriptor, command, argument);
  struct Call target = ON_DESCRIPTOR(KindLock, descriptor);
  target.other = LockAction(command, argument);
  WRAP(target, real(descriptor, command, argument));
}

int fcntl(int descriptor, int command, ...) {
  static int (*real)(int, int, ...);
  if (real == NULL) NEXT(real, fcntl);
  va_list arguments;
  va_start(arguments, command);
  void *argument = va_arg(arguments, void *);
  va_end(arguments);
  return Fcntl(real, descriptor, command, argument);
}

int fcntl64(int descriptor, int command, ...) {
  static int (*real)(int, int, ...);
  if (real == NULL) NEXT(real, fcntl64);
  va_list arguments;
  va_start(arguments, command);
  void *argument = va_arg(arguments, void *);
  va_end(arguments);
  return Fcntl(real, descriptor, command, argument);
}

int flock(int descriptor, int operation) {
  static int (*real)(int, int);
  if (real == NULL) NEXT(real, flock);
  struct Call target = ON_DESCRIPTOR(KindLock, descriptor);
  target.other = (operation & LOCK_UN) == LOCK_UN ? "unlock" : "lock";
  WRAP(target, real(descriptor, operation));
}

int lockf(int descriptor, int command, off_t length) {
  static int (*real)(int, int, off_t);
  if (real == NULL) NEXT(real, lockf);
  struct Call target = ON_DESCRIPTOR(KindLock, descriptor);
  target.other = command == F_ULOCK ? "unlock" : command == F_TEST ? "query" : "lock";
  WRAP(target, real(descriptor, command, length));
}
