// SPDX-License-Identifier: MIT
// The XML component and text encoding as the updater library exports them: netcomp's
// implementation compiled under the updater's class names (CXMLText, CXMLToken, CXMLTokenList,
// CXMLParam, CXMLParamList; CXMLNode, CXMLNodeList and CXMLParser keep theirs), so objects made
// through one library are filled and read through the other. A source uses either this header
// or netcomp/xml.h, not both.
#pragma once

#include "update/xmlnames.h"

#include "netcomp/textencoding.h"
#include "netcomp/xml.h"

#undef CText
#undef CToken
#undef CTokenList
#undef CParam
#undef CParamList
