// The resource-type table.
#include "Demo/ResourceTypes.h"

#include <memory>
#include <vector>

#include "Rtl/HashKeyStr.h"

namespace NDemo {
namespace {

// The hash key is a pointer to the entry's own type.name, so the entry must keep its address;
// inOrder holds it on the heap through unique_ptr for that reason.
struct STypeEntry : THashKeyStrPtr {
    ResourceType type;
};

struct STypeTable {
    // Declared first so that it dies last: the table unlinks the entries it owns.
    std::vector<std::unique_ptr<STypeEntry>> inOrder;
    THashTable<STypeEntry, THashKeyStrCmp> byName{8};
};

STypeTable& Table()
{
    // Function-local statics are built on first use, so registration works from any point of
    // start-up.
    static STypeTable table;
    return table;
}

std::vector<ResourceType>& StandardTypes()
{
    static std::vector<ResourceType> types;
    return types;
}

} // namespace

void RegisterResourceType(std::string_view name, std::string_view mask, ResourceFactory factory)
{
    auto entry = std::make_unique<STypeEntry>();
    entry->type = {std::string(name), factory, std::string(mask)};
    // The key is set before the insert so the table can hash the name; growing inOrder moves only
    // the unique_ptrs, never the entries.
    entry->SetKeyPtr(&entry->type.name);
    Table().byName.Insert(entry.get());
    Table().inOrder.push_back(std::move(entry));
}

const ResourceType* FindResourceType(std::string_view name)
{
    const STypeEntry* entry = Table().byName.Find(name);
    return entry ? &entry->type : nullptr;
}

const ResourceType* ResourceTypeAt(size_t index)
{
    return index < Table().inOrder.size() ? &Table().inOrder[index]->type : nullptr;
}

size_t ResourceTypeCount()
{
    return Table().inOrder.size();
}

void ClearResourceTypes()
{
    // The hash table lets go of its links first, so it never points at entries that inOrder has
    // already freed.
    Table().byName.Clear();
    Table().inOrder.clear();
}

void AddStandardResourceType(std::string_view name, std::string_view mask, ResourceFactory factory)
{
    StandardTypes().push_back({std::string(name), factory, std::string(mask)});
}

void RegisterStandardResourceTypes()
{
    // Each call appends the whole list again; without ClearResourceTypes in between, every
    // standard type gets a second entry, and FindResourceType keeps finding the first.
    for (const ResourceType& type : StandardTypes())
        RegisterResourceType(type.name, type.mask, type.factory);
}

} // namespace NDemo
