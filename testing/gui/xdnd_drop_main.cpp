// A file dropped onto a window of a private X display, as a file manager
// drops one: `xdnd_drop X Y URI` (screen coordinates; DISPLAY names the
// display). The pointer moves to X, Y with XTEST, a window of this program
// offers the URI as text/uri-list through the drag-and-drop protocol to the
// top-level window under the pointer that takes drops, and the drop ends
// when that window has read the names after the drop, or says it finished.
// Exits 0 once the drop was taken, 1 when the window refused it, 2 when
// nothing answered within 20 s. Test code only.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr long kVersion = 5;

struct Atoms {
  Atom aware, enter, position, status, leave, drop, finished, selection, action_copy, uri_list, type_list;
};

// The window at root coordinates x, y that says it takes drops: the
// top-level one under the pointer or one of its ancestors up to the root's
// child, as the window manager's frame holds the program's window.
Window DropTarget(Display* dpy, const Atoms& a, int x, int y) {
  Window root = DefaultRootWindow(dpy), at = root;
  for (int depth = 0; depth < 16; ++depth) {
    Window child = None;
    int cx = 0, cy = 0;
    if (!XTranslateCoordinates(dpy, root, at, x, y, &cx, &cy, &child) || child == None) return None;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, child, a.aware, 0, 1, False, AnyPropertyType, &type, &format, &items, &left,
                           &data) == Success &&
        data != nullptr) {
      XFree(data);
      if (items > 0) return child;
    }
    at = child;
  }
  return None;
}

void Send(Display* dpy, Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent e;
  std::memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = l0;
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(dpy, target, False, NoEventMask, &e);
  XFlush(dpy);
}

// The server's time now, from a property change on our own window.
Time ServerTime(Display* dpy, Window own) {
  XSelectInput(dpy, own, PropertyChangeMask);
  const unsigned char none = 0;
  XChangeProperty(dpy, own, XA_WM_NAME, XA_STRING, 8, PropModeAppend, &none, 0);
  for (XEvent e;;) {
    XWindowEvent(dpy, own, PropertyChangeMask, &e);
    if (e.type == PropertyNotify) return e.xproperty.time;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: xdnd_drop X Y URI\n");
    return 3;
  }
  const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
  const std::string uri_text = std::string(argv[3]) + "\r\n";
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) {
    std::fprintf(stderr, "xdnd_drop: no display\n");
    return 3;
  }
  Atoms a{XInternAtom(dpy, "XdndAware", False),      XInternAtom(dpy, "XdndEnter", False),
          XInternAtom(dpy, "XdndPosition", False),   XInternAtom(dpy, "XdndStatus", False),
          XInternAtom(dpy, "XdndLeave", False),      XInternAtom(dpy, "XdndDrop", False),
          XInternAtom(dpy, "XdndFinished", False),   XInternAtom(dpy, "XdndSelection", False),
          XInternAtom(dpy, "XdndActionCopy", False), XInternAtom(dpy, "text/uri-list", False),
          XInternAtom(dpy, "XdndTypeList", False)};
  const Window own = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  XChangeProperty(dpy, own, a.type_list, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&a.uri_list), 1);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
  XSync(dpy, False);
  const Window target = DropTarget(dpy, a, x, y);
  if (target == None) {
    std::fprintf(stderr, "xdnd_drop: no window that takes drops at %d,%d\n", x, y);
    return 1;
  }
  const Time time = ServerTime(dpy, own);

  XSetSelectionOwner(dpy, a.selection, own, time);
  Send(dpy, target, a.enter, static_cast<long>(own), kVersion << 24, static_cast<long>(a.uri_list), 0, 0);
  Send(dpy, target, a.position, static_cast<long>(own), 0, (static_cast<long>(x) << 16) | y,
       static_cast<long>(time), static_cast<long>(a.action_copy));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool dropped = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (XPending(dpy) == 0) {
      pollfd p{ConnectionNumber(dpy), POLLIN, 0};
      ::poll(&p, 1, 100);
      continue;
    }
    XEvent e;
    XNextEvent(dpy, &e);
    if (e.type == SelectionRequest) {
      // The window reads the dropped names.
      XSelectionRequestEvent& r = e.xselectionrequest;
      XEvent reply;
      std::memset(&reply, 0, sizeof reply);
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = r.requestor;
      reply.xselection.selection = r.selection;
      reply.xselection.target = r.target;
      reply.xselection.time = r.time;
      reply.xselection.property = None;
      if (r.target == a.uri_list) {
        const Atom property = r.property == None ? r.target : r.property;
        XChangeProperty(dpy, r.requestor, property, a.uri_list, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_text.data()), static_cast<int>(uri_text.size()));
        reply.xselection.property = property;
      }
      XSendEvent(dpy, r.requestor, False, NoEventMask, &reply);
      XSync(dpy, False);
      // The names are the window's once it has them after the drop: what
      // it does with them may hold its answer back (a box it shows first).
      if (dropped && reply.xselection.property != None) {
        XCloseDisplay(dpy);
        return 0;
      }
    } else if (e.type == ClientMessage && e.xclient.message_type == a.status && !dropped) {
      if ((e.xclient.data.l[1] & 1) == 0) {
        Send(dpy, target, a.leave, static_cast<long>(own), 0, 0, 0, 0);
        std::fprintf(stderr, "xdnd_drop: the window does not take the drop\n");
        return 1;
      }
      Send(dpy, target, a.drop, static_cast<long>(own), 0, static_cast<long>(time), 0, 0);
      dropped = true;
    } else if (e.type == ClientMessage && e.xclient.message_type == a.finished) {
      XCloseDisplay(dpy);
      return 0;
    }
  }
  std::fprintf(stderr, "xdnd_drop: no answer from the window\n");
  return 2;
}
