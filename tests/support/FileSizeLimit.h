// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/resource.h>

// Makes every write past limit bytes fail for this process while it lives. It is what a full
// disk does to a writer (a short count, then an error), and it holds for root too, which owns
// the test machine and may neither be refused by file modes nor be able to mount a small tmpfs.
// SIGXFSZ, which would end the process, is ignored so that write() reports EFBIG instead. Only
// the soft limit is lowered, so it can be raised again.
class FileSizeLimit final {
 public:
  explicit FileSizeLimit(rlim_t limit);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool Set() const { return set_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool set_ = false;
};
