/*
 * Runs a program under ptrace and shows a callback the chosen system calls on paths below a root
 * folder before the kernel carries them out, so that the callback can have the program killed
 * before or after one of them. run builds a seccomp filter from the Shape table, childStart
 * installs it and executes the program, and the loop in run receives the stops. decode turns a
 * stopped call into a FileCall, and the verdict on it decides how the thread goes on. A watchdog
 * thread enforces the time limit.
 */
#include "support/file_call_tracer.h"
#include "support/spawn_args.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace kh::test {

namespace fs = std::filesystem;

const char* fileCallOpName(FileCall::Op op) {
  switch (op) {
    case FileCall::Op::create:
      return "create";
    case FileCall::Op::open:
      return "open";
    case FileCall::Op::mkdir:
      return "mkdir";
    case FileCall::Op::rename:
      return "rename";
    case FileCall::Op::remove:
      return "remove";
    case FileCall::Op::link:
      return "link";
    case FileCall::Op::sync:
      return "sync";
    case FileCall::Op::truncate:
      return "truncate";
    case FileCall::Op::write:
      return "write";
  }
  return "?";
}

namespace {

// Which arguments of a call hold what (argument indexes; -1: none).
struct Shape {
  // The filter and decode both match on this number, so one new row in the table makes a call both
  // stopped and understood.
  long nr;
  FileCall::Op op;
  // The rows below fill these by position, so their order must stay. The openat row reads: folder
  // descriptor in argument 0, path in 1, flags in 2. A row with fd set names its file by
  // descriptor and has no path to read.
  int dirfd = -1, path = -1, dirfd2 = -1, path2 = -1, fd = -1, flags = -1;
  bool openHow = false;  // openat2: the flags are in the struct the third argument points at
};

std::vector<Shape> shapesFor(bool withWrites) {
  using Op = FileCall::Op;
  // The rows under #ifdef are calls that not every architecture has.
  std::vector<Shape> s = {
      {SYS_openat, Op::open, 0, 1, -1, -1, -1, 2},
      {SYS_mkdirat, Op::mkdir, 0, 1},
      {SYS_renameat, Op::rename, 0, 1, 2, 3},
      {SYS_unlinkat, Op::remove, 0, 1},
      {SYS_linkat, Op::link, 0, 1, 2, 3},
      {SYS_fsync, Op::sync, -1, -1, -1, -1, 0},
      {SYS_fdatasync, Op::sync, -1, -1, -1, -1, 0},
      {SYS_sync_file_range, Op::sync, -1, -1, -1, -1, 0},
      {SYS_ftruncate, Op::truncate, -1, -1, -1, -1, 0},
#ifdef SYS_renameat2
      {SYS_renameat2, Op::rename, 0, 1, 2, 3},
#endif
#ifdef SYS_openat2
      {SYS_openat2, Op::open, 0, 1, -1, -1, -1, 2, true},
#endif
#ifdef SYS_open
      {SYS_open, Op::open, -1, 0, -1, -1, -1, 1},
#endif
#ifdef SYS_creat
      {SYS_creat, Op::create, -1, 0},
#endif
#ifdef SYS_mkdir
      {SYS_mkdir, Op::mkdir, -1, 0},
#endif
#ifdef SYS_rename
      {SYS_rename, Op::rename, -1, 0, -1, 1},
#endif
#ifdef SYS_unlink
      {SYS_unlink, Op::remove, -1, 0},
#endif
#ifdef SYS_rmdir
      {SYS_rmdir, Op::remove, -1, 0},
#endif
#ifdef SYS_link
      {SYS_link, Op::link, -1, 0, -1, 1},
#endif
  };
  // Without these rows the filter lets writes run on without a stop.
  if (withWrites)
    for (long nr : {SYS_write, SYS_pwrite64, SYS_writev, SYS_pwritev}) s.push_back({nr, Op::write, -1, -1, -1, -1, 0});
  return s;
}

std::string readString(pid_t tid, std::uint64_t addr) {
  std::string out;
  char buf[512];
  while (addr != 0 && out.size() < 8192) {
    // Reads up to the end of a page at most, since the next page may not be mapped. An address
    // ending in 0xff0 gives 4096 - 4080 = 16 bytes, and the next round starts on the page
    // boundary.
    const std::size_t toPage = 4096 - (addr & 4095);
    const std::size_t n = std::min(sizeof buf, toPage);
    iovec local{buf, n};
    iovec remote{reinterpret_cast<void*>(addr), n};
    const ssize_t got = process_vm_readv(tid, &local, 1, &remote, 1, 0);
    if (got <= 0) break;
    if (const void* nul = std::memchr(buf, 0, static_cast<std::size_t>(got))) {
      out.append(buf, static_cast<std::size_t>(static_cast<const char*>(nul) - buf));
      return out;
    }
    out.append(buf, static_cast<std::size_t>(got));
    addr += static_cast<std::uint64_t>(got);
  }
  return out;
}

std::string readLink(const std::string& link) {
  char buf[4096];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// For a pipe or socket the link holds a name such as "pipe:[123]", which is not below the root and
// so drops out later.
std::string fdPath(pid_t tid, int fd) { return readLink("/proc/" + std::to_string(tid) + "/fd/" + std::to_string(fd)); }

std::string resolve(pid_t tid, int dirfd, const std::string& path) {
  if (path.empty()) return {};
  // The kernel ignores the folder descriptor for an absolute path, and so does this.
  if (path.front() == '/') return fs::path(path).lexically_normal().string();
  const std::string base = dirfd == AT_FDCWD ? readLink("/proc/" + std::to_string(tid) + "/cwd") : fdPath(tid, dirfd);
  if (base.empty()) return {};
  // Works on the text alone, so it also serves for a target that does not exist yet: base /t/a
  // with ../b gives /t/b.
  return (fs::path(base) / path).lexically_normal().string();
}

// The path relative to root when it lies below it.
std::optional<std::string> below(const std::string& root, const std::string& path) {
  // With root /t/app, /t/app/x gives "x". The slash test turns away /t/apple, and the length test
  // turns away the root itself.
  if (path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/')
    return path.substr(root.size() + 1);
  return std::nullopt;
}

bool decode(pid_t tid, const std::vector<Shape>& shapes, const std::string& root, FileCall& call) {
  __ptrace_syscall_info info{};
  if (ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info) <= 0 || info.op != PTRACE_SYSCALL_INFO_SECCOMP)
    return false;
  const Shape* s = nullptr;
  for (const Shape& x : shapes)
    if (static_cast<std::uint64_t>(x.nr) == info.seccomp.nr) s = &x;
  if (!s) return false;
  const auto* a = info.seccomp.args;
  // The argument is a 64-bit register but the descriptor is an int; the cast brings back negative
  // values such as AT_FDCWD. A row without a descriptor counts from the working folder.
  auto fdArg = [&](int i) { return i >= 0 ? static_cast<int>(a[i]) : AT_FDCWD; };
  std::string p1 =
      s->fd >= 0 ? fdPath(tid, static_cast<int>(a[s->fd])) : resolve(tid, fdArg(s->dirfd), readString(tid, a[s->path]));
  std::string p2 = s->path2 >= 0 ? resolve(tid, fdArg(s->dirfd2), readString(tid, a[s->path2])) : std::string();
  auto r1 = below(root, p1);
  auto r2 = below(root, p2);
  // One side below the root is enough, so a rename into or out of it is reported, with the outer
  // side given in full.
  if (!r1 && !r2) return false;
  call.op = s->op;
  if (s->op == FileCall::Op::open) {
    std::uint64_t flags = 0;
    if (s->openHow) {
      open_how how{};
      iovec local{&how, sizeof how};
      iovec remote{reinterpret_cast<void*>(a[s->flags]), sizeof how};
      // If the struct cannot be read the flags stay 0 and the call counts as a plain open.
      if (process_vm_readv(tid, &local, 1, &remote, 1, 0) == static_cast<ssize_t>(sizeof how)) flags = how.flags;
    } else {
      flags = a[s->flags];
    }
    // Goes by the flag alone: opening a file that already exists with O_CREAT is reported as
    // create too.
    if (flags & O_CREAT) call.op = FileCall::Op::create;
  }
  call.path = r1 ? *r1 : p1;
  call.path2 = r2 ? *r2 : p2;
  call.tid = tid;
  return true;
}

// The child's half, between fork and exec: only calls safe there.
[[noreturn]] void childStart(int errFd, int outFd, const sock_fprog* prog, char* const* argv, char* const* envp) {
  auto fail = [errFd](int code) {
    // Saved first, as the write below may change errno.
    int e = errno;
    int msg[2] = {code, e};
    (void)!write(errFd, msg, sizeof msg);
    _exit(127);
  };
  // A process group of its own, so that the wait in run can ask for this program's processes and
  // no other children of the test.
  setpgid(0, 0);
  dup2(outFd, STDOUT_FILENO);
  dup2(outFd, STDERR_FILENO);
  if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) fail(1);
  // Gives the tracer a stop in which to set its options before the filter exists. A call that the
  // filter marks for tracing fails with ENOSYS when no tracer has asked for such stops.
  raise(SIGSTOP);
  // Without this the kernel refuses a filter from a process that lacks the privilege for it. The
  // filter then stays in force across execve.
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) fail(2);
  if (prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, prog) != 0) fail(3);
  execve(argv[0], argv, envp);
  fail(4);
  _exit(127);
}

}  // namespace

