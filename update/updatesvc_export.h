// SPDX-License-Identifier: MIT
// Marks the names updatesvc exports; the library is built with hidden visibility, so nothing
// else leaves it.
#pragma once

#define UPDATESVC_EXPORT __attribute__((visibility("default")))
