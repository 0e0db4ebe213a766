// SPDX-License-Identifier: MIT
// Marks the names of the XML component and the text encoding that leave the shared libraries
// built from it (netcomp, and updatesvc under its own class names); everything else stays inside.
#pragma once

#define XMLCOMPONENT_EXPORT __attribute__((visibility("default")))
