// CSceneImage: installing a checked image and the lookups by name.
#include "Scene/SceneImage.h"

#include <string>

#include "Log/Log.h"
#include "Rtl/Str.h"

namespace NScene {

namespace {

// Installs a checked scene image and answers lookups over it. Install resets to the empty image
// and runs SceneCheckImage. On refusal it logs the text from SceneCheckMessage and stays empty; on
// success it keeps the bytes and the mesh and node counts the check computed. Lookups then read
// records in place. TableEntry follows a header table offset to a 4-byte entry, FindMaterial scans
// the material table, and FindNode recurses through FindBelow, which the check's depth limit keeps
// bounded.
SceneNode FindBelow(const SceneNode& parent, std::string_view name)
{
    // A match deep under an earlier child wins over a later sibling of the same name.
    for (uint32_t i = 0; i < parent.ChildCount(); ++i) {
        const SceneNode child = parent.Child(i);
        if (SceneNamesMatch(child.Name(), name))
            return child;
        if (const SceneNode found = FindBelow(child, name))
            return found;
    }
    return SceneNode();
}

} // namespace

bool SceneNamesMatch(std::string_view a, std::string_view b)
{
    return Str::EqualsNoCase(a, b);
}

std::string SceneCheckMessage(const SceneCheckResult& result, std::string_view fileName)
{
    const std::string name(fileName);
    switch (result.status) {
    case ESceneCheck::BadSignature:
        return LogFormat("Scene file %S has incorrect file signature!", name.c_str());
    case ESceneCheck::BadVersion:
        return LogFormat("Scene file %S has incorrect version %u!  The current version is %u.", name.c_str(),
                         result.version, kSceneVersion);
    case ESceneCheck::Damaged:
        return LogFormat("Scene file %S is damaged: %s", name.c_str(), result.reason.c_str());
    case ESceneCheck::Ok:
        break;
    }
    return std::string();
}

void CSceneImage::Reset()
{
    // The zero-filled header keeps every header getter inside the block while no image is
    // installed.
    m_bytes.assign(kSceneHeaderSize, 0);
    m_meshCount = 0;
    m_nodeCount = 0;
}

bool CSceneImage::Install(std::vector<uint8_t> bytes, std::string_view fileName)
{
    // Reset comes first, so a refused image leaves the empty image and not the previously
    // installed one.
    Reset();
    const SceneCheckResult check = SceneCheckImage(bytes.data(), bytes.size());
    if (check.status != ESceneCheck::Ok) {
        LogPrintW(LOG_ERROR, "%s", SceneCheckMessage(check, fileName).c_str());
        return false;
    }
    m_bytes = std::move(bytes);
    m_meshCount = check.meshCount;
    m_nodeCount = check.nodeCount;
    return true;
}

const uint8_t* CSceneImage::TableEntry(size_t tableField, uint32_t i, uint32_t count) const
{
    // The index is checked against the count before any offset is followed.
    if (i >= count)
        return nullptr;
    const uint8_t* table = FollowOffset(&m_bytes[tableField]);
    // Each entry is a 4-byte offset, so entry i = 3 sits 12 bytes into the table.
    return table ? FollowOffset(table + 4 * size_t(i)) : nullptr;
}

SceneMaterial CSceneImage::FindMaterial(std::string_view name) const
{
    for (uint32_t i = 0; i < MaterialCount(); ++i)
        if (const SceneMaterial material = Material(i); SceneNamesMatch(material.Name(), name))
            return material;
    return SceneMaterial();
}

SceneNode CSceneImage::FindNode(std::string_view name) const
{
    const SceneNode root = Root();
    return root ? FindBelow(root, name) : SceneNode();
}

} // namespace NScene
