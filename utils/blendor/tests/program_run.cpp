/*
 * Starts a child with null standard input, collects its output and error text until both pipes
 * end, then waits for its exit code. Both pipes are polled together, since a child blocked on a
 * full one could never finish. If the start fails, code stays -1.
 */
#include "utils/blendor/tests/program_run.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"

namespace utils_test {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd) {
  platform::ProcessOptions options;
  options.argv.push_back(program);
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.cwd = cwd;
  options.in = platform::StreamMode::kNull;
  options.out = platform::StreamMode::kPipe;
  options.err = platform::StreamMode::kPipe;
  ProgramRun run;
  platform::Process p;
  if (!p.Start(options, &run.err)) return run;
  pollfd fds[2] = {{p.StdoutFd(), POLLIN, 0}, {p.StderrFd(), POLLIN, 0}};
  std::string* sinks[2] = {&run.out, &run.err};
  int open = 2;
  char buf[8192];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished pipe no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  run.code = p.Wait().value_or(-1);
  return run;
}

}  // namespace utils_test
