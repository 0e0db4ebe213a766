// SPDX-License-Identifier: MIT
// The XML component of the network components library: tokenizer, tree builder and writer for
// the replies of the directory and update servers. See docs/netcomp.md.
#pragma once

#include "netcomp/xmlnode.h"
#include "netcomp/xmlparam.h"
#include "netcomp/xmlparser.h"
#include "netcomp/xmltext.h"
#include "netcomp/xmltokenizer.h"
