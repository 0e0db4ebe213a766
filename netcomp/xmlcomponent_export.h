// SPDX-License-Identifier: MIT
// Marks the names of the XML component and the text encoding that leave the shared libraries
// built from it (netcomp, and updatesvc under its own class names); everything else stays inside.
// Inside the library the names are protected: exported all the same, but its own calls bind to
// its own definitions, so the compiler calls them directly and may inline them. Callers see them
// as plain exported names.
#pragma once

#ifdef DM_BUILDING_XMLCOMPONENT
#define XMLCOMPONENT_EXPORT __attribute__((visibility("protected")))
#else
#define XMLCOMPONENT_EXPORT __attribute__((visibility("default")))
#endif
