// SPDX-License-Identifier: MIT
// Stands for an installed product in the update tests: it carries version 1.2.9.0.
#include "update/versionnote.h"

DM_EMBED_VERSION_NOTE(1, 2, 9, 0);

int main() { return 0; }
