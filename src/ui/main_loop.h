#pragma once

// Ends the program's main loop: GApplication's, or gtk_main's in tests. Outside any loop
// (tests, a failed start) it does nothing.
void quit_main_loop();
