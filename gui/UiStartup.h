#pragma once
// Creates every window and module of the program once, in the fixed order of
// the start-up, moving the splash screen as it goes; and removes them again.
#include <functional>

void CreateApplicationForms();
void DestroyApplicationForms();

// The program: the application object, every window, the main window shown,
// the event loop until it closes. `onShown` runs once the loop has started.
int RunProgram(int argc, char **argv, const std::function<void()> &onShown = {});
