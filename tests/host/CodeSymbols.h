#pragma once

#include "RealTimeAudit.h"

#include <initializer_list>
#include <vector>

namespace vell::testing
{

// Where the functions whose (mangled) names start with one of the prefixes sit in memory, read
// from the symbol table of a loaded module's file; nullptr names the test program itself.
// Empty when the module is not loaded or its symbols were stripped. Set-up code: allocates.
std::vector<RealTimeAudit::CodeRange> functionsIn (const char* loadedModulePath, std::initializer_list<const char*> namePrefixes);

} // namespace vell::testing
