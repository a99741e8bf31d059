// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct zwp_idle_inhibit_manager_v1;
struct zwp_idle_inhibitor_v1;
class QWindow;

// Keeps a Wayland compositor from going idle (blanking, locking) while a window's surface is
// shown, through the compositor's idle inhibit manager (zwp_idle_inhibit_manager_v1). The
// compositor honours it while the surface is visible; kiosk compositors (cage, labwc, sway) and
// weston offer it. Does nothing outside Wayland or where the compositor has no such manager.
// Lives on the GUI thread, beside the Qt connection it borrows; it talks on a queue of its own,
// so Qt's events are never dispatched out of turn.
class TWaylandIdleInhibit final {
 public:
  TWaylandIdleInhibit() = default;
  ~TWaylandIdleInhibit();
  TWaylandIdleInhibit(const TWaylandIdleInhibit&) = delete;
  TWaylandIdleInhibit& operator=(const TWaylandIdleInhibit&) = delete;

  // Inhibits idleness while the window's surface shows. False when it cannot (no Wayland, no
  // manager, no surface yet); true also when already held.
  bool Hold(QWindow* window);
  void Release();
  bool Holding() const { return inhibitor_ != nullptr; }

 private:
  // Binds the compositor's manager once; false where there is none.
  bool BindManager();

  wl_display* display_ = nullptr;
  wl_event_queue* queue_ = nullptr;
  zwp_idle_inhibit_manager_v1* manager_ = nullptr;
  zwp_idle_inhibitor_v1* inhibitor_ = nullptr;
  bool looked_ = false;  // the registry has been read
};
