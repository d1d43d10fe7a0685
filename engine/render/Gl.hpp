#pragma once
// The one place that names the OpenGL header: the native build resolves the
// functions at run time through epoxy, the browser build calls WebGL 2
// through emscripten's OpenGL ES 3.0 bindings.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
