// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileCheck.h"

#include "platform/FilePaths.h"

#include <sys/stat.h>

#include <future>
#include <thread>

bool IsRegularFileWithin(const QString& path, std::chrono::milliseconds timeout) {
  if (path.isEmpty()) return false;
  auto probe = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = probe->get_future();
  std::thread([probe, native = FilePaths::ToNative(path)] {
    struct stat info {};
    probe->set_value(::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode));
  }).detach();
  if (answer.wait_for(timeout) != std::future_status::ready) return false;
  return answer.get();
}
