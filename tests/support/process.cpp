/*
 * Runs a program with fork and execv, feeds its standard input and collects its standard output
 * and error through three pipes. RunProcess serves all three in one poll loop, because a child
 * blocked on a full pipe would otherwise wait for a parent that is busy with another. The loop
 * ends when both outputs close or the time is up, and the child is then reaped for its exit status
 * or signal.
 */
#include "tests/support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace {

void MakePipe(int ends[2]) {
  // Close-on-exec keeps spare pipe ends out of the new program; holding the write end of its own
  // input, it would never see that input end.
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

[[noreturn]] void StartChild(const std::vector<std::string>& arguments, const ProcessOptions& options, int input,
                             int output, int error) {
  // The copies made by dup2 do not inherit close-on-exec, so these three stay open across execv.
  dup2(input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(error, STDERR_FILENO);
  // _exit skips the exit handlers and buffered output copied from the test process. Status 126
  // means the directory could not be entered, 127 that the program did not start.
  if (!options.WorkingDirectory.empty() && chdir(options.WorkingDirectory.c_str()) != 0) _exit(126);
  for (const auto& [name, value] : options.Environment) setenv(name.c_str(), value.c_str(), 1);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // execv finds the end of the list by this null pointer.
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  signal(SIGPIPE, SIG_IGN);  // a child that stops reading must not end the test
  int input[2], output[2], error[2];
  MakePipe(input);
  MakePipe(output);
  MakePipe(error);
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) StartChild(arguments, options, input[0], output[1], error[1]);
  // The parent must drop the child's ends, or reading the outputs would never reach end of file.
  close(input[0]);
  close(output[1]);
  close(error[1]);
  // A blocking write of a large input could stall here while the child waits for its output to be
  // read.
  fcntl(input[1], F_SETFL, O_NONBLOCK);

  ProcessResult result;
  std::size_t inputSent = 0;
  if (options.Input.empty()) {
    close(input[1]);
    input[1] = -1;
  }
  const auto deadline = std::chrono::steady_clock::now() + options.Timeout;
  bool outputOpen = true, errorOpen = true;
  while (outputOpen || errorOpen) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.TimedOut = true;
      kill(child, SIGKILL);
      break;
    }
    pollfd watched[3] = {{output[0], POLLIN, 0}, {error[0], POLLIN, 0}, {input[1], POLLOUT, 0}};
    // poll skips a negative descriptor, so the other entries keep their places.
    if (!outputOpen) watched[0].fd = -1;
    if (!errorOpen) watched[1].fd = -1;
    if (poll(watched, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    char buffer[65536];
    for (int index = 0; index < 2; ++index) {
      if (watched[index].fd < 0 || watched[index].revents == 0) continue;
      const ssize_t count = read(watched[index].fd, buffer, sizeof buffer);
      if (count <= 0) {
        (index == 0 ? outputOpen : errorOpen) = false;
        continue;
      }
      (index == 0 ? result.Out : result.Err).append(buffer, static_cast<std::size_t>(count));
    }
    // An error or hang-up also leads to the write, which then fails and closes the pipe.
    if (input[1] >= 0 && (watched[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t count = write(input[1], options.Input.data() + inputSent, options.Input.size() - inputSent);
      // A pipe may take only part: 65536 of 100000 bytes leaves 34464 for later rounds.
      if (count > 0) inputSent += static_cast<std::size_t>(count);
      if (count < 0 || inputSent == options.Input.size()) {
        close(input[1]);
        input[1] = -1;
      }
    }
  }
  if (input[1] >= 0) close(input[1]);
  close(output[0]);
  close(error[0]);
  int status = 0;
  // After a time-out this collects the killed child, so Signal is set and ExitCode stays -1.
  waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.ExitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.Signal = WTERMSIG(status);
  return result;
}

std::string TestProgramDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path().string(); }
