// The shared-texture caches. Nothing fills them until image resources exist;
// the demo already empties them at the points where it must.
#include "FX/SharedTextures.h"

void ClearSharedTextures() {}
