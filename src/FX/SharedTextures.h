// The process-wide shared-texture caches (plain and cube textures, keyed by
// file name) that image resources and materials load through, so that one
// file gives one texture. The demo empties both when it is cleared and when
// it reloads its resources.
#pragma once

// Releases every cached texture and empties both caches.
void ClearSharedTextures();
