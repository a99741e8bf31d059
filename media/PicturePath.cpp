// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/PicturePath.h"

#include "media/Logging.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <array>

namespace {

// Renderer names of Mesa's and other drivers' rasterizers on the CPU: OpenGL there costs more
// than the memory path it would replace.
bool SoftwareRenderer(const QString& renderer) {
  static constexpr std::array kSoftware = {"llvmpipe", "softpipe", "swrast", "software"};
  for (const char* name : kSoftware) {
    if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  }
  return false;
}

}  // namespace

TPictureChoice ChoosePicturePath(const QByteArray& asked, const TOpenGlRendererProbe& probe) {
  const QByteArray wish = asked.trimmed().toLower();
  if (wish == "cpu") return {TPicturePath::Cpu, QStringLiteral("asked for (VELMORA_PICTURE=cpu)")};
  const std::optional<QString> renderer = probe();
  if (!renderer || renderer->isEmpty()) return {TPicturePath::Cpu, QStringLiteral("no OpenGL")};
  const QString named = QStringLiteral("OpenGL renderer \"%1\"").arg(*renderer);
  if (wish == "gpu")
    return {TPicturePath::Gpu, QStringLiteral("asked for (VELMORA_PICTURE=gpu), %1").arg(named)};
  const QString unknown =
      wish.isEmpty() || wish == "auto"
          ? QString()
          : QStringLiteral(" (VELMORA_PICTURE=%1 is not gpu, cpu or auto: auto)")
                .arg(QString::fromLatin1(wish));
  if (SoftwareRenderer(*renderer))
    return {TPicturePath::Cpu, QStringLiteral("%1 draws on the CPU%2").arg(named, unknown)};
  return {TPicturePath::Gpu, QStringLiteral("%1 is a hardware one%2").arg(named, unknown)};
}

std::optional<QString> SharedOpenGlRenderer() {
  QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  if (!shared || !shared->isValid()) return std::nullopt;
  QOffscreenSurface surface;
  surface.setFormat(shared->format());
  surface.create();
  if (!surface.isValid() || !shared->makeCurrent(&surface)) return std::nullopt;
  const auto* name = shared->functions()->glGetString(GL_RENDERER);
  std::optional<QString> renderer;
  if (name) renderer = QString::fromLatin1(reinterpret_cast<const char*>(name));
  shared->doneCurrent();
  return renderer;
}

TPicturePath ChosenPicturePath() {
  static const TPicturePath chosen = [] {
    const TPictureChoice choice =
        ChoosePicturePath(qgetenv("VELMORA_PICTURE"), &SharedOpenGlRenderer);
    qCInfo(lcMedia).noquote() << "picture drawn"
                              << (choice.path == TPicturePath::Gpu ? "by OpenGL:" : "in memory:")
                              << choice.reason;
    return choice.path;
  }();
  return chosen;
}
