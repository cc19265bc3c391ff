/*
 * Turns off the toolkit's OpenGL through its environment variable unless that is already set, and
 * remembers whether it did so.
 */
#include "support/toolkit_environment.h"

#include <glib.h>

namespace toolkit_environment {

namespace {

constexpr const char* GL_VARIABLE = "GDK_GL";
bool g_set_here = false;

} // namespace

void before_toolkit() {
    if (g_getenv(GL_VARIABLE))
        return;
    g_setenv(GL_VARIABLE, "disable", TRUE);
    g_set_here = true;
}

const char* own_variable() {
    return g_set_here ? GL_VARIABLE : nullptr;
}

} // namespace toolkit_environment
