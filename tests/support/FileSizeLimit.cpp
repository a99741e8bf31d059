// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/FileSizeLimit.h"

#include <csignal>

// Lowers the soft file size limit and keeps the earlier limit and signal handler for the
// destructor.
FileSizeLimit::FileSizeLimit(rlim_t limit) {
  previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  ::getrlimit(RLIMIT_FSIZE, &previous_);
  rlimit lowered = previous_;
  lowered.rlim_cur = limit;
  set_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
}

FileSizeLimit::~FileSizeLimit() {
  ::setrlimit(RLIMIT_FSIZE, &previous_);
  // SIGXFSZ stays ignored until the old limit is back.
  std::signal(SIGXFSZ, previousHandler_);
}
