# SPDX-License-Identifier: GPL-3.0-or-later
# Precompiled headers of Qt and the standard library, built once for each set of Qt modules a
# target links and shared by every target of that set (REUSE_FROM): the headers each source
# reads again otherwise are most of its build time. GCC takes a shared header only where the
# compile lines agree on everything it depends on: the flags (velmora_flags gives every target
# the same), and the macros Qt's headers look at. Of those, only QtTest's look at the module
# macros (QT_WIDGETS_LIB, QT_GUI_LIB, QT_NETWORK_LIB) and at QT_TESTCASE_BUILDDIR, so the sets
# below tell apart what those macros tell apart, and the test case folders are taken off the
# compile line (they serve QFINDTESTDATA only, which no test uses). A target GCC could not share
# one with would fail the build (-Winvalid-pch under -Werror), never build slower unseen.
#
# Include this after every target is defined. VELMORA_PCH=OFF builds without them.

option(VELMORA_PCH "Share precompiled Qt and standard headers between targets" ON)

set(velmora_pch_core
  <algorithm> <array> <atomic> <chrono> <condition_variable> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <functional> <map> <memory> <mutex> <optional> <thread> <utility> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDeadlineTimer> <QDir> <QElapsedTimer> <QFile>
  <QFileInfo> <QHash> <QList> <QLoggingCategory> <QObject> <QPointer> <QProcess>
  <QRegularExpression> <QSet> <QString> <QStringList> <QTemporaryDir> <QThread> <QTimer> <QUrl>
  <QVariant>)
set(velmora_pch_gui ${velmora_pch_core}
  <QAction> <QApplication> <QColor> <QCursor> <QEvent> <QFont> <QFontMetrics> <QGuiApplication>
  <QImage> <QKeyEvent> <QLabel> <QMenu> <QMouseEvent> <QPaintEvent> <QPainter> <QPixmap>
  <QRect> <QScreen> <QWidget> <QWindow>)
set(velmora_pch_test <QSignalSpy> <QTest>)

# velmora_qt_modules(<target> <out>): what decides the macros of <target>'s compile lines: the
# Qt modules it links, directly or through the public links of others, as their names (Core,
# Gui, Widgets, Test, Network...), MPV when it links libmpv (whose pkg-config adds a macro), and
# velmora_flags when it is built with our flags.
function(velmora_qt_modules target out)
  set(seen ${target})
  get_target_property(queue ${target} LINK_LIBRARIES)
  if(NOT queue)
    set(queue "")
  endif()
  set(modules "")
  while(queue)
    list(POP_FRONT queue item)
    # A private link of a static library reaches only the link line.
    if(item MATCHES "^\\$<LINK_ONLY:" OR NOT TARGET "${item}" OR item IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
      continue()
    endif()
    if(item MATCHES "^Qt6::([A-Za-z]+)$")
      list(APPEND modules ${CMAKE_MATCH_1})
    elseif(item STREQUAL "PkgConfig::MPV")
      list(APPEND modules MPV)
    elseif(item STREQUAL "velmora_flags")
      list(APPEND modules velmora_flags)
    endif()
    get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# velmora_pch_set(<target> <out>): the name of the header set <target> can share, or "".
function(velmora_pch_set target out)
  set(${out} "" PARENT_SCOPE)
  velmora_qt_modules(${target} modules)
  if("Widgets" IN_LIST modules)
    set(set gui)
  elseif("Core" IN_LIST modules AND NOT "Gui" IN_LIST modules)
    set(set core)
  else()
    return()
  endif()
  if("Test" IN_LIST modules)
    string(APPEND set _test)
    if("Network" IN_LIST modules)
      string(APPEND set _net)
    endif()
  endif()
  if("MPV" IN_LIST modules)
    string(APPEND set _mpv)
  endif()
  set(${out} ${set} PARENT_SCOPE)
endfunction()

# velmora_pch_host(<set>): the target that builds the header set, made the first time it is asked.
function(velmora_pch_host set)
  if(TARGET velmora_pch_${set})
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/pch/${set}.cpp)
  file(WRITE ${source} "// The host of a shared precompiled header; nothing of its own.\n")
  add_library(velmora_pch_${set} STATIC ${source})
  set_target_properties(velmora_pch_${set} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
  set(libraries velmora_flags)
  set(headers ${velmora_pch_core})
  if(set MATCHES "^gui")
    list(APPEND libraries Qt6::Widgets)
    set(headers ${velmora_pch_gui})
  else()
    list(APPEND libraries Qt6::Core)
  endif()
  if(set MATCHES "_test")
    list(APPEND libraries Qt6::Test)
    list(APPEND headers ${velmora_pch_test})
  endif()
  if(set MATCHES "_net")
    list(APPEND libraries Qt6::Network)
  endif()
  if(set MATCHES "_mpv$")
    list(APPEND libraries PkgConfig::MPV)
  endif()
  target_link_libraries(velmora_pch_${set} PRIVATE ${libraries})
  target_precompile_headers(velmora_pch_${set} PRIVATE ${headers})
endfunction()

# Every C++ target of ours under <dir> shares the header set of its Qt modules.
function(velmora_share_pch dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE)$" OR target MATCHES "^velmora_pch_")
      continue()
    endif()
    # Only targets built with our flags: generated C code and the like keep their own.
    velmora_qt_modules(${target} modules)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    if(NOT "velmora_flags" IN_LIST modules OR NOT sources)
      continue()
    endif()
    velmora_pch_set(${target} set)
    if(set)
      velmora_pch_host(${set})
      target_precompile_headers(${target} REUSE_FROM velmora_pch_${set})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    velmora_share_pch(${subdir})
  endforeach()
endfunction()

if(VELMORA_PCH)
  # QtTest's test case folders differ from target to target; see above.
  if(TARGET Qt6::Test)
    get_target_property(defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
    list(FILTER defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
    set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${defs}")
  endif()
  velmora_share_pch(${PROJECT_SOURCE_DIR})
endif()
