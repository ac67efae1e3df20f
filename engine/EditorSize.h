#pragma once

// The editor's size as the settings carry it, for every format: a stored size outside these
// limits would give the editor a zero or enormous scale, so it is brought within them.

#include <algorithm>

namespace corvane
{

constexpr int kMinEditorWidth = 550, kMaxEditorWidth = 1237;
constexpr int kMinEditorHeight = 290, kMaxEditorHeight = 652;
constexpr int kDefaultEditorWidth = 825, kDefaultEditorHeight = 435;

inline int editorWidthWithin (int width) { return std::clamp (width, kMinEditorWidth, kMaxEditorWidth); }
inline int editorHeightWithin (int height) { return std::clamp (height, kMinEditorHeight, kMaxEditorHeight); }

} // namespace corvane
