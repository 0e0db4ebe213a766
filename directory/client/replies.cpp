// SPDX-License-Identifier: MIT
#include "directory/client/replies.h"

#include "netcomp/textencoding.h"
#include "netcomp/xml.h"
#include "platform/asciicase.h"

#include <charconv>
#include <memory>

namespace dm::dirclient {
namespace {

// The copy gives the C function a NUL-terminated string; the unique_ptr frees the result with
// CfxFreeEncodeTextData, and a null result gives "".
std::string decoded(std::string_view text) {
    const std::string copy(text);
    std::unique_ptr<char, void (*)(char*)> out(CfxDecodeTextData(copy.c_str()), CfxFreeEncodeTextData);
    return out ? std::string(out.get()) : std::string();
}

// A decimal integer as the Windows desktops read it: leading whitespace, an optional sign,
// digits up to the first other byte; 0 without digits; out of range saturates.
int32_t decimal(const std::string& text) {
    size_t i = 0;
    // The whitespace skipped is the space and the bytes from \t to \r.
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Clamping at 2^31 keeps int64 from overflowing on long digit runs and still lets
        // INT32_MIN come out. "-2147483648" gives INT32_MIN; "99999999999" clamps to 2147483648
        // and then to INT32_MAX.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(value);
}

bool named(const CXMLNode* node, const char* name) {
    // Accepts null, and compares the element name without regard to ASCII case.
    return node && node->GetNodeType() == CXMLNode::Element && equalsIgnoreCase(node->GetName(), name);
}

// The text of an element's first child, or "" when it has none.
std::string firstChildText(const CXMLNode* node) {
    // Only the first child counts, so an element whose first child is another element reads as "".
    const CXMLNode* child = node->GetChild(0);
    return child && child->GetNodeType() == CXMLNode::Text ? child->GetName() : "";
}

std::optional<DirectoryPerson> personOf(const CXMLNode* user) {
    const CParam* idParam = user->GetParam(0);
    // The ID must be the first attribute; otherwise the whole USER is skipped.
    if (!idParam || !equalsIgnoreCase(idParam->GetName(), "ID")) return std::nullopt;
    DirectoryPerson p;
    p.id = decoded(idParam->GetValueString());
    if (p.id.empty()) return std::nullopt;
    // Each entry fills either a text member or a number member, and the other pointer is null.
    struct Field {
        const char* element;
        std::string DirectoryPerson::*text;
        int32_t DirectoryPerson::*number;
    };
    static const Field fields[] = {
        {"NAME", &DirectoryPerson::name, nullptr},           {"POSITION", &DirectoryPerson::position, nullptr},
        {"COMPANY", &DirectoryPerson::company, nullptr},     {"DEPART", &DirectoryPerson::department, nullptr},
        {"IPADDR", &DirectoryPerson::address, nullptr},      {"EMAIL", &DirectoryPerson::email, nullptr},
        {"ABSENT", nullptr, &DirectoryPerson::absent},       {"ABSMSG", &DirectoryPerson::absenceMessage, nullptr},
        {"ABSTYPE", nullptr, &DirectoryPerson::absenceType}, {"LASTACCESS", &DirectoryPerson::lastAccess, nullptr},
    };
    // Unknown children are ignored, and a repeated element overwrites the earlier value. Number
    // fields are read with decimal() after decoding.
    for (int i = 0; i < user->GetChildCount(); ++i) {
        const CXMLNode* child = user->GetChild(i);
        for (const Field& f : fields) {
            if (!named(child, f.element)) continue;
            std::string value = decoded(firstChildText(child));
            if (f.text)
                p.*f.text = std::move(value);
            else
                p.*f.number = decimal(value);
            break;
        }
    }
    return p;
}

void addPeople(const CXMLNode* parent, std::vector<DirectoryPerson>& out) {
    // Children that are not USER elements, and people without an ID, are skipped.
    for (int i = 0; i < parent->GetChildCount(); ++i) {
        const CXMLNode* child = parent->GetChild(i);
        if (!named(child, "USER")) continue;
        if (auto person = personOf(child)) out.push_back(std::move(*person));
    }
}

// Both readers ignore everything after the first NUL byte.
std::string_view upToNul(std::string_view reply) {
    const size_t nul = reply.find('\0');
    return nul == std::string_view::npos ? reply : reply.substr(0, nul);
}

} // namespace

// An empty ID is never confirmed, even when a SUCCESS value decodes to "". Any one matching
// SUCCESS value is enough.
bool KeyValueReply::confirms(std::string_view sessionId) const {
    if (sessionId.empty()) return false;
    for (const std::string& value : successValues)
        if (value == sessionId) return true;
    return false;
}

KeyValueReply parseKeyValueReply(std::string_view reply) {
    reply = upToNul(reply);
    KeyValueReply out;
    size_t start = 0;
    // Lines are split on \n. A line without '=' is skipped. The value is everything after the
    // first '=' and goes to decoded() untrimmed, so "  Success = abc\r" gives key "Success" and
    // raw " abc\r".
    while (start < reply.size()) {
        size_t end = reply.find('\n', start);
        if (end == std::string_view::npos) end = reply.size();
        const std::string_view line = reply.substr(start, end - start);
        start = end + 1;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = line.substr(0, eq);
        while (!key.empty() && (key.front() == ' ' || key.front() == '\t' || key.front() == '\r'))
            key.remove_prefix(1);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t'))
            key.remove_suffix(1);
        const std::string_view raw = line.substr(eq + 1);
        // Every SUCCESS line is kept. For the other keys the last one wins, and unknown keys are
        // ignored.
        if (equalsIgnoreCase(key, "SUCCESS"))
            out.successValues.push_back(decoded(raw));
        else if (equalsIgnoreCase(key, "ERROR"))
            out.error = decoded(raw);
        else if (equalsIgnoreCase(key, "NAME"))
            out.name = decoded(raw);
        else if (equalsIgnoreCase(key, "EMAIL"))
            out.email = decoded(raw);
        else if (equalsIgnoreCase(key, "CHAT"))
            out.chat = decoded(raw);
        else if (equalsIgnoreCase(key, "DEPART"))
            out.department = decoded(raw);
    }
    return out;
}

DirectoryReply parseDirectoryReply(std::string_view reply) {
    reply = upToNul(reply);
    DirectoryReply out;
    CTokenList tokens;
    // The tokenizer takes an int length; a reply that large is cut there, never wrapped.
    tokens.Tokenizer(reply.data(), int(std::min<size_t>(reply.size(), INT32_MAX)));
    CXMLParser parser;
    parser.Parse(&tokens);
    // Only the first node is read as the root. With no node, the reply keeps its default kind and
    // holds nothing.
    const CXMLNode* root = parser.GetNode(0);
    if (!root) return out;
    if (named(root, "ERROR")) {
        out.kind = ReplyKind::Error;
        // The error text is the raw child text and is not passed through decoded(), unlike the
        // other fields.
        out.error = firstChildText(root);
        return out;
    }
    if (!named(root, "DESKMEMOADDR") && !named(root, "VELPADADDR")) {
        out.kind = ReplyKind::Other;
        return out;
    }
    out.kind = ReplyKind::Directory;
    for (int i = 0; i < root->GetChildCount(); ++i) {
        const CXMLNode* child = root->GetChild(i);
        if (named(child, "COMM")) {
            // NAME must be the first attribute; communities without it, or with an empty decoded
            // name, are skipped.
            const CParam* nameParam = child->GetParam(0);
            if (!nameParam || !equalsIgnoreCase(nameParam->GetName(), "NAME")) continue;
            Community community;
            community.name = decoded(nameParam->GetValueString());
            if (community.name.empty()) continue;
            addPeople(child, community.people);
            out.communities.push_back(std::move(community));
        } else if (named(child, "USER")) {
            // A USER at the top level is a person of the chart or of a search, outside any
            // community.
            if (auto person = personOf(child)) out.people.push_back(std::move(*person));
        } else if (named(child, "GRPPAR")) {
            // Of the non-empty text children, the last one becomes the parent group.
            for (int j = 0; j < child->GetChildCount(); ++j) {
                const CXMLNode* text = child->GetChild(j);
                if (text->GetNodeType() == CXMLNode::Text && *text->GetName()) out.parentGroup = text->GetName();
            }
        } else if (named(child, "GRPCHILD")) {
            // Each non-empty text child is one child group, kept in order and not decoded.
            for (int j = 0; j < child->GetChildCount(); ++j) {
                const CXMLNode* text = child->GetChild(j);
                if (text->GetNodeType() == CXMLNode::Text && *text->GetName())
                    out.childGroups.push_back(text->GetName());
            }
        }
    }
    return out;
}

// Name "Kim", position "Manager", company "A" and no department give "Kim[Manager](A)"; with
// department "B" as well, it gives "Kim[Manager](A-B)".
std::string communityDisplayName(const DirectoryPerson& p) {
    std::string text = p.name;
    if (!p.position.empty()) text += "[" + p.position + "]";
    if (!p.company.empty() && !p.department.empty())
        text += "(" + p.company + "-" + p.department + ")";
    else if (!p.company.empty() || !p.department.empty())
        text += "(" + p.company + p.department + ")";
    return text;
}

std::string chartDisplayName(const DirectoryPerson& p) {
    // Unlike the community form, a space goes before the bracket, and company and department are
    // left out.
    return p.position.empty() ? p.name : p.name + " [" + p.position + "]";
}

} // namespace dm::dirclient
