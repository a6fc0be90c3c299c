/*
 * Finds out which user runs the other end of a Unix socket and turns away any but the expected
 * one. PeerIsSameUser runs both steps in turn, so error tells which of them failed.
 */
#include "platform/peer_credentials.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/strformat.h"

namespace platform {

std::optional<PeerCredential> ReadPeerCredential(int fd, std::string* error) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) {
    if (error) *error = StrPrintf("cannot read the peer's credential: %s", std::strerror(errno));
    return std::nullopt;
  }
  return PeerCredential{cred.pid, cred.uid, cred.gid};
}

bool AcceptPeer(const PeerCredential& peer, uid_t own_uid, std::string* error) {
  if (peer.uid == own_uid) return true;
  if (error) {
    *error = StrPrintf("refused a peer of another user (process %d, uid %u)",
                       static_cast<int>(peer.pid), static_cast<unsigned>(peer.uid));
  }
  return false;
}

bool PeerIsSameUser(int fd, PeerCredential* peer, std::string* error) {
  auto cred = ReadPeerCredential(fd, error);
  if (!cred || !AcceptPeer(*cred, ::getuid(), error)) return false;
  // Written only after acceptance; on a refusal the caller's structure stays as it was.
  if (peer) *peer = *cred;
  return true;
}

}  // namespace platform
