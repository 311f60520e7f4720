/*
 * Starts a child process with its three standard streams redirected and waits for it to end; the
 * capturing variant sends both output streams through files in a scratch folder and reads them
 * back.
 */
#include "support/run_command.h"
#include "support/spawn_args.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

extern char** environ;

namespace kh::test {

int runCommand(const std::vector<std::string>& args, const std::filesystem::path& out,
               const std::filesystem::path& err) {
  // argv holds pointers into this copy, so the copy has to stay alive and unchanged until
  // posix_spawnp returns.
  std::vector<std::string> copy = args;
  std::vector<char*> argv = kh::test::nullEnded(copy);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Appending lets successive commands share one log, and lets out and err name the same file
  // without one overwriting the other.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait. Without the retry, status would still be 0 and read as a
  // normal exit with code 0.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

CommandResult runProgram(const std::vector<std::string>& argv) {
  CommandResult result;
  TempDir scratch("kh-command");
  const std::filesystem::path out = scratch / "out", err = scratch / "err";
  result.status = runCommand(argv, out, err);
  auto read = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // The files must be read before the return, because scratch deletes its folder when it goes out
  // of scope.
  result.out = read(out);
  result.err = read(err);
  return result;
}

}  // namespace kh::test
