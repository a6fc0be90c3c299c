// The peer check of every cross-process channel: only a process of the same
// user may talk to us (SO_PEERCRED on a Unix socket).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace platform {

struct PeerCredential {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

// The credential the kernel recorded for the other end of a Unix socket.
std::optional<PeerCredential> ReadPeerCredential(int fd, std::string* error = nullptr);
// True when `peer` belongs to `own_uid`; false with `error` otherwise.
bool AcceptPeer(const PeerCredential& peer, uid_t own_uid, std::string* error = nullptr);
// Both of the above against this process's user.
bool PeerIsSameUser(int fd, PeerCredential* peer = nullptr, std::string* error = nullptr);

}  // namespace platform
