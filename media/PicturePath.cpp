// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/PicturePath.h"

#include "media/Logging.h"

#include <QDir>
#include <QFileInfo>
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
    // Matched anywhere in the name and in any case, as drivers add versions and details: "llvmpipe
    // (LLVM 15.0.6, 256 bits)" matches "llvmpipe".
    if (renderer.contains(QLatin1String(name), Qt::CaseInsensitive)) return true;
  }
  return false;
}

// Makes the setting comparable: " GPU " becomes "gpu", and a value of blanks alone becomes empty,
// which means auto.
QByteArray Wish(const QByteArray& asked) {
  return asked.trimmed().toLower();
}

}  // namespace

bool HasGpuDevice() {
  // QDir::System is needed because device nodes are not regular files and would otherwise be
  // missing from the list. The static keeps the first answer, and its initialization is safe from
  // several threads.
  static const bool gpu = !QDir(QStringLiteral("/dev/dri"))
                               .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files)
                               .isEmpty() ||
                          QFileInfo::exists(QStringLiteral("/dev/nvidiactl"));
  return gpu;
}

TPictureChoice ChoosePicturePath(const QByteArray& asked, bool gpuDevice,
                                 const TOpenGlRendererProbe& probe) {
  const QByteArray wish = Wish(asked);
  if (wish == "cpu") return {TPicturePath::Cpu, QStringLiteral("asked for (VELMORA_PICTURE=cpu)")};
  // Appended to the reason when the value is not understood: "fast" is handled as auto, and the
  // log says so.
  const QString unknown =
      wish.isEmpty() || wish == "auto"
          ? QString()
          : QStringLiteral(" (VELMORA_PICTURE=%1 is not gpu, cpu or auto: auto)")
                .arg(QString::fromLatin1(wish));
  // Asking for gpu skips this test, so the probe gets to decide even where no device was found.
  if (wish != "gpu" && !gpuDevice)
    return {TPicturePath::Cpu, QStringLiteral("no GPU device%1").arg(unknown)};
  const std::optional<QString> renderer = probe();
  if (!renderer || renderer->isEmpty()) return {TPicturePath::Cpu, QStringLiteral("no OpenGL")};
  const QString named = QStringLiteral("OpenGL renderer \"%1\"").arg(*renderer);
  // Comes before the software test: whoever asks for gpu gets OpenGL even on llvmpipe.
  if (wish == "gpu")
    return {TPicturePath::Gpu, QStringLiteral("asked for (VELMORA_PICTURE=gpu), %1").arg(named)};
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
  // A context can be made current only on a valid surface, so the surface is tested first.
  if (!surface.isValid() || !shared->makeCurrent(&surface)) return std::nullopt;
  const auto* name = shared->functions()->glGetString(GL_RENDERER);
  std::optional<QString> renderer;
  // Copied into a QString while the context is still current, since the driver owns the text.
  if (name) renderer = QString::fromLatin1(reinterpret_cast<const char*>(name));
  shared->doneCurrent();
  return renderer;
}

bool OpenGlMayDraw() {
  const QByteArray wish = Wish(qgetenv("VELMORA_PICTURE"));
  // Decided without the renderer's name, because this is asked before any context exists;
  // ChoosePicturePath may still settle on Cpu later.
  return wish == "gpu" || (wish != "cpu" && HasGpuDevice());
}

TPicturePath ChosenPicturePath() {
  // The static runs the choice and its log line once; later changes to the environment variable
  // have no effect.
  static const TPicturePath chosen = [] {
    const TPictureChoice choice =
        ChoosePicturePath(qgetenv("VELMORA_PICTURE"), HasGpuDevice(), &SharedOpenGlRenderer);
    qCInfo(lcMedia).noquote() << "picture drawn"
                              << (choice.path == TPicturePath::Gpu ? "by OpenGL:" : "in memory:")
                              << choice.reason;
    return choice.path;
  }();
  return chosen;
}
