// The process-wide resource-type table: type name -> file mask and factory.
// Kept as a hash table by exact name (the oldest of equal names is found)
// and as an array in registration order, which enumeration walks. Each demo
// registers the types when it is constructed; the current demo's destruction
// empties the table. Main thread only.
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

} // namespace NDemo
