#pragma once

#include "vykScript/runtime/Package.h"
#include "vykSys/containers/RefCountPtr.h"

#include <initializer_list>
#include <string>
#include <vector>

// Script packages read from texts in memory and compiled, for the tests of script classes' engine side:
// the script manager must exist, with the factories of the classes the texts declare registered.
class SourcePackages {
public:
    // Reads the text into a new package of that name, importing the named packages added before.
    // False when the text does not parse.
    bool Add(const char* name, const std::string& text, const std::vector<const char*>& imports = {});
    // Compiles every package added; answers the compiler's messages, one a line, emptying its queue.
    std::string Compile();

private:
    std::vector<vyk::RefCountPtr<vyk::Package>> m_packages;
};

// The whole text of a file of the game's data tree (the repository's data folder), "" when unreadable.
std::string ReadGameDataFile(const char* dataFolder, const std::string& relative);
// The files one after the other, as one package's text: the shipped 'native' package is several files.
std::string ReadGameDataFiles(const char* dataFolder, std::initializer_list<const char*> relatives);
