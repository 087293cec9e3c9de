// Where the programs let Windows look for the DLLs that they load.
#pragma once

// Keeps DLLs planted beside the program or in the current folder from loading: only the system
// folder is searched (on Windows 7 without update KB2533623, at least not the current folder).
// Called first thing in each program's entry point, before anything loads a DLL.
void AfxRestrictDllSearch();
