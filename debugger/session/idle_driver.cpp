/*
 * Alternates event delivery with one idle call per pass, until the stop hook, the call limit or a
 * lack of work ends the loop.
 */
#include "debugger/session/idle_driver.h"

#include "debugger/session/zem_app.h"

long RunIdle(CZemApp& app, const IdleDriverHooks& hooks, long maxCalls) {
  long calls = 0;
  int count = 0;
  while (maxCalls < 0 || calls < maxCalls) {
    if (hooks.stop && hooks.stop()) break;
    app.DeliverPostedEvents();
    const int more = app.OnIdle(count++);
    ++calls;
    if (!more) {
      // Events still queued get another pass.
      if (!app.PostedEventsPending()) break;
      continue;
    }
    if (app.IdleOnlyWaiting() && hooks.sleep) hooks.sleep(app.IdleWaitMs());
  }
  return calls;
}
