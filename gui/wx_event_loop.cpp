#include "gui/wx_event_loop.h"

#include <glib-unix.h>
#include <glib.h>

namespace gui {

struct WxEventLoop::Watch {
  WxEventLoop* loop = nullptr;
  WatchId id = 0;
  guint source = 0;
  std::function<void()> on_readable;
};

WxEventLoop::~WxEventLoop() {
  for (auto& [id, watch] : watches_) {
    if (watch->source != 0) g_source_remove(watch->source);
  }
}

int WxEventLoop::Dispatch(int, unsigned, void* data) {
  // The watch may be removed by its own callback: hold it for the call.
  auto* raw = static_cast<Watch*>(data);
  WxEventLoop* loop = raw->loop;
  auto it = loop->watches_.find(raw->id);
  if (it == loop->watches_.end()) return G_SOURCE_REMOVE;
  std::shared_ptr<Watch> watch = it->second;
  watch->on_readable();
  if (loop->after_) loop->after_();
  // Still watched: keep the source. Unwatch removed it already otherwise.
  return loop->watches_.count(watch->id) != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

platform::EventLoop::WatchId WxEventLoop::WatchReadable(int fd,
                                                          std::function<void()> on_readable) {
  auto watch = std::make_shared<Watch>();
  watch->loop = this;
  watch->id = next_id_++;
  watch->on_readable = std::move(on_readable);
  watch->source = g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      reinterpret_cast<GUnixFDSourceFunc>(&WxEventLoop::Dispatch), watch.get(), nullptr);
  watches_[watch->id] = watch;
  return watch->id;
}

void WxEventLoop::Unwatch(WatchId id) {
  auto it = watches_.find(id);
  if (it == watches_.end()) return;
  std::shared_ptr<Watch> watch = it->second;
  watches_.erase(it);
  // From inside its own callback the source goes when the callback returns
  // G_SOURCE_REMOVE; removing it here as well is harmless for GLib only when
  // it is not being dispatched, so look the source up first.
  GSource* source = g_main_context_find_source_by_id(nullptr, watch->source);
  if (source != nullptr && !g_source_is_destroyed(source)) {
    if (g_main_current_source() != source) g_source_destroy(source);
  }
}

}  // namespace gui
