# Checks of the Windows binaries themselves, run on the build machine with MinGW's binutils.
