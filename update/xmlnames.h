// SPDX-License-Identifier: MIT
// updatesvc's names for five classes of the XML component. updatesvc compiles netcomp's sources
// of the component a second time with this header in front (compiler option -include), so the
// one implementation becomes distinct classes CXMLText, CXMLToken, CXMLTokenList, CXMLParam and
// CXMLParamList with the very same object layout; CXMLNode, CXMLNodeList and CXMLParser keep
// their names. Callers use update/xmlcomponent.h rather than this header.
#pragma once

#ifdef DM_XML_COMPONENT_DECLARED
#error "a source sees the XML component under netcomp's names or under updatesvc's, not both"
#endif

#define CText CXMLText
#define CToken CXMLToken
#define CTokenList CXMLTokenList
#define CParam CXMLParam
#define CParamList CXMLParamList
