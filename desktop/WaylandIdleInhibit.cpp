// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/WaylandIdleInhibit.h"

#include "desktop/Logging.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QWindow>

#include <wayland-client.h>

#include "idle-inhibit-unstable-v1-client-protocol.h"

#include <cstring>

namespace {

// Finds the compositor's idle inhibit manager and uses it to create an inhibitor for a window's
// surface. Hold calls BindManager, which reads the registry on a private queue; OnGlobal leaves
// the manager in this struct, which lives only for that search. Destruction runs from inhibitor to
// manager to queue, so that nothing outlives what it depends on.
struct RegistryScan {
  wl_registry* registry = nullptr;
  zwp_idle_inhibit_manager_v1* manager = nullptr;
};

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t /*version*/) {
  auto* scan = static_cast<RegistryScan*>(data);
  if (scan->manager || std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) != 0)
    return;
  scan->manager = static_cast<zwp_idle_inhibit_manager_v1*>(
      wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1));
}

// Needed although empty: libwayland aborts on an event whose listener entry is null.
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

QPlatformNativeInterface* Native() {
  if (!QGuiApplication::platformName().startsWith(QStringLiteral("wayland"))) return nullptr;
  return QGuiApplication::platformNativeInterface();
}

}  // namespace

TWaylandIdleInhibit::~TWaylandIdleInhibit() {
  Release();
  if (manager_) zwp_idle_inhibit_manager_v1_destroy(manager_);
  if (queue_) wl_event_queue_destroy(queue_);
  if (display_) wl_display_flush(display_);
}

bool TWaylandIdleInhibit::BindManager() {
  // A failed search is final too: looked_ is set before the first check, so later calls answer
  // without another round trip.
  if (looked_) return manager_ != nullptr;
  looked_ = true;
  QPlatformNativeInterface* native = Native();
  if (!native) return false;
  display_ = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
  if (!display_) return false;
  // Our own queue, through a wrapper of the display: the registry's events come to us alone.
  queue_ = wl_display_create_queue(display_);
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display_));
  // Set on the wrapper, so the display's own queue is untouched. The registry made through it
  // inherits the queue from its creation, as does the manager bound from the registry.
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue_);
  RegistryScan scan;
  scan.registry = wl_display_get_registry(wrapper);
  wl_proxy_wrapper_destroy(wrapper);
  wl_registry_add_listener(scan.registry, &kRegistryListener, &scan);
  // Blocks until the compositor has answered, by which time OnGlobal has seen the globals it
  // announced.
  wl_display_roundtrip_queue(display_, queue_);
  // Must go before returning, because its listener points at scan on this stack frame.
  wl_registry_destroy(scan.registry);
  manager_ = scan.manager;
  if (!manager_)
    qCInfo(lcDesktop) << "the Wayland compositor offers no idle inhibit; the screen may blank";
  return manager_ != nullptr;
}

bool TWaylandIdleInhibit::Hold(QWindow* window) {
  if (inhibitor_) return true;
  if (!window || !BindManager()) return false;
  auto* surface = static_cast<wl_surface*>(Native()->nativeResourceForWindow("surface", window));
  // Nothing is stored here, so a later Hold can try again once there is a surface.
  if (!surface) return false;
  inhibitor_ = zwp_idle_inhibit_manager_v1_create_inhibitor(manager_, surface);
  wl_display_flush(display_);
  return true;
}

void TWaylandIdleInhibit::Release() {
  if (!inhibitor_) return;
  zwp_idle_inhibitor_v1_destroy(inhibitor_);
  inhibitor_ = nullptr;
  wl_display_flush(display_);
}
