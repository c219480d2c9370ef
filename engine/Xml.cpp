// Record lists as XML documents: a hand-written writer for the exact form, pugixml for reading.
#include "platform/xml.h"

#include <pugixml.hpp>

namespace tv {
namespace {

// Turns lists of records into XML text and back. Writing builds the string by hand so that layout
// and self-closing elements are fixed, escaping field values on the way. Reading lets pugixml
// parse the text, checks for exactly one root of the expected name, then collects the asked-for
// fields of each matching record. A field is an optional string: null is left out when writing and
// comes back as null, while an empty string survives as an empty element.
constexpr std::string_view kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
constexpr std::string_view kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
// Line feeds, as that serializer writes on Unix hosts; readers ignore whitespace between elements, so
// documents with "\r\n" read the same.
constexpr std::string_view kNewline = "\n";

// Escapes element content only: quotes pass unchanged, so the result must not be placed inside an
// attribute value. For example, a<b followed by a carriage return becomes a&lt;b&#xD;.
void appendEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // A literal carriage return would be turned into a line feed by any reader.
        case '\r':
            out += "&#xD;";
            break;
        case '\t':
        case '\n':
            out += c;
            break;
        default:
            // The cast matters where char is signed: bytes of multi-byte UTF-8 characters would be
            // negative, count as below 0x20 and be replaced.
            if (static_cast<unsigned char>(c) < 0x20) {
                out += "\xEF\xBF\xBD"; // U+FFFD: XML 1.0 cannot carry other control characters
            } else {
                out += c;
            }
        }
    }
}

void appendIndent(std::string& out, int depth) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
}

// " at line L, column C" (both from 1) for a byte offset; empty when the offset is unknown.
std::string position(std::string_view text, ptrdiff_t offset) {
    // pugixml gives -1 when it has no offset for a node; the message then simply ends without a
    // position.
    if (offset < 0) return {};
    if (static_cast<size_t>(offset) > text.size()) offset = static_cast<ptrdiff_t>(text.size());
    int line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < static_cast<size_t>(offset); ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return " at line " + std::to_string(line) + ", column " +
           std::to_string(static_cast<size_t>(offset) - lineStart + 1);
}

// The namespace bound to `prefix` at `node`, or nullptr when none is declared.
const char* namespaceOf(pugi::xml_node node, std::string_view prefix) {
    // Walks from the node up through its ancestors, so the nearest declaration wins, as XML
    // scoping demands. The returned pointer belongs to the parsed document and must not outlive
    // it.
    const std::string attr = "xmlns:" + std::string(prefix);
    for (; node; node = node.parent()) {
        if (pugi::xml_attribute a = node.attribute(attr.c_str())) return a.value();
    }
    return nullptr;
}

// Matches by namespace rather than by prefix, so i:nil counts when i is bound to the
// schema-instance namespace. A nil without a prefix is ignored, and nil="false" means the field
// has a value.
bool isNil(pugi::xml_node element) {
    for (pugi::xml_attribute a : element.attributes()) {
        const std::string_view name = a.name();
        const size_t colon = name.find(':');
        if (colon == std::string_view::npos || name.substr(colon + 1) != "nil") continue;
        const std::string_view prefix = name.substr(0, colon);
        const char* ns = namespaceOf(element, prefix);
        // An undeclared prefix is accepted only if it is literally xsi; a declared one must be
        // bound to the right namespace, even when it is called xsi.
        if (ns ? std::string_view(ns) != kXsiNamespace : prefix != "xsi") continue;
        const std::string_view value = a.value();
        return value == "true" || value == "1";
    }
    return false;
}

// Joins the direct text and CDATA pieces, since a comment or CDATA section splits content into
// several nodes: 1, CDATA 2 and 3 give "123". Text inside nested elements is left out.
std::string textOf(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node child : element.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    }
    return text;
}

} // namespace

// The first field of that name wins. A null field and an absent one both give nullopt, so callers
// can't tell them apart; an empty string is still a value.
std::optional<std::string> XmlRecord::get(std::string_view name) const {
    for (const auto& [field, value] : fields) {
        if (field == name) return value;
    }
    return std::nullopt;
}

