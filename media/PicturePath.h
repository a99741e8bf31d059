// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// How the picture is drawn. Cpu: libmpv draws each frame in memory on a thread of its own
// (TMpvRenderer), which works everywhere. Gpu: libmpv draws with OpenGL (TMpvGlRenderer), with
// hardware decoding handed straight to it where the driver allows; worth it only on a GPU.
enum class TPicturePath : std::uint8_t { Cpu, Gpu };

struct TPictureChoice {
  TPicturePath path = TPicturePath::Cpu;
  QString reason;  // for the log: why this path
};

// The name of the OpenGL renderer the program can draw with (GL_RENDERER, "Mesa Intel(R) UHD
// Graphics 620", "llvmpipe (LLVM 15.0.6, 256 bits)"), or nothing when it has no OpenGL.
using TOpenGlRendererProbe = std::function<std::optional<QString>()>;

// Whether the machine has a GPU device: a DRM render node, or NVIDIA's control device. Looked at
// once; any thread, before the application starts too.
bool HasGpuDevice();

// The rule: asked is "gpu", "cpu" or "auto" (an empty value is auto; anything else is auto with
// a word in the reason). Gpu is taken when asked for and OpenGL exists at all, or on auto when
// the machine has a GPU device and the renderer is a hardware one; a software rasterizer
// (llvmpipe, softpipe, swrast), no OpenGL or no GPU device gives Cpu. The probe is asked only when
// the answer depends on it.
TPictureChoice ChoosePicturePath(const QByteArray& asked, bool gpuDevice,
                                 const TOpenGlRendererProbe& probe);

// Whether this run may draw the picture by OpenGL (VELMORA_PICTURE asks for gpu, or does not ask
// for cpu on a machine with a GPU device). Only then does the program make its shared OpenGL
// context (Qt::AA_ShareOpenGLContexts, set before the application starts): making it costs time
// at every start, a tenth of a second on Mesa's llvmpipe.
bool OpenGlMayDraw();

// The renderer of the OpenGL context every OpenGL surface of the program shares (the application
// attribute Qt::AA_ShareOpenGLContexts, set before the application starts); nothing without it.
// GUI thread.
std::optional<QString> SharedOpenGlRenderer();

// The path of this run: chosen at the first call, from the environment variable VELMORA_PICTURE
// (gpu, cpu or auto) and the shared context's renderer, and logged in one line with the reason.
// GUI thread.
TPicturePath ChosenPicturePath();
