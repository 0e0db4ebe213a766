// SPDX-License-Identifier: MIT
// The XML component and text encoding as the updater library exports them: the same classes as
// netcomp's (one implementation, one object layout) under the updater's names. CXMLNode,
// CXMLNodeList and CXMLParser keep their names.
#pragma once

#include "netcomp/textencoding.h"
#include "netcomp/xml.h"

using CXMLText = CText;
using CXMLToken = CToken;
using CXMLTokenList = CTokenList;
using CXMLParam = CParam;
using CXMLParamList = CParamList;
