// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/OpenGlDriver.h"

#include <dlfcn.h>
#include <link.h>

#include <string_view>

void KeepOpenGlDriverLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        const std::string_view name = info->dlpi_name ? info->dlpi_name : "";
        if (name.size() > 7 && name.substr(name.size() - 7) == "_dri.so") {
          // Loaded already: this only takes a hold that is never given back.
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}