bool FileCallTracer::run(const std::function<Verdict(const FileCall&)>& decide, std::chrono::milliseconds limit,
                         Outcome& out) {
  out = {};
  std::error_code ec;
  // The paths read from /proc have their links resolved, so the root must be resolved as well to
  // be comparable.
  const std::string root = fs::canonical(options_.root, ec).string();
  if (ec) {
    why_ = "no folder " + options_.root.string();
    return false;
  }
  const std::vector<Shape> shapes = shapesFor(options_.withWrites);
  std::vector<sock_filter> filter;
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
  for (const Shape& s : shapes) {
    // Two instructions for each call: an equal number goes on to the trace return, any other skips
    // one instruction to the next test. A number that matches none reaches the allow at the end.
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(s.nr), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRACE));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog prog{static_cast<unsigned short>(filter.size()), filter.data()};

  // All strings and lists are made before the fork, because allocating memory in the child of a
  // threaded process can deadlock.
  std::vector<std::string> argvS = options_.argv;
  std::vector<char*> argv = kh::test::nullEnded(argvS);
  std::vector<std::string> envS = kh::test::environmentAfter(options_.extraEnv);
  std::vector<char*> envp = kh::test::nullEnded(envS);

  const int outFd = open(options_.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int errPipe[2];
  if (outFd < 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    why_ = "cannot make the child's output file or pipe";
    if (outFd >= 0) close(outFd);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) childStart(errPipe[1], outFd, &prog, argv.data(), envp.data());
  // Once the parent's copy is closed, reading from a child that died without a message gives end
  // of file instead of blocking.
  close(errPipe[1]);
  close(outFd);
  if (pid < 0) {
    close(errPipe[0]);
    why_ = "fork failed";
    return false;
  }
  auto childFailure = [&] {
    int msg[2] = {0, 0};
    const bool got = read(errPipe[0], msg, sizeof msg) == static_cast<ssize_t>(sizeof msg);
    static const char* steps[] = {"", "ptrace", "no_new_privs", "seccomp", "exec"};
    why_ = got && msg[0] >= 1 && msg[0] <= 4
               ? std::string(steps[msg[0]]) + " failed in the child: " + std::strerror(msg[1])
               : "the child ended before its start";
    unsupported_ = got && msg[0] >= 1 && msg[0] <= 3;
  };
  int st = 0;
  // The stop expected here is the child's own SIGSTOP. __WALL also covers threads and other clone
  // children.
  if (waitpid(pid, &st, __WALL) != pid || !WIFSTOPPED(st)) {
    childFailure();
    close(errPipe[0]);
    return false;
  }
  // The clone, fork and vfork options attach new threads and processes by themselves. EXITKILL
  // ends the program if the test dies, and TRACESYSGOOD adds 0x80 to the signal of syscall stops,
  // which the loop uses to tell them from other traps.
  const long opts = PTRACE_O_TRACESECCOMP | PTRACE_O_TRACECLONE | PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK |
                    PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL | PTRACE_O_TRACESYSGOOD;
  if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, opts) != 0) {
    why_ = std::string("ptrace options refused: ") + std::strerror(errno);
    unsupported_ = true;
    kill(pid, SIGKILL);
    waitpid(pid, &st, __WALL);
    close(errPipe[0]);
    return false;
  }
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);

  // The time limit: a watchdog kills the program when it runs out.
  std::mutex m;
  std::condition_variable cv;
  bool finished = false;
  bool timedOut = false;
  // ptrace requests work only from the thread that traces, so the watchdog just sends a signal and
  // leaves the rest to the loop.
  std::thread watchdog([&] {
    std::unique_lock<std::mutex> lock(m);
    if (!cv.wait_for(lock, limit, [&] { return finished; })) {
      timedOut = true;
      kill(pid, SIGKILL);
    }
  });

  std::set<pid_t> known{pid};
  bool killPending = false;  // killed after a call: every other thread is held where it is
  pid_t killAfterTid = -1;
  bool killed = false;
  auto killNow = [&] {
    if (!killed) kill(pid, SIGKILL);
    killed = true;
  };
  for (;;) {
    // A negative pid waits for the whole process group, which forked children inherit.
    const pid_t tid = waitpid(-pid, &st, __WALL);
    if (tid < 0) {
      if (errno == EINTR) continue;
      break;  // no thread of the program is left
    }
    if (WIFEXITED(st) || WIFSIGNALED(st)) {
      // Only the first process gives the exit code; the end of another thread or child is passed
      // over.
      if (tid == pid && WIFEXITED(st)) out.exitCode = WEXITSTATUS(st);
      continue;
    }
    if (!WIFSTOPPED(st)) continue;
    const int sig = WSTOPSIG(st);
    const unsigned event = static_cast<unsigned>(st) >> 16;
    // An attached thread begins with a SIGSTOP that the program never sent, so it is swallowed
    // here and not passed on.
    if (known.insert(tid).second && sig == SIGSTOP) {  // a new thread's first stop
      if (!killPending) ptrace(PTRACE_CONT, tid, nullptr, nullptr);
      continue;
    }
    // A thread that is not continued stays in its stop, so no other file call gets through while
    // the chosen one finishes. SIGKILL ends stopped threads as well.
    if (killed || (killPending && tid != killAfterTid)) continue;  // held until the kill
    if (sig == SIGTRAP && event == PTRACE_EVENT_SECCOMP) {
      FileCall call;
      Verdict v = Verdict::go;
      if (decode(tid, shapes, root, call)) {
        out.calls.push_back(call);
        v = decide(call);
      }
      if (v == Verdict::killBefore) {
        // The stop comes before the kernel runs the call, so the call is never carried out.
        killNow();
      } else if (v == Verdict::killAfter) {
        killPending = true;
        killAfterTid = tid;
        // Lets the thread run to its next syscall stop only. The branch for those stops repeats
        // this until the exit of the call is reached.
        ptrace(PTRACE_SYSCALL, tid, nullptr, nullptr);
      } else {
        ptrace(PTRACE_CONT, tid, nullptr, nullptr);
      }
      continue;
    }
    if (sig == (SIGTRAP | 0x80)) {  // the syscall stops of the call a kill waits for
      __ptrace_syscall_info info{};
      ptrace(PTRACE_GET_SYSCALL_INFO, tid, sizeof info, &info);
      // At the exit stop the kernel has done its work, but the program has not yet seen the
      // result.
      if (tid == killAfterTid && info.op == PTRACE_SYSCALL_INFO_EXIT) killNow();
      else ptrace(tid == killAfterTid ? PTRACE_SYSCALL : PTRACE_CONT, tid, nullptr, nullptr);
      continue;
    }
    if (sig == SIGTRAP && event != 0) {  // clone, fork, exec
      ptrace(PTRACE_CONT, tid, nullptr, nullptr);
      continue;
    }
    // Passing sig on delivers the signal; a null here would swallow it.
    ptrace(PTRACE_CONT, tid, nullptr, sig);  // a signal meant for the program
  }
  {
    std::lock_guard<std::mutex> lock(m);
    // Set under the lock, so the watchdog cannot miss it between testing the flag and going to
    // sleep.
    finished = true;
  }
  cv.notify_all();
  // The join comes before timedOut is read and before the mutex and the condition variable go out
  // of scope.
  watchdog.join();
  close(errPipe[0]);
  out.timedOut = timedOut;
  // Running out of time counts as killed too; timedOut tells the two apart.
  out.killed = killed || timedOut;
  return true;
}

}  // namespace kh::test
