#pragma once
// How the web view draws on a machine without a GPU.
//
// WebKitGTK composites the page with OpenGL. Without a GPU that is Mesa's
// software renderer (llvmpipe), which costs every frame and keeps its
// textures in the web process: a page scrolled or jumped to then waits for
// slow frames, and the web process keeps about 250 MB more after a large
// book was read and closed. Without a GPU the web view therefore draws
// without compositing (WebKit's WEBKIT_DISABLE_COMPOSITING_MODE), on the
// CPU as the software renderer would anyway. A machine with a GPU keeps
// compositing, and a value the user set for the variable is kept.
// (WebKitGTK's "never" hardware-acceleration policy would do the same for
// every machine, GPU or not.)

#include <filesystem>
#include <optional>

// A GPU is taken to be present when the folder of the kernel's graphics
// devices holds a render node ("renderD128", ...) and Mesa is not told to
// render in software (LIBGL_ALWAYS_SOFTWARE set to anything but "0" or "").
bool gpu_present(const std::filesystem::path& dri_folder, const char* libgl_always_software);

// The value for WEBKIT_DISABLE_COMPOSITING_MODE, or nothing when the
// variable is to stay as it is (already set, or a GPU is present).
std::optional<const char*> compositing_switch(bool gpu, const char* current_value);

// Sets WEBKIT_DISABLE_COMPOSITING_MODE as above. Call first in main, before
// any thread starts: the web process inherits the environment.
void choose_web_render_mode();
