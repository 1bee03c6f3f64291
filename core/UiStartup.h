#pragma once
// Creates every window and module of the program once, in the fixed order of
// the start-up, moving the splash screen as it goes; and removes them again.
void CreateApplicationForms();
void DestroyApplicationForms();
