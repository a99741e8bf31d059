// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop/CecPower.h"

#include "desktop/Logging.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <linux/cec-funcs.h>
#include <linux/cec.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

enum class TCecRequest { Standby, Wake };

struct TCecPower::TShared {
  QString folder;
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable idle;
  std::optional<TCecRequest> request;
  bool busy = false;
  bool stop = false;
  // Devices whose last request failed (said once).
  std::set<QString> failing;
};

namespace {

// Claims a logical address when the adapter has none (no other program configured it), and
// answers ours, CEC_LOG_ADDR_UNREGISTERED when none can be had.
__u8 OurAddress(int fd) {
  cec_log_addrs addresses{};
  if (::ioctl(fd, CEC_ADAP_G_LOG_ADDRS, &addresses) != 0) return CEC_LOG_ADDR_INVALID;
  if (addresses.num_log_addrs == 0) {
    addresses = {};
    addresses.cec_version = CEC_OP_CEC_VERSION_1_4;
    addresses.vendor_id = CEC_VENDOR_ID_NONE;
    addresses.num_log_addrs = 1;
    addresses.flags = CEC_LOG_ADDRS_FL_ALLOW_UNREG_FALLBACK;
    std::strncpy(addresses.osd_name, "Velmora", sizeof addresses.osd_name - 1);
    addresses.primary_device_type[0] = CEC_OP_PRIM_DEVTYPE_PLAYBACK;
    addresses.log_addr_type[0] = CEC_LOG_ADDR_TYPE_PLAYBACK;
    addresses.all_device_types[0] = CEC_OP_ALL_DEVTYPE_PLAYBACK;
    // On a blocking descriptor this returns once the address is claimed.
    if (::ioctl(fd, CEC_ADAP_S_LOG_ADDRS, &addresses) != 0) return CEC_LOG_ADDR_INVALID;
  }
  return addresses.log_addr_mask == 0 ? __u8{CEC_LOG_ADDR_UNREGISTERED} : addresses.log_addr[0];
}

bool Transmit(int fd, cec_msg& message) {
  // Blocking: returns when the TV has acknowledged it, or the kernel has given up.
  return ::ioctl(fd, CEC_TRANSMIT, &message) == 0 && (message.tx_status & CEC_TX_STATUS_OK) != 0;
}

// An errno, or what the bus said of the message.
const char* Why(int error) {
  return error != 0 ? std::strerror(error) : "the display did not acknowledge it";
}

// Sends the request on one device; answers nullptr when it went out, else why not.
const char* Send(const QString& device, TCecRequest request) {
  const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  errno = 0;
  const char* failed = nullptr;
  const __u8 from = OurAddress(fd);
  if (from == CEC_LOG_ADDR_INVALID) {
    failed = Why(errno);
  } else {
    cec_msg message{};
    cec_msg_init(&message, from, CEC_LOG_ADDR_TV);
    if (request == TCecRequest::Standby)
      cec_msg_standby(&message);
    else
      cec_msg_image_view_on(&message);
    errno = 0;
    if (!Transmit(fd, message)) failed = Why(errno);
    __u16 physical = CEC_PHYS_ADDR_INVALID;
    if (!failed && request == TCecRequest::Wake &&
        ::ioctl(fd, CEC_ADAP_G_PHYS_ADDR, &physical) == 0 && physical != CEC_PHYS_ADDR_INVALID) {
      cec_msg_init(&message, from, CEC_LOG_ADDR_BROADCAST);
      cec_msg_active_source(&message, physical);
      // A broadcast is acknowledged by no one in particular: its outcome says nothing.
      (void)::ioctl(fd, CEC_TRANSMIT, &message);
    }
  }
  ::close(fd);
  return failed;
}

void Serve(const std::shared_ptr<TCecPower::TShared>& shared) {
  std::unique_lock lock(shared->mutex);
  while (true) {
    shared->wake.wait(lock, [&] { return shared->request || shared->stop; });
    if (shared->stop) return;
    const TCecRequest request = *shared->request;
    shared->request.reset();
    shared->busy = true;
    const QString folder = shared->folder;
    lock.unlock();
    const QStringList devices =
        QDir(folder).entryList({QStringLiteral("cec*")}, QDir::System | QDir::Files, QDir::Name);
    for (const QString& name : devices) {
      const QString device = folder + QLatin1Char('/') + name;
      const char* failed = Send(device, request);
      const std::lock_guard guard(shared->mutex);
      if (!failed) {
        shared->failing.erase(device);
      } else if (shared->failing.insert(device).second) {
        qCWarning(lcDesktop).noquote()
            << "HDMI-CEC:" << (request == TCecRequest::Standby ? "standby" : "wake") << "through"
            << device << "failed:" << failed;
      }
    }
    lock.lock();
    shared->busy = false;
    shared->idle.notify_all();
  }
}

}  // namespace

TCecPower::TCecPower(const TCecLimits& limits)
    : endWait_(limits.endWait), shared_(std::make_shared<TShared>()) {
  shared_->folder = limits.folder;
  // The thread holds the shared state, so that one left behind at the end still has it.
  std::thread([shared = shared_] { Serve(shared); }).detach();
}

TCecPower::~TCecPower() {
  std::unique_lock lock(shared_->mutex);
  shared_->idle.wait_for(lock, endWait_, [this] { return !shared_->busy && !shared_->request; });
  shared_->stop = true;
  shared_->wake.notify_all();
}

void TCecPower::Standby() {
  const std::lock_guard lock(shared_->mutex);
  shared_->request = TCecRequest::Standby;
  shared_->wake.notify_all();
}

void TCecPower::Wake() {
  const std::lock_guard lock(shared_->mutex);
  shared_->request = TCecRequest::Wake;
  shared_->wake.notify_all();
}

bool TCecPower::Idle() const {
  const std::lock_guard lock(shared_->mutex);
  return !shared_->busy && !shared_->request;
}
