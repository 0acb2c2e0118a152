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
    // Makes a folder below the folder, with those above it; answers its path.
    std::string MakeFolder(const std::string& name) const;
    // Whether a file or folder of that name is below the folder.
    bool Has(const std::string& name) const { return Exists(*this / name); }
    // The bytes of the file of that name below the folder, or "<missing>" when there is none, so that a
    // failed expectation says so.
    std::string Contents(const std::string& name) const;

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

// Makes a folder the working directory for the life of the object.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const std::string& folder);
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

private:
    std::string m_previous;
};
