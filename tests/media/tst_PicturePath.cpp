// SPDX-License-Identifier: GPL-3.0-or-later
// Which way the picture is drawn, from what was asked for, the machine's GPU device and the OpenGL
// renderer there is: by OpenGL on a hardware renderer or when asked for, in memory on a software
// rasterizer, without OpenGL or without a GPU device.
#include "media/PicturePath.h"

#include <QTest>

// Runs ChoosePicturePath over a table of wishes, device flags and renderer names. Qt Test calls
// choice once for each row that choice_data adds, and each run checks the path, how often the
// OpenGL probe was called, and, where a condition fits the row, words in the reason. The probe is
// a lambda that answers from the row, so the renderer judged is the row's and not that of the
// machine running the test.
Q_DECLARE_METATYPE(TPicturePath)

class PicturePathTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void choice_data() {
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<bool>("gpuDevice");
    QTest::addColumn<bool>("openGl");
    QTest::addColumn<QString>("renderer");
    QTest::addColumn<TPicturePath>("path");
    QTest::addColumn<bool>("probed");
    const QString intel = QStringLiteral("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");
    const QString nvidia = QStringLiteral("NVIDIA GeForce GTX 1650/PCIe/SSE2");
    const QString llvmpipe = QStringLiteral("llvmpipe (LLVM 15.0.6, 256 bits)");
    const auto gpu = TPicturePath::Gpu;
    const auto cpu = TPicturePath::Cpu;
    QTest::newRow("auto, Intel") << QByteArray("auto") << true << true << intel << gpu << true;
    QTest::newRow("unset, NVIDIA") << QByteArray() << true << true << nvidia << gpu << true;
    QTest::newRow("auto, llvmpipe")
        << QByteArray("auto") << true << true << llvmpipe << cpu << true;
    QTest::newRow("unset, softpipe")
        << QByteArray() << true << true << QStringLiteral("softpipe") << cpu << true;
    QTest::newRow("unset, swrast")
        << QByteArray() << true << true << QStringLiteral("Software Rasterizer") << cpu << true;
    // The rasterizer's name stands inside the parentheses here, so looking only at the start of
    // the renderer string would miss it.
    QTest::newRow("unset, zink on lavapipe")
        << QByteArray() << true << true << QStringLiteral("zink (llvmpipe (LLVM 15.0.6, 256 bits))")
        << cpu << true;
    QTest::newRow("auto, no OpenGL")
        << QByteArray("auto") << true << false << QString() << cpu << true;
    // The probe returns an optional that holds an empty string, not nullopt: OpenGL is there but
    // its renderer is unnamed, and the expected path is still Cpu.
    QTest::newRow("auto, no renderer name")
        << QByteArray("auto") << true << true << QString() << cpu << true;
    QTest::newRow("gpu, llvmpipe") << QByteArray("gpu") << true << true << llvmpipe << gpu << true;
    QTest::newRow("GPU, Intel") << QByteArray(" GPU ") << true << true << intel << gpu << true;
    // Asking for gpu does not force it: the probe returns nullopt, so Cpu is expected.
    QTest::newRow("gpu, no OpenGL")
        << QByteArray("gpu") << true << false << QString() << cpu << true;
    QTest::newRow("cpu, Intel: no probe")
        << QByteArray("cpu") << true << true << intel << cpu << false;
    QTest::newRow("unknown word, Intel")
        << QByteArray("fast") << true << true << intel << gpu << true;
    QTest::newRow("auto, no GPU device: no probe")
        << QByteArray("auto") << false << true << intel << cpu << false;
    QTest::newRow("unset, no GPU device: no probe")
        << QByteArray() << false << true << intel << cpu << false;
    // An explicit gpu outweighs the missing device: the probe runs once and even llvmpipe is
    // accepted, where auto without a device expects Cpu and no probe.
    QTest::newRow("gpu, no GPU device")
        << QByteArray("gpu") << false << true << llvmpipe << gpu << true;
    QTest::newRow("unknown word, llvmpipe")
        << QByteArray("fast") << true << true << llvmpipe << cpu << true;
  }
  void choice() {
    QFETCH(QByteArray, asked);
    QFETCH(bool, gpuDevice);
    QFETCH(bool, openGl);
    QFETCH(QString, renderer);
    QFETCH(TPicturePath, path);
    QFETCH(bool, probed);
    int probes = 0;
    const TPictureChoice choice =
        ChoosePicturePath(asked, gpuDevice, [&]() -> std::optional<QString> {
          ++probes;
          if (!openGl) return std::nullopt;
          return renderer;
        });
    QCOMPARE(choice.path, path);
    // The count is exact, so a second probe in one choice fails as surely as a probe in a row that
    // expects none.
    QCOMPARE(probes, probed ? 1 : 0);
    // The log line says why: the renderer when one was asked, the wish when it decided.
    if (!gpuDevice && !probed)
      QVERIFY2(choice.reason.contains(QStringLiteral("no GPU device")), qPrintable(choice.reason));
    // An empty name is left out because every string contains the empty string, so the check would
    // prove nothing.
    if (!renderer.isEmpty() && probed)
      QVERIFY2(choice.reason.contains(renderer), qPrintable(choice.reason));
    if (!openGl)
      QVERIFY2(choice.reason.contains(QStringLiteral("no OpenGL")), qPrintable(choice.reason));
    // In both "fast" rows the renderer check above applies too, so the reason must hold the
    // unknown word as well as the renderer.
    if (asked == "fast")
      QVERIFY2(choice.reason.contains(QStringLiteral("fast")), qPrintable(choice.reason));
  }
};

QTEST_GUILESS_MAIN(PicturePathTest)
#include "tst_PicturePath.moc"
