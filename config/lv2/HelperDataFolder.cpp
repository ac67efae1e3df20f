// Linked into JUCE's LV2 manifest helper, which loads the built plug-in and opens its editor
// to describe it; the editor makes the preset folders. Before the helper's main runs, point
// them at a folder that does not exist, so a build writes nothing into the home folder.
#include <cstdlib>

namespace
{
const int kDataFolderSet = setenv ("CORVANE_DATA_DIR", CORVANE_HELPER_DATA_DIR, 1);
} // namespace
