#pragma once

// The toolkit's own environment variables that the program sets for itself: never for the
// programs it starts, and never over a user's own.
namespace toolkit_environment {

// Before the toolkit starts and before any thread could read the environment meanwhile:
// the program never draws with OpenGL, yet the toolkit would load the GL drivers (and the
// compiler they bring) to probe for it while it opens an X display, unless GDK_GL says
// otherwise.
void before_toolkit();
// Once the toolkit has read them: what the program starts sees the user's environment.
void after_toolkit();

} // namespace toolkit_environment
