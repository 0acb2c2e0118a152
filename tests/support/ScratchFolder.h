#pragma once

#include <string>
#include <vector>

// A fresh folder under the temporary folder for one test, removed with everything in it when the
// object goes. The environment variables set through it are put back then too.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    // Writes a file below the folder, making its folders; answers its path.
    std::string Write(const std::string& name, const std::string& text) const;
    // The whole file; empty when it cannot be read.
    static std::string Read(const std::string& path);
    static bool Exists(const std::string& path);

    // Sets (or, with null, unsets) an environment variable until the folder goes.
    void SetEnv(const char* name, const char* value);
    // Points the user's config, data and runtime folders into this folder: config/, data/, run/.
    void UseAsHome();

private:
    std::string m_path;
    struct SavedVariable {
        std::string name;
        std::string value;
        bool wasSet;
    };
    std::vector<SavedVariable> m_saved;
};
