/*
 * Maps a block shared between processes by name and runs an event on the state word inside it.
 * Create fills the block in when it made it; otherwise Create and Open go through Attach, which
 * holds the caller back until the magic shows the block is complete. From then on Set, Reset and
 * Wait work on the shared word, with the reset mode taken from the block and not from the caller.
 */
#include "platform/named_event.h"

#include <chrono>
#include <thread>

#include "platform/event_word.h"

namespace platform {

struct NamedEvent::Layout {
  std::atomic<uint32_t> magic;
  std::atomic<uint32_t> manual;
  std::atomic<uint32_t> state;
  uint32_t reserved;
};
static_assert(sizeof(std::atomic<uint32_t>) == 4);

namespace {
constexpr uint32_t kMagic = 0x54564551;  // "QEVT"
constexpr int kReadyWaitMs = 1000;       // for a creator still filling the block in
}  // namespace

NamedEvent::Layout* NamedEvent::Block() const { return static_cast<Layout*>(memory_.Data()); }

bool NamedEvent::Attach(std::string* error) {
  // An opener may come between the creator's open and its last write.
  for (int waited = 0; Block()->magic.load(std::memory_order_acquire) != kMagic; ++waited) {
    // Counts sleeps of at least 1 ms, so the limit is a second or somewhat more.
    if (waited >= kReadyWaitMs) {
      if (error) *error = "the shared object is not an event";
      memory_.Close();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool NamedEvent::Create(std::string_view name, EventReset reset, bool initially_set,
                        std::string* error) {
  if (!memory_.Create(name, sizeof(Layout), error)) return false;
  if (memory_.CreatedHere()) {
    Layout* block = Block();
    block->manual.store(reset == EventReset::kManual ? 1 : 0, std::memory_order_relaxed);
    block->state.store(initially_set ? 1 : 0, std::memory_order_relaxed);
    // Stored last, with release: an opener whose acquire load in Attach sees the magic also sees
    // the mode and state, so those two can be relaxed.
    block->magic.store(kMagic, std::memory_order_release);
    return true;
  }
  return Attach(error);
}

bool NamedEvent::Open(std::string_view name, std::string* error) {
  return memory_.Open(name, sizeof(Layout), error) && Attach(error);
}

bool NamedEvent::ManualReset() const {
  return IsOpen() && Block()->manual.load(std::memory_order_relaxed) == 1;
}

void NamedEvent::Set() {
  if (IsOpen()) event_word::Set(Block()->state, ManualReset());
}

void NamedEvent::Reset() {
  if (IsOpen()) event_word::Reset(Block()->state);
}

bool NamedEvent::Wait(int timeout_ms) {
  return IsOpen() && event_word::Wait(Block()->state, ManualReset(), timeout_ms);
}

}  // namespace platform
