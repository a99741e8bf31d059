#include "platform/FileCheck.h"

#include "platform/FilePaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <thread>

namespace {

TFileKind Probe(const QByteArray& native) {
  struct stat info {};
  if (::stat(native.constData(), &info) != 0)
    return errno == EACCES ? TFileKind::NoPermission : TFileKind::Missing;
  if (S_ISDIR(info.st_mode)) return TFileKind::Folder;
  if (!S_ISREG(info.st_mode)) return TFileKind::Special;
  return ::access(native.constData(), R_OK) == 0 ? TFileKind::Regular : TFileKind::NoPermission;
}

}  // namespace

TFileKind ProbeFileWithin(const QString& path, std::chrono::milliseconds timeout) {
  if (path.isEmpty()) return TFileKind::Missing;
  auto probe = std::make_shared<std::promise<TFileKind>>();
  std::future<TFileKind> answer = probe->get_future();
  std::thread([probe, native = FilePaths::ToNative(path)] {
    probe->set_value(Probe(native));
  }).detach();
  if (answer.wait_for(timeout) != std::future_status::ready) return TFileKind::NoAnswer;
  return answer.get();
}

bool IsRegularFileWithin(const QString& path, std::chrono::milliseconds timeout) {
  return ProbeFileWithin(path, timeout) == TFileKind::Regular;
}
