// Stands in for a window manager on an X server of its own (Xvfb) to see what
// the test drive's "bring the game forward" asks: two client windows of two
// processes are listed on the root, the editor's request is made for the
// second process, and the request that arrives must name its window.
// Prints "raised" and ends with 0 when it does.
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "editor/test_drive.h"

namespace {

xcb_atom_t atom(xcb_connection_t* x, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t found = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  xcb_connection_t* x = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(x)) {
    xcb_disconnect(x);
    return 2;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  // As the window manager: the requests to the root come here.
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  if (xcb_generic_error_t* refused = xcb_request_check(
          x, xcb_change_window_attributes_checked(x, screen->root, XCB_CW_EVENT_MASK, &mask))) {
    std::free(refused);  // another window manager runs
    xcb_disconnect(x);
    return 2;
  }
  const xcb_atom_t clients = atom(x, "_NET_CLIENT_LIST"), wmPid = atom(x, "_NET_WM_PID"),
                   active = atom(x, "_NET_ACTIVE_WINDOW");
  xcb_window_t windows[2];
  const std::uint32_t pids[2] = {4242, 4243};
  for (int i = 0; i < 2; ++i) {
    windows[i] = xcb_generate_id(x);
    xcb_create_window(x, XCB_COPY_FROM_PARENT, windows[i], screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, windows[i], wmPid, XCB_ATOM_CARDINAL, 32, 1,
                        &pids[i]);
  }
  xcb_change_property(x, XCB_PROP_MODE_REPLACE, screen->root, clients, XCB_ATOM_WINDOW, 32, 2,
                      windows);
  // Everything set before the request is made.
  std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));

  qv::editor::raiseWindowOf(4243);

  // The first request that arrives.
  const char* verdict = "nothing asked";
  for (int waited = 0; waited < 500 && std::strcmp(verdict, "nothing asked") == 0; ++waited) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
      if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        verdict =
            message->type == active && message->window == windows[1] ? "raised" : "wrong window";
      }
      std::free(event);
      if (std::strcmp(verdict, "nothing asked") != 0) break;
    }
    struct timespec pause = {0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  xcb_disconnect(x);
  std::printf("%s\n", verdict);
  return std::strcmp(verdict, "raised") == 0 ? 0 : 1;
}
