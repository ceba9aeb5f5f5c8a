#pragma once

namespace kuren {

// Registers the compiled-in images and icons; a static library's resources are not registered
// by themselves. Safe to call more than once.
void EnsureResources();

}  // namespace kuren
