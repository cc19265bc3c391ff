#pragma once

// The toolkit's own environment variables that the program sets for itself: never for the
// programs it starts, and never over a user's own. They stay set while the program runs, as
// changing the environment once threads run is a race with every getenv.
namespace toolkit_environment {

// First thing in main, before any thread exists: the program never draws with OpenGL, yet the
// toolkit would load the GL drivers (and the compiler they bring) to probe for it while it
// opens an X display, unless GDK_GL says otherwise.
void before_toolkit();
// The variable set here, to be left out of what the programs the program starts see; null
// when the user's own value stands.
const char* own_variable();

} // namespace toolkit_environment
