// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/XShmImage.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

namespace {

// Takes the connection's events until one matches, up to wait; false when none did.
bool AwaitEvent(xcb_connection_t* connection,
                const std::function<bool(const xcb_generic_event_t&)>& matches,
                std::chrono::milliseconds wait) {
  using Clock = std::chrono::steady_clock;
  // Fixed once, so that a stream of unrelated events cannot stretch the wait.
  const Clock::time_point deadline = Clock::now() + wait;
  for (;;) {
    // Events that answer nothing asked for are let go.
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const bool match = matches(*event);
      std::free(event);
      if (match) return true;
    }
    // Looked at only after the queue is drained, so that an answer which arrived before the
    // connection broke still counts.
    if (xcb_connection_has_error(connection)) return false;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd readable{xcb_get_file_descriptor(connection), POLLIN, 0};
    // The milliseconds left were cut to a whole number, so one is added: 3.7 ms left polls for 4,
    // not 3. The result of poll is not needed, as the loop looks at the events and the deadline
    // again either way.
    poll(&readable, 1, static_cast<int>(left.count()) + 1);
  }
}

// The screen's pixels are 32-bit words 0x00RRGGBB in the machine's (little-endian) byte order.
bool IsBgr0(const xcb_setup_t* setup, const xcb_screen_t* screen) {
  if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST || screen->root_depth != 24)
    return false;
  bool wordPixels = false;
  // Depth 24 says nothing of the storage: a server may also pack such pixels into 24 bits, which
  // would not match 4 bytes a pixel.
  for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it))
    if (it.data->depth == 24) wordPixels = it.data->bits_per_pixel == 32;
  if (!wordPixels) return false;
  for (auto depth = xcb_screen_allowed_depths_iterator(screen); depth.rem; xcb_depth_next(&depth)) {
    for (auto visual = xcb_depth_visuals_iterator(depth.data); visual.rem;
         xcb_visualtype_next(&visual)) {
      // Only the root window's visual decides; the screen may list others with different masks.
      if (visual.data->visual_id != screen->root_visual) continue;
      return visual.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
             visual.data->red_mask == 0xff0000 && visual.data->green_mask == 0xff00 &&
             visual.data->blue_mask == 0xff;
    }
  }
  return false;
}

}  // namespace

// When connecting fails the object stays usable but empty: Pixels gives nullptr, so Show answers
// Failed, and AwaitViewable answers false.
TXShmImage::TXShmImage() {
  valid_ = Connect();
}

TXShmImage::~TXShmImage() {
  // The detach request needs the connection, so the memory goes first. xcb_connect returns an
  // object even when it fails, and that one has to be disconnected too.
  Release();
  if (connection_) xcb_disconnect(connection_);
}

bool TXShmImage::Connect() {
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection_)) return false;
  const xcb_setup_t* setup = xcb_get_setup(connection_);
  auto screens = xcb_setup_roots_iterator(setup);
  // The screens form a list without an index; rem falls to 0 when the display names a screen the
  // server does not have.
  for (int i = 0; i < screenNumber && screens.rem; ++i)
    xcb_screen_next(&screens);
  if (!screens.rem || !IsBgr0(setup, screens.data)) return false;
  root_ = screens.data->root;
  depth_ = screens.data->root_depth;

  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_shm_id);
  if (!extension || !extension->present) return false;
  // The server assigns extension event numbers at run time, so the completion event's type has to
  // be worked out for each connection.
  completionEvent_ = static_cast<std::uint8_t>(extension->first_event + XCB_SHM_COMPLETION);
  // Memory passed as a file descriptor came with version 1.2; it leaves nothing behind when the
  // program ends however it ends, as System V segments would.
  xcb_shm_query_version_reply_t* version =
      xcb_shm_query_version_reply(connection_, xcb_shm_query_version(connection_), nullptr);
  const bool fds = version && (version->major_version > 1 ||
                               (version->major_version == 1 && version->minor_version >= 2));
  std::free(version);
  if (!fds) return false;

  // A graphics context works only with windows of the root and depth it was made for, which is one
  // more reason for WindowFits to compare the depth.
  gc_ = xcb_generate_id(connection_);
  const std::uint32_t noExposures = 0;
  xcb_create_gc(connection_, gc_, root_, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  return !xcb_connection_has_error(connection_);
}

// Forgets the size along with the memory, so that the next Pixels call cannot take the old picture
// for a match. Pointers handed out before are dead from here on.
void TXShmImage::Release() {
  if (segment_) xcb_shm_detach(connection_, segment_);
  if (pixels_) munmap(pixels_, bytes_);
  segment_ = 0;
  pixels_ = nullptr;
  bytes_ = 0;
  stride_ = 0;
  size_ = QSize();
}