// Element names are written as they are, without escaping, so the caller must pass valid XML
// names. No line feed follows the closing root tag.
std::string serializeRecordList(std::string_view rootName, std::string_view recordName,
                                const std::vector<XmlRecord>& records) {
    std::string out = R"(<?xml version="1.0" encoding="utf-16"?>)";
    out += kNewline;
    out += '<';
    out += rootName;
    out += R"( xmlns:xsi=")";
    out += kXsiNamespace;
    out += R"(" xmlns:xsd=")";
    out += kXsdNamespace;
    out += '"';
    if (records.empty()) return out + " />";
    out += '>';
    for (const XmlRecord& record : records) {
        out += kNewline;
        appendIndent(out, 1);
        out += '<';
        out += recordName;
        bool any = false;
        for (const auto& [name, value] : record.fields) {
            if (!value) continue;
            // The record's opening tag is closed only once a non-null field turns up, so a record
            // whose fields are all null can still become a self-closing element below.
            if (!any) out += '>';
            any = true;
            out += kNewline;
            appendIndent(out, 2);
            out += '<';
            out += name;
            if (value->empty()) {
                out += " />";
                continue;
            }
            out += '>';
            appendEscaped(out, *value);
            out += "</";
            out += name;
            out += '>';
        }
        if (!any) {
            out += " />";
            continue;
        }
        out += kNewline;
        appendIndent(out, 1);
        out += "</";
        out += recordName;
        out += '>';
    }
    out += kNewline;
    out += "</";
    out += rootName;
    out += '>';
    return out;
}

XmlReadResult deserializeRecordList(std::string_view text, std::string_view rootName,
                                    std::string_view recordName, const std::vector<std::string>& fieldNames) {
    XmlReadResult result;
    // A UTF-8 byte order mark is not part of the document.
    std::string_view body = text;
    // Removed before parsing, so that the offsets pugixml reports and the text given to position()
    // start at the same byte.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);

    pugi::xml_document doc;
    // The encoding is forced to UTF-8 because the text is held as UTF-8 although its declaration
    // says utf-16. The single-whitespace option keeps a value made only of spaces when it is its
    // element's sole content, while indentation between elements is dropped.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        body.data(), body.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
    if (!parsed) {
        result.error = std::string("not a well-formed XML document: ") + parsed.description() +
                       position(body, parsed.offset);
        return result;
    }

    pugi::xml_node root;
    // pugixml accepts several top-level elements without an error, so that rule is checked here.
    for (pugi::xml_node child : doc.children()) {
        if (child.type() != pugi::node_element) continue;
        if (root) {
            result.error = "not a well-formed XML document: more than one top-level element (<" +
                           std::string(root.name()) + "> and <" + child.name() + ">)" +
                           position(body, child.offset_debug());
            return result;
        }
        root = child;
    }
    if (!root) {
        result.error = "not a well-formed XML document: no root element";
        return result;
    }
    if (root.name() != rootName) {
        result.error = "root element is <" + std::string(root.name()) + ">, expected <" +
                       std::string(rootName) + ">" + position(body, root.offset_debug());
        return result;
    }

    for (pugi::xml_node element : root.children()) {
        if (element.type() != pugi::node_element || element.name() != recordName) continue;
        XmlRecord record;
        record.fields.reserve(fieldNames.size());
        // Each record gets one entry per requested name, in the requested order, whatever the
        // order in the document. Missing and nil elements become nullopt, unrequested ones are
        // ignored, and the first of several same-named elements is used.
        for (const std::string& name : fieldNames) {
            pugi::xml_node field = element.child(name.c_str());
            if (field && !isNil(field)) {
                record.fields.emplace_back(name, textOf(field));
            } else {
                record.fields.emplace_back(name, std::nullopt);
            }
        }
        result.records.push_back(std::move(record));
    }
    // Set only after the checks have passed; the error returns above leave before any record is
    // added.
    result.ok = true;
    return result;
}

} // namespace tv
