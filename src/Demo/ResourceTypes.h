// The process-wide resource-type table: type name -> file mask and factory.
// Kept as a hash table by exact name (the oldest of equal names is found)
// and as an array in registration order, which enumeration walks. Each demo
// registers the types when it is constructed; the current demo's destruction
// empties the table. Main thread only.
//
// The types other than the demo's own music come from the effect framework,
// which names them once at start-up (FX/FxStartup.h) as the standard types:
// the demo core creates framework resources without linking the framework.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class IResource;

namespace NDemo {

using ResourceFactory = IResource* (*)(std::string_view fileName);

struct ResourceType {
    std::string name;
    ResourceFactory factory = nullptr;
    std::string mask;
};

// Adds a type; a name registered twice gets two entries.
void RegisterResourceType(std::string_view name, std::string_view mask, ResourceFactory factory);
// The oldest type of exactly this name, or null.
const ResourceType* FindResourceType(std::string_view name);
// The type at a registration index, or null past the end.
const ResourceType* ResourceTypeAt(size_t index);
size_t ResourceTypeCount();
// Destroys every entry.
void ClearResourceTypes();

// Adds a type to the standard list, which every demo registers (after its
// music type) when it is constructed; the list outlives the demos.
void AddStandardResourceType(std::string_view name, std::string_view mask, ResourceFactory factory);
// Registers the standard types in the order they were added.
void RegisterStandardResourceTypes();

} // namespace NDemo
