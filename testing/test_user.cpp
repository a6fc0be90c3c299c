#include "testing/test_user.h"

#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "testing/child_run.h"

namespace testing_support {

namespace {

// useradd and userdel refuse while another one holds the password file:
// tests that run side by side take turns.
ChildRun RunAccountTool(const std::vector<std::string>& argv) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    platform::ProcessOptions options;
    options.argv = argv;
    ChildRun run = RunChild(options);
    // 10: the password file is locked; 1: it could not be updated.
    if (!run.started || (run.code != 10 && run.code != 1) ||
        std::chrono::steady_clock::now() > deadline)
      return run;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace

TestUser::TestUser() {
  if (::geteuid() != 0) {
    why_ = "only root can make a second user for the test";
    return;
  }
  static std::atomic<int> serial{0};
  name_ = "qtest" + std::to_string(::getpid()) + "x" + std::to_string(serial++);
  const ChildRun run = RunAccountTool(
      {"/usr/sbin/useradd", "--no-create-home", "--no-user-group", "--shell", "/usr/sbin/nologin", name_});
  const passwd* pw = ::getpwnam(name_.c_str());
  if (!run.started || run.code != 0 || pw == nullptr) {
    why_ = "useradd failed: " + run.err;
    return;
  }
  uid_ = pw->pw_uid;
  gid_ = pw->pw_gid;
  made_ = true;
}

TestUser::~TestUser() {
  if (!made_) return;
  std::error_code ec;
  std::filesystem::remove_all("/tmp/qentra-" + std::to_string(uid_), ec);
  // Forced: a program of the test that still runs as the user ends with
  // the test's own tear-down, after this.
  RunAccountTool({"/usr/sbin/userdel", "--force", name_});
}

std::vector<std::string> TestUser::RunAs() const {
  return {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
          "--clear-groups", "--"};
}

bool TestUser::Own(const std::string& path) const {
  if (::chown(path.c_str(), uid_, gid_) != 0) return false;
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec) || std::filesystem::is_symlink(path, ec))
    return true;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
    if (::lchown(entry.path().c_str(), uid_, gid_) != 0) return false;
  }
  return true;
}

}  // namespace testing_support
