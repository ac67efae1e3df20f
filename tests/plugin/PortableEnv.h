#pragma once

// setenv and unsetenv for the Windows build of the tests. The CRT's _putenv_s changes the
// process environment JUCE reads too; an empty value removes the variable.
#ifdef _WIN32
 #include <cstdlib>

inline int setenv (const char* name, const char* value, int) { return _putenv_s (name, value); }
inline int unsetenv (const char* name) { return _putenv_s (name, ""); }
#endif
