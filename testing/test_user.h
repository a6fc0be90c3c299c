// A user of the test's own, for checks of what one user's files and folders
// let another do: made with useradd when the test starts and removed with
// userdel (and the folders it left in /tmp) when it ends. Only root can make
// one; Made() is false otherwise and the test skips.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace testing_support {

class TestUser {
 public:
  TestUser();
  ~TestUser();
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;

  bool Made() const { return made_; }
  // Why it could not be made (for the skip message).
  const std::string& Why() const { return why_; }
  uid_t Uid() const { return uid_; }
  gid_t Gid() const { return gid_; }
  const std::string& Name() const { return name_; }
  // The words that run a program as this user: put them before its argv.
  std::vector<std::string> RunAs() const;
  // Gives `path` and everything in it to this user.
  bool Own(const std::string& path) const;

 private:
  bool made_ = false;
  std::string why_;
  std::string name_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace testing_support