uchar* TXShmImage::Pixels(QSize size) {
  if (!valid_ || size.isEmpty()) return nullptr;
  // The same size gives the same memory with the last picture still in it.
  if (size == size_) return pixels_;
  Release();
  // Rounds a line up to a multiple of 64 bytes: 100 pixels are 400 bytes and take 448, while 1920
  // pixels are 7680 bytes and need no padding.
  const size_t stride = (static_cast<size_t>(size.width()) * 4 + 63) / 64 * 64;
  const size_t bytes = stride * static_cast<size_t>(size.height());
  const int fd = memfd_create("velmora-picture", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  void* memory = MAP_FAILED;
  // A new memfd has length 0, and touching mapped pages past its end would raise SIGBUS, so it
  // gets its length first. If that fails, memory stays MAP_FAILED and the check below covers both.
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0)
    memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  // The server reads it only; libxcb closes the descriptor once it is sent.
  const std::uint32_t segment = xcb_generate_id(connection_);
  // Waits for the server's answer, so that a refused segment is known here and not at the first
  // copy.
  xcb_generic_error_t* error = xcb_request_check(
      connection_, xcb_shm_attach_fd_checked(connection_, segment, fd, /*read_only=*/1));
  if (error) {
    std::free(error);
    munmap(memory, bytes);
    return nullptr;
  }
  // The members are set only once everything has worked; after a failure they stay as Release left
  // them, and the next call tries again.
  segment_ = segment;
  pixels_ = static_cast<uchar*>(memory);
  bytes_ = bytes;
  stride_ = stride;
  size_ = size;
  return pixels_;
}

// The answer is kept for the last window, so that showing picture after picture in it does not
// cost a round trip each time.
bool TXShmImage::WindowFits(std::uint32_t window) {
  if (window == window_) return windowFits_;
  window_ = window;
  xcb_get_geometry_reply_t* geometry =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  // A window of another depth (one with an alpha channel, say) would take the pixels otherwise.
  windowFits_ = geometry && geometry->depth == depth_;
  std::free(geometry);
  return windowFits_;
}

bool TXShmImage::Viewable(std::uint32_t window) {
  xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
      connection_, xcb_get_window_attributes(connection_, window), nullptr);
  // No reply, as for a window that is gone, counts as not viewable.
  const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(attributes);
  return viewable;
}

bool TXShmImage::AwaitViewable(std::uint32_t window, std::chrono::milliseconds wait) {
  if (!valid_ || !window) return false;
  // This connection hears of the window's mapping too (each client selects its own events).
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Selected before the first look: a mapping that happened between a look and a later selection
  // would go unheard, and the wait would run its full length.
  xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &events);
  if (Viewable(window)) return true;
  AwaitEvent(
      connection_,
      [window](const xcb_generic_event_t& event) {
        // The top bit marks an event sent by another client and is masked off to compare the type.
        return (event.response_type & 0x7f) == XCB_MAP_NOTIFY &&
               reinterpret_cast<const xcb_map_notify_event_t&>(event).window == window;
      },
      wait);
  // The event tells of the window alone, and a parent may still be unmapped, so the server is
  // asked again whether or not the event came.
  return Viewable(window);
}

TXShmImage::TShow TXShmImage::Show(std::uint32_t window, std::chrono::milliseconds wait) {
  if (!pixels_ || !window || !WindowFits(window)) return TShow::Failed;
  // The server takes the line length in pixels, padding included: for a picture 100 wide it is 448
  // / 4 = 112, of which 100 are copied.
  const auto lineWidth = static_cast<std::uint16_t>(stride_ / 4);
  const auto width = static_cast<std::uint16_t>(size_.width());
  const auto height = static_cast<std::uint16_t>(size_.height());
  const xcb_void_cookie_t put =
      xcb_shm_put_image(connection_, window, gc_, lineWidth, height, 0, 0, width, height, 0, 0,
                        depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, /*send_event=*/1, segment_, 0);
  // Without the flush the request could stay in xcb's buffer, and the wait would be for an answer
  // to something never sent.
  xcb_flush(connection_);
  return AwaitCompletion(put.sequence, wait);
}

TXShmImage::TShow TXShmImage::AwaitCompletion(unsigned sequence, std::chrono::milliseconds wait) {
  // Events carry the low 16 bits of the number of the request they answer.
  const auto ours = static_cast<std::uint16_t>(sequence);
  std::uint8_t answer = 0;
  const bool answered = AwaitEvent(
      connection_,
      [&](const xcb_generic_event_t& event) {
        // Set for each event looked at, but the wait ends at the match, so the value left is the
        // matching event's.
        answer = event.response_type & 0x7f;
        return event.sequence == ours && (answer == 0 || answer == completionEvent_);
      },
      wait);
  if (!answered) return xcb_connection_has_error(connection_) ? TShow::Failed : TShow::TimedOut;
  // An error (type 0) for the copy: the window went while the copy was on its way.
  return answer == 0 ? TShow::Failed : TShow::Shown;
}
