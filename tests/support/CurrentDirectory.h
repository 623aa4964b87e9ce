// A scoped change of the current directory: for code that resolves names
// from it, as the player does from the demo's folder.
#pragma once

#include <filesystem>

namespace TestSupport {

// Goes to a folder and back to where it was when it dies.
class CCurrentDirectory {
public:
    explicit CCurrentDirectory(const std::filesystem::path& to) : m_saved(std::filesystem::current_path())
    {
        std::filesystem::current_path(to);
    }
    ~CCurrentDirectory() { std::filesystem::current_path(m_saved); }
    CCurrentDirectory(const CCurrentDirectory&) = delete;
    CCurrentDirectory& operator=(const CCurrentDirectory&) = delete;

private:
    std::filesystem::path m_saved;
};

} // namespace TestSupport
