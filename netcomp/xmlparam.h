// SPDX-License-Identifier: MIT
// Attributes of the XML component: one name/value pair with the quoting it was read with, and
// the owning list that reads them out of a tag's attribute text.
#pragma once

#include "netcomp/ownedlist.h"
#include "netcomp/xmlcomponent_export.h"
#include "netcomp/xmltext.h"

#include <string>

class XMLCOMPONENT_EXPORT CParam {
public:
    enum StartType {
        Default = 0,      // written with double quotes; never produced by parsing
        Unquoted = 1,
        SingleQuoted = 2,
        DoubleQuoted = 3,
    };

    CParam();
    CParam(const char* name, const char* value); // kind DoubleQuoted
    ~CParam();

    void SetName(const char* name);
    // The name's bytes; "" when it was never set.
    const char* GetName() const;

    void SetValue(const char* value);
    void SetValue(int value);
    void SetValue(long value);
    void SetValue(float value);  // formatted like "%f", independent of the C locale
    void SetValue(double value); // formatted like "%f"
    // The value, or "" when it is empty.
    const char* GetValueString() const;
    // The value read as a decimal number: leading whitespace skipped, an optional sign, digits up
    // to the first other byte; 0 when there are none. Out-of-range integers saturate.
    long GetValueLong() const;
    float GetValueFloat() const;

    void SetType(StartType type);
    StartType GetType() const;

    // Empty name and value, kind DoubleQuoted.
    void Empty();

    // Appends the parameter's written form, name="value" with the quotes of its kind (a single
    // space stands for an empty value); a parameter without a name writes nothing.
    void Write(std::string& out) const;

private:
    CText m_name;
    CText m_value;
    StartType m_type = DoubleQuoted;
    dm::xml::ArenaMark m_arenaMark;

    friend class CParamList;
    friend struct dm::xml::ArenaPlacement;
};

class XMLCOMPONENT_EXPORT CParamList : public dm::xml::OwningList<CParam> {
public:
    CParamList();
    CParamList(const CParamList&) = delete;
    CParamList& operator=(const CParamList&) = delete;
    ~CParamList();

    // Appends the attributes found in text (name=value pairs; values bare, '...' or "...").
    // Duplicate names are all kept. A quote inside a name stops the reading; a name not followed
    // by '=' is dropped.
    void Parse(const char* text);
    // The same for `length` bytes of text (not NUL-terminated; a NUL byte ends it).
    void parse(const char* text, int length);

protected:
    // Stores one attribute; a quoted raw value loses its quotes and sets the kind.
    void AddParam(const char* name, const char* raw);
    // The first position at or after pos that is not whitespace (or the length).
    static int SkipWhite(const char* text, int pos);

private:
    friend class CXMLNode;
    // parse() with the attributes, their names and values placed in `arena` when it is given.
    void parse(const char* text, int length, dm::xml::Arena* arena);
    void addParam(const char* name, int nameLength, const char* raw, int rawLength, dm::xml::Arena* arena);
};
