/*
 * Collects a child's two output streams until both have ended, and only then asks for its exit
 * code. The overload taking a program and its arguments builds the options and passes them to the
 * other, which sets the stream modes, starts the process and drains it.
 */
#include "testing/child_run.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

namespace {

void DrainPipes(int out_fd, int err_fd, std::string& out, std::string& err) {
  struct pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open = 2;
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[8192];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll ignores a negative descriptor, so an ended stream drops out while the other goes
        // on.
        fds[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ChildRun RunChild(platform::ProcessOptions options) {
  options.in = platform::StreamMode::kNull;
  options.out = platform::StreamMode::kPipe;
  options.err = platform::StreamMode::kPipe;
  ChildRun run;
  platform::Process p;
  if (!p.Start(options, &run.err)) return run;
  run.started = true;
  DrainPipes(p.StdoutFd(), p.StderrFd(), run.out, run.err);
  // Waited for only after draining, since a child blocked on a full pipe would never exit.
  run.code = p.Wait().value_or(-1);
  return run;
}

ChildRun RunChild(const std::string& program, const std::vector<std::string>& args,
                  const std::string& cwd) {
  platform::ProcessOptions options;
  options.argv.push_back(program);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = cwd;
  return RunChild(std::move(options));
}

}  // namespace testing_support
